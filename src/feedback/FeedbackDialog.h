#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The overlay in which a user writes feedback, laid over the editor's whole design area. It
    asks to be closed through onClose (Escape, a click outside its card, its close button); the
    editor destroys it a message-loop turn later. Message thread. */
class VX9FeedbackDialog : public juce::Component
{
public:
    VX9FeedbackDialog();

    /** Asks the owner to close the dialog. Set by the editor. */
    std::function<void()> onClose;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The card in the dialog's own units: centred, 520 x 300 of the 960 x 540 design. */
    juce::Rectangle<int> cardBounds() const;

private:
    juce::TextButton closeButton { "X" };

    void requestClose();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VX9FeedbackDialog)
};
