/*
 * Checks VX9LookAndFeel against its design. It covers the colours it sets and the ones it leaves
 * at LookAndFeel_V4's defaults, the fonts and sizes for buttons, pop-up menus and the knob's text
 * box, the rotary slider layout, and tooltip text layout and placement. Fonts are compared by
 * height and by typeface pointer against what VX9Fonts returns for the same point size, so a
 * change of either face or size fails. Layout results are expected to match the vx9laf geometry
 * numbers, here reached through the look-and-feel's own overrides.
 */
#include "plugin/VX9Fonts.h"
#include "ui/StyleProperties.h"
#include "ui/VX9LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kInterHeightPerPoint = 1.2102273f;

// White with the given 8-bit alpha; callers pass values in 0..255.
juce::Colour white (int alpha)
{
    return juce::Colours::white.withAlpha ((juce::uint8) alpha);
}
} // namespace

TEST (LookAndFeel, ColourScheme)
{
    const juce::Colour bgBase (0xFF0D0A19), violet (0xFF8B5CF6), pink (0xFFFF4F8B), popupBase (0xFF1A1430);
    struct Case
    {
        const char* name;
        int id;
        juce::Colour colour;
    } cases[] {
        { "window background", juce::ResizableWindow::backgroundColourId, bgBase },
        { "label text", juce::Label::textColourId, white (0x85) },
        { "slider text box text", juce::Slider::textBoxTextColourId, juce::Colours::white },
        { "slider text box background", juce::Slider::textBoxBackgroundColourId, popupBase },
        { "slider text box outline", juce::Slider::textBoxOutlineColourId, white (0x40) },
        { "slider text box highlight", juce::Slider::textBoxHighlightColourId, violet.withAlpha ((juce::uint8) 0x73) },
        { "label background when editing", juce::Label::backgroundWhenEditingColourId, popupBase },
        { "label text when editing", juce::Label::textWhenEditingColourId, juce::Colours::white },
        { "label outline when editing", juce::Label::outlineWhenEditingColourId, violet },
        { "text editor text", juce::TextEditor::textColourId, juce::Colours::white },
        { "text editor background", juce::TextEditor::backgroundColourId, popupBase },
        { "text editor highlight", juce::TextEditor::highlightColourId, violet.withAlpha ((juce::uint8) 0x73) },
        { "text editor focused outline", juce::TextEditor::focusedOutlineColourId, violet },
        { "caret", juce::CaretComponent::caretColourId, pink },
        { "pop-up menu background", juce::PopupMenu::backgroundColourId, popupBase.withAlpha ((juce::uint8) 0xF0) },
        { "pop-up menu text", juce::PopupMenu::textColourId, white (0xBD) },
        { "pop-up menu header text", juce::PopupMenu::headerTextColourId, white (0x85) },
        { "pop-up menu highlighted background", juce::PopupMenu::highlightedBackgroundColourId, white (0x24) },
        { "pop-up menu highlighted text", juce::PopupMenu::highlightedTextColourId, juce::Colours::white },
        { "bubble background", juce::BubbleComponent::backgroundColourId, popupBase },
        { "bubble outline", juce::BubbleComponent::outlineColourId, white (0x4C) },
    };

    // Compared as ARGB words, so a difference in alpha alone fails the case.
    VX9LookAndFeel laf;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (laf.findColour (c.id).getARGB(), c.colour.getARGB());
    }

    // Everything else keeps juce::LookAndFeel_V4's defaults.
    juce::LookAndFeel_V4 v4;
    // The ids come from different enums, so each is cast to int to fit one list.
    for (const int id : { (int) juce::TextButton::buttonColourId, (int) juce::TextButton::textColourOffId,
                          (int) juce::ComboBox::backgroundColourId, (int) juce::ScrollBar::thumbColourId,
                          (int) juce::Slider::thumbColourId, (int) juce::TooltipWindow::backgroundColourId,
                          (int) juce::AlertWindow::backgroundColourId })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (laf.findColour (id), v4.findColour (id));
    }
}

TEST (LookAndFeel, FontsAndSizes)
{
    VX9LookAndFeel laf;
    juce::TextButton button;
    // 30 is the button height handed to the font query. The size expected is still 12 points.
    const auto buttonFont = laf.getTextButtonFont (button, 30);
    EXPECT_NEAR (buttonFont.getHeight(), 12.0f * kInterHeightPerPoint, 1.0e-4f);
    EXPECT_EQ (buttonFont.getTypefacePtr(), VX9Fonts::boldPt (12.0f).getTypefacePtr());

    const auto menuFont = laf.getPopupMenuFont();
    EXPECT_NEAR (menuFont.getHeight(), 13.0f * kInterHeightPerPoint, 1.0e-4f);
    EXPECT_EQ (menuFont.getTypefacePtr(), VX9Fonts::regularPt (13.0f).getTypefacePtr());

    EXPECT_EQ (laf.getPopupMenuBorderSize(), 6);

    int w = 0, h = 0;
    // The answers must match vx9laf::popupItemSize: a separator is 50 by 8, and "A" is narrower
    // than 32, so it counts as 32 and gives 96.
    laf.getIdealPopupMenuItemSize ({}, true, 30, w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (50, 8));
    laf.getIdealPopupMenuItemSize ("A", false, 30, w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (96, 24)) << "short texts count as 32 wide";

    const juce::String longText ("Acoustic Guitar Strumming");
    // The long text is wider than 150, so the 32 floor plays no part and the width is the measured
    // bold 13 point text, rounded, plus 64.
    laf.getIdealPopupMenuItemSize (longText, false, 30, w, h);
    EXPECT_EQ (h, 24);
    EXPECT_EQ (w, juce::roundToInt (VX9Fonts::boldPt (13.0f).getStringWidthFloat (longText)) + 64)
        << "measured in bold, the font of a selected item";
    EXPECT_GT (w, 64 + 150);
}

TEST (LookAndFeel, KnobLayoutAndTextBox)
{
    VX9LookAndFeel laf;
    struct Case
    {
        const char* name;
        juce::Slider::SliderStyle style;
        int radius;
        juce::Rectangle<int> textBox;
    } cases[] {
        { "radius 29: 44 wide", juce::Slider::RotaryHorizontalVerticalDrag, 29, { 28, 39, 44, 22 } },
        { "radius 30: 60 wide", juce::Slider::RotaryVerticalDrag, 30, { 20, 39, 60, 22 } },
        { "plain rotary", juce::Slider::Rotary, 30, { 20, 39, 60, 22 } },
        { "horizontal drag", juce::Slider::RotaryHorizontalDrag, 24, { 28, 39, 44, 22 } },
    };
    // The knob radius comes from the kKnobRProp property set on each slider. The slider keeps the
    // whole 100 by 100. The text box is centred as in the geometry tests, with y = (100 − 22) / 2
    // = 39.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Slider knob (c.style, juce::Slider::TextBoxBelow);
        knob.getProperties().set (vx9laf::kKnobRProp, c.radius);
        knob.setSize (100, 100);
        const auto layout = laf.getSliderLayout (knob);
        EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 100, 100));
        EXPECT_EQ (layout.textBoxBounds, c.textBox);
    }

    // Other styles keep the base layout.
    juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
    linear.setSize (200, 60);
    juce::LookAndFeel_V4 v4;
    EXPECT_EQ (laf.getSliderLayout (linear).textBoxBounds, v4.getSliderLayout (linear).textBoxBounds);
    EXPECT_EQ (laf.getSliderLayout (linear).sliderBounds, v4.getSliderLayout (linear).sliderBounds);

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    // The caller owns the returned label, and the unique_ptr deletes it at the end of the test.
    std::unique_ptr<juce::Label> box (laf.createSliderTextBox (knob));
    ASSERT_NE (box, nullptr);
    EXPECT_NEAR (box->getFont().getHeight(), 13.0f * kInterHeightPerPoint, 1.0e-4f);
    EXPECT_EQ (box->getFont().getTypefacePtr(), VX9Fonts::boldPt (13.0f).getTypefacePtr());
    EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::centred));
    // Both flags start opposite to the expected answers, so the checks only pass if the call
    // writes them.
    bool self = true, children = false;
    box->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self) << "clicks go through to the knob";
    EXPECT_TRUE (children) << "the text editor shown while editing takes them";
}

TEST (LookAndFeel, TooltipLayout)
{
    VX9LookAndFeel laf;
    // The first line is a title in bold 12 point and lilac. What follows the line break is a body
    // in regular 12 point, wrapped to at most 260 wide, so this sentence needs at least two body
    // lines.
    const auto both = laf.layoutTooltip ("Threshold\nLevel above which the compressor starts to work.");
    EXPECT_LE (both.getWidth(), 260.0f);
    EXPECT_GE (both.getNumLines(), 3) << "the body wraps at 260 units";
    ASSERT_GE (both.getLine (0).runs.size(), 1);
    const auto* title = both.getLine (0).runs.getFirst();
    EXPECT_EQ (title->colour, juce::Colour (0xFFC9A8FF));
    EXPECT_EQ (title->font.getTypefacePtr(), VX9Fonts::boldPt (12.0f).getTypefacePtr());
    const auto* body = both.getLine (both.getNumLines() - 1).runs.getFirst();
    EXPECT_EQ (body->colour, juce::Colour (0xFFE4DFF2));
    EXPECT_EQ (body->font.getTypefacePtr(), VX9Fonts::regularPt (12.0f).getTypefacePtr());

    EXPECT_EQ (laf.layoutTooltip ("Title only").getNumLines(), 1);
    // A trailing line break with nothing after it adds no empty body line.
    EXPECT_EQ (laf.layoutTooltip ("Title only\n").getNumLines(), 1) << "nothing after the line break";

    // In the right and lower half of the area the tip opens left of and above the pointer.
    const juce::Rectangle<int> area (0, 0, 1200, 800);
    const auto layout = laf.layoutTooltip ("Ratio");
    // Width and height are rounded up to whole units, then 18 is added for the box. At (900, 700),
    // in the right and lower half, the box lies at (900 − tw − 30, 700 − th − 26). At (100, 100)
    // it lies at (116, 118).
    const auto tw = (int) std::ceil (layout.getWidth()), th = (int) std::ceil (layout.getHeight());
    EXPECT_EQ (laf.getTooltipBounds ("Ratio", { 900, 700 }, area),
               juce::Rectangle<int> (900 - tw - 30, 700 - th - 26, tw + 18, th + 18));
    EXPECT_EQ (laf.getTooltipBounds ("Ratio", { 100, 100 }, area), juce::Rectangle<int> (116, 118, tw + 18, th + 18));
}
