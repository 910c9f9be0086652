#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's rotary control: a juce::Slider that stays still while it or an ancestor is
    disabled, opens its value editor on a double-click on its face and returns to the default on
    a double-click near its rim. Message thread. */
class VX9Knob : public juce::Slider
{
public:
    using juce::Slider::Slider;

    /** Nothing while disabled; on the face (closer than kKnobRProp - 2 to the centre) opens the
        value editor, elsewhere the slider's return to its default. */
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    /** Not handled while disabled. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** Once disabled, closes an open value editor and discards what was typed. */
    void enablementChanged() override;
    /** Applies the look and feel's layout and text box again in the new hierarchy. */
    void parentHierarchyChanged() override;

private:
    bool hasTextBox() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VX9Knob)
};
