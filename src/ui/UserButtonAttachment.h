#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Binds a toggle button to a bool parameter: the button shows the parameter (on at 0.5 and
    above) and each click writes it as one complete host gesture, by default inside one undo step.
    Message thread. */
class UserButtonAttachment : private juce::Button::Listener
{
public:
    /** Whether a click is a step of the plug-in's undo history. Bypass is not: undo and redo
        never change it. */
    enum class Undo
    {
        oneStep,
        notRecorded
    };

    /** Sets the button from the parameter and listens to it. */
    UserButtonAttachment (VX9AudioProcessor& processor, juce::RangedAudioParameter& parameter, juce::Button& button,
                          Undo undo = Undo::oneStep);
    /** Stops listening to the button before the parameter attachment goes. */
    ~UserButtonAttachment() override;

private:
    void buttonClicked (juce::Button*) override;

    VX9AudioProcessor& processor;
    juce::Button& button;
    const Undo undo;
    /** Set while the parameter sets the button, whose click message is then not an edit. */
    bool ignoreCallbacks = false;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserButtonAttachment)
};
