/*
 * Changes how juce::Slider handles input for the knob. While the knob is disabled, double-clicks
 * and keys do nothing and an open value editor is closed. A double-click on the face opens the
 * editor instead of running the slider's own handling.
 */
#include "ui/VX9Knob.h"

#include "ui/StyleProperties.h"
#include "ui/WidgetRules.h"

bool VX9Knob::hasTextBox() const
{
    return getTextBoxPosition() != juce::Slider::NoTextBox;
}

void VX9Knob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // isEnabled is false also while an ancestor is disabled.
    if (! isEnabled())
        return;
    // With no kKnobRProp property the radius reads as 0.
    const int radius = (int) getProperties().getWithDefault (vx9laf::kKnobRProp, 0);
    if (vx9ui::onKnobFace (e.position, getWidth(), getHeight(), radius))
    {
        // On the face of a knob with no text box, the double-click is swallowed rather than
        // resetting the value.
        if (hasTextBox())
            showTextBox();
        return;
    }
    juce::Slider::mouseDoubleClick (e);
}

bool VX9Knob::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;
    return juce::Slider::keyPressed (key);
}

void VX9Knob::enablementChanged()
{
    juce::Slider::enablementChanged();
    if (! isEnabled() && hasTextBox())
        hideTextBox (true); // discards the typed text and shows the value again
}

void VX9Knob::parentHierarchyChanged()
{
    juce::Slider::parentHierarchyChanged();
    // Re-running lookAndFeelChanged makes the slider ask the look and feel inherited in the new
    // hierarchy for its layout and text box.
    lookAndFeelChanged();
}
