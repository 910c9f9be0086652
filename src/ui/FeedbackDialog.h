#pragma once

#include "feedback/FeedbackSender.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The overlay in which a user writes feedback and sees how sending it went, laid over the
    editor's whole design area: a dimming veil with a glass card holding three category chips,
    the text, a status line and Send/Cancel/X.

    Three states: editing (Send enabled while the trimmed text is not empty), sending (Send reads
    "Sending..." and is disabled; the text, the category and closing still work) and done (the
    service took the text: Send stays disabled and the dialog closes itself after a moment). A
    failed send returns to editing with the reason in amber and the text kept.

    It asks to be closed through onClose (Cancel, X, Escape, a click outside the card, the close
    after success); its owner destroys it a message-loop turn later. A reply that arrives after
    that finds no dialog and does nothing. Message thread. */
class VX9FeedbackDialog : public juce::Component, private juce::Timer
{
public:
    VX9FeedbackDialog();

    /** Sends (category key, trimmed text) and later calls the completion on the message thread. */
    using SendFunction =
        std::function<void (const juce::String&, const juce::String&, std::function<void (vx9feedback::Result)>)>;
    SendFunction onSend;
    /** Asks the owner to close the dialog. */
    std::function<void()> onClose;

    /** The key a category is sent with: "feature", "bug" or "other". */
    static juce::String categoryKey (int category);
    /** The status line's text for an outcome. */
    static juce::String statusText (const vx9feedback::Result& result);

    void selectCategory (int index);
    /** Send is enabled exactly while editing with a non-empty trimmed text. */
    void refreshButtons();
    void onSendClicked();
    /** Closes the dialog kAutoCloseMs after success. The timer goes with the dialog, so a dialog
        closed sooner leaves nothing pending behind it. */
    void scheduleAutoClose();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;

    static constexpr int kCategoryCount = 3;
    /** The longest text, in characters; the editor refuses more, typed or pasted. */
    static constexpr int kMaxMessageCharacters = 4000;
    /** How long the thanks stay before the dialog closes itself, ms. */
    static constexpr int kAutoCloseMs = 2500;

    std::array<juce::TextButton, kCategoryCount> categoryButtons;
    juce::TextEditor messageEditor;
    juce::Label statusLabel;
    juce::TextButton sendButton { "Send" }, cancelButton { "Cancel" }, closeButton { "X" };

    int category = 0;
    bool sending = false;
    bool done = false;

    juce::Rectangle<int> cardBounds;
    juce::Point<int> titlePosition;
    juce::Rectangle<int> infoBounds;

private:
    void timerCallback() override;
    void requestClose();
    void completed (const vx9feedback::Result& result);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VX9FeedbackDialog)
};
