#pragma once

#include "ui/TextFit.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's look and feel: a dark violet backdrop, frosted glass panels, metallic rims round
    dark glossy caps, and the violet-pink-amber accent gradient on everything on, lit or measured.
    Controls choose their style through component properties (StyleProperties.h), read at paint
    time; the colour passed to drawButtonBackground is not used. Holds no data of its own; the
    editor owns one and installs it on itself, so that every child inherits it. Message thread. */
class VX9LookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Sets the colour scheme; everything else keeps juce::LookAndFeel_V4's defaults. */
    VX9LookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    /** Nothing for a knob's value label unless it is being edited (the knob draws its value). */
    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    /** The window's corner resizer: its grip in quiet white strokes, brighter under the mouse. */
    void drawCornerResizer (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDragging) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The drop-down selector's text as it is drawn in a button of the width and height: bold
        15 pt, shrunk or shortened (vx9ui::fitLine, vx9ui::nameForms) to end before the chevron. */
    static vx9ui::FittedLine dropDownText (const juce::String& text, float width, float height);

    /** A tooltip's text laid out: its first line, the title, in bold, the rest, the body, in regular
        12 pt, at most 260 units wide. */
    juce::TextLayout layoutTooltip (const juce::String& text) const;
};
