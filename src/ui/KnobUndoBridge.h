#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Turns a knob's drag into one undo step: listens to the knob from construction to
    destruction, opens a user gesture when the drag starts, records the step once the value has
    changed and closes the gesture when the drag ends. Value changes outside a drag open no
    gesture. Message thread. */
class KnobUndoBridge : public juce::Slider::Listener
{
public:
    /** Registers itself as a listener of knob. */
    KnobUndoBridge (VX9AudioProcessor& processor, juce::Slider& knob);
    /** Unregisters from the knob. */
    ~KnobUndoBridge() override;

    void sliderDragStarted (juce::Slider*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    VX9AudioProcessor& processor;
    juce::Slider& knob;
    /** A drag is under way. */
    bool inGesture = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobUndoBridge)
};
