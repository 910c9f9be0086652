#include "ui/KnobUndoBridge.h"

KnobUndoBridge::KnobUndoBridge (VX9AudioProcessor& p, juce::Slider& k) : processor (p), knob (k)
{
    knob.addListener (this);
}

KnobUndoBridge::~KnobUndoBridge()
{
    knob.removeListener (this);
}

void KnobUndoBridge::sliderDragStarted (juce::Slider*)
{
    inGesture = true;
    processor.beginUserGesture();
}

void KnobUndoBridge::sliderValueChanged (juce::Slider*)
{
    if (inGesture)
        processor.commitUndoCandidate();
}

void KnobUndoBridge::sliderDragEnded (juce::Slider*)
{
    if (! inGesture)
        return;
    inGesture = false;
    // The slider tells its listeners in reverse order of registration, so this bridge hears of a
    // value change before the parameter attachment registered ahead of it writes the parameter:
    // the last change of a drag (the only one of a double-click reset) reaches the parameter
    // after the commit above. Commit once more so that it is recorded too.
    processor.commitUndoCandidate();
    processor.endUserGesture();
}
