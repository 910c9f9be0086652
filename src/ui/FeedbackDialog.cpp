// The feedback overlay: the card's controls and layout, its three states and every way of
// closing it.

#include "ui/FeedbackDialog.h"

#include "plugin/VX9Fonts.h"
#include "ui/ColourRules.h"
#include "ui/Drawing.h"
#include "ui/Palette.h"
#include "ui/StyleProperties.h"

namespace
{
// Texts and keys pair by index, so the chip at index 1 shows "Bug report" and sends the key "bug";
// the two arrays must keep the same order and length as kCategoryCount.
const juce::StringArray kCategoryTexts { "Feature request", "Bug report", "Other" };
const juce::StringArray kCategoryKeys { "feature", "bug", "other" };

constexpr float kCategoryChipPt = 11.0f;
constexpr float kActionChipPt = 11.5f;
constexpr float kCloseChipPt = 10.5f;
constexpr float kMessagePt = 12.5f;
constexpr float kStatusPt = 11.5f;
// The status label may squeeze its text down to this horizontal scale before it has to cut a long
// message short.
constexpr float kStatusMinimumScale = 0.7f;
constexpr float kTitlePt = 15.0f;
constexpr float kInfoPt = 10.0f;
constexpr int kInfoMaxLines = 2;

const juce::String kPlaceholder { "Tell us your feedback or describe a bug" };
const juce::String kTitle { "Send feedback to SOLVANE" };
const juce::String kInfo { "Your message, VX-9 version, OS and DAW name are sent to SOLVANE." };
const juce::String kSendText { "Send" };
const juce::String kSendingText { "Sending..." };

constexpr juce::uint8 kVeilAlpha = 0xB8;
constexpr juce::uint8 kCardAlpha = 0xF7;
constexpr float kCardCorner = 22.0f;
constexpr juce::uint8 kPlaceholderAlpha = 0x4C;
constexpr juce::uint8 kFocusOutlineAlpha = 0x40;
constexpr juce::uint8 kStatusAlpha = 0xBD;
constexpr juce::uint8 kInfoAlpha = 0x4C;

// The card's layout about the dialog's centre (cx, cy), in its own units.
constexpr int kCardHalfWidth = 230, kCardTop = 200, kCardWidth = 460, kCardHeight = 400;
// Each offset is measured from the centre. The content starts at cx - 204 and is 408 wide, so it
// ends at cx + 204. The card spans cx - 230 to cx + 230, which leaves a 26-unit margin on both
// sides.
constexpr int kContentLeft = 204, kContentWidth = 408;
constexpr int kTitleLeft = 202, kTitleBaseline = 164;
// The step is the 130 chip width plus an 8-unit gap. Three chips span 2 * 138 + 130 = 406 units,
// which fits inside the 408-wide content.
constexpr int kCategoryTop = 142, kCategoryWidth = 130, kCategoryHeight = 30, kCategoryStep = 138;
constexpr int kMessageTop = 102, kMessageHeight = 170;
constexpr int kStatusTop = 76, kStatusHeight = 24;
constexpr int kInfoTop = 100, kInfoHeight = 32;
// Send covers cx + 100 to cx + 204, so its right edge lines up with the content. Cancel covers cx
// - 12 to cx + 92, leaving the same 8-unit gap before Send.
constexpr int kActionTop = 140, kActionWidth = 104, kActionHeight = 34, kSendLeft = 100, kCancelLeft = 12;
// The close chip starts 42 units in from the card's right edge and is 28 wide, so it stops 14
// units short of that edge, the same as its top inset.
constexpr int kCloseRightInset = 42, kCloseTopInset = 14, kCloseWidth = 28, kCloseHeight = 24;
} // namespace

VX9FeedbackDialog::VX9FeedbackDialog()
{
    // The dialog itself takes focus so that keyPressed receives Escape even when the editor does
    // not hold focus.
    setWantsKeyboardFocus (true);

    for (int i = 0; i < kCategoryCount; ++i)
    {
        auto& button = categoryButtons[(size_t) i];
        button.setButtonText (kCategoryTexts[i]);
        button.getProperties().set (vx9laf::kChipProp, (double) kCategoryChipPt);
        button.onClick = [this, i] { selectCategory (i); };
        addAndMakeVisible (button);
    }
    // Lights the first chip, so a message sent without picking a category goes out as "feature".
    selectCategory (0);

    messageEditor.setMultiLine (true, true);
    messageEditor.setReturnKeyStartsNewLine (true);
    // Escape reaches the dialog, which closes; Return stays a new line.
    messageEditor.setEscapeAndReturnKeysConsumed (false);
    messageEditor.setFont (VX9Fonts::regularPt (kMessagePt));
    messageEditor.setTextToShowWhenEmpty (kPlaceholder, vx9laf::whiteA (kPlaceholderAlpha));
    messageEditor.setColour (juce::TextEditor::focusedOutlineColourId, vx9laf::whiteA (kFocusOutlineAlpha));
    // An empty set of allowed characters lets any character through and only caps the length.
    // Passing true gives the editor ownership of the filter.
    messageEditor.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (kMaxMessageCharacters, {}),
                                  true);
    // Every edit re-checks whether Send may be enabled.
    messageEditor.onTextChange = [this] { refreshButtons(); };
    addAndMakeVisible (messageEditor);

    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setFont (VX9Fonts::regularPt (kStatusPt));
    statusLabel.setMinimumHorizontalScale (kStatusMinimumScale);
    addAndMakeVisible (statusLabel);

    sendButton.getProperties().set (vx9laf::kPillProp, (int) vx9laf::kChipLit);
    sendButton.getProperties().set (vx9laf::kChipProp, (double) kActionChipPt);
    sendButton.onClick = [this] { onSendClicked(); };
    cancelButton.getProperties().set (vx9laf::kPillProp, (int) vx9laf::kChipPlain);
    cancelButton.getProperties().set (vx9laf::kChipProp, (double) kActionChipPt);
    cancelButton.onClick = [this] { requestClose(); };
    closeButton.getProperties().set (vx9laf::kPillProp, (int) vx9laf::kChipPlain);
    closeButton.getProperties().set (vx9laf::kChipProp, (double) kCloseChipPt);
    closeButton.setTooltip ("Close");
    closeButton.onClick = [this] { requestClose(); };
    for (auto* button : { &sendButton, &cancelButton, &closeButton })
        addAndMakeVisible (*button);

    // The chips and buttons refuse keyboard focus, so clicking one leaves focus where it was,
    // usually the message editor.
    for (auto& button : categoryButtons)
        button.setWantsKeyboardFocus (false);
    for (auto* button : { &sendButton, &cancelButton, &closeButton })
        button->setWantsKeyboardFocus (false);

    refreshButtons();
}

juce::String VX9FeedbackDialog::categoryKey (int index)
{
    // Out-of-range indices clamp to the ends, so -3 gives "feature" and 7 gives "other".
    return kCategoryKeys[juce::jlimit (0, kCategoryCount - 1, index)];
}

juce::String VX9FeedbackDialog::statusText (const vx9feedback::Result& result)
{
    if (result.ok)
        return "Feedback sent. Thank you!";
    // Two known detail codes get friendly wording. Any other failure shows its raw detail, so a
    // detail of "timeout" reads "Could not send feedback (timeout)."
    if (result.detail == "rate_limited")
        return "Too many messages. Please try again in a minute.";
    if (result.detail == "network_unreachable")
        return "Could not reach the server. Check your internet connection.";
    return "Could not send feedback (" + result.detail + ").";
}

void VX9FeedbackDialog::selectCategory (int index)
{
    category = juce::jlimit (0, kCategoryCount - 1, index);
    for (int i = 0; i < kCategoryCount; ++i)
    {
        auto& button = categoryButtons[(size_t) i];
        button.getProperties().set (vx9laf::kPillProp, (int) (i == category ? vx9laf::kChipLit : vx9laf::kChipPlain));
        button.repaint();
    }
}

void VX9FeedbackDialog::refreshButtons()
{
    // Send is enabled only while idle, not yet sent successfully, and with non-blank text. A
    // message made only of spaces keeps it disabled.
    sendButton.setEnabled (! sending && ! done && messageEditor.getText().trim().isNotEmpty());
    const auto& text = sending ? kSendingText : kSendText;
    // The text changes only between "Send" and "Sending...", so the repaint happens only when it
    // really switches, not on every keystroke.
    if (sendButton.getButtonText() != text)
    {
        sendButton.setButtonText (text);
        sendButton.repaint();
    }
}

void VX9FeedbackDialog::onSendClicked()
{
    // Ignores a second click while a send is in flight, a click after success, and any click when
    // no handler is set.
    if (sending || done || ! onSend)
        return;
    const auto text = messageEditor.getText().trim();
    if (text.isEmpty())
        return;

    // The sending flag is set before onSend runs. If the handler calls back at once, completed
    // then clears the flag last rather than having it overwritten afterwards.
    sending = true;
    statusLabel.setText ({}, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, vx9laf::whiteA (kStatusAlpha));
    refreshButtons();
    onSend (categoryKey (category), text,
            [dialog = juce::Component::SafePointer<VX9FeedbackDialog> (this)] (vx9feedback::Result result) {
        if (dialog != nullptr)
            dialog->completed (result);
    });
}

void VX9FeedbackDialog::completed (const vx9feedback::Result& result)
{
    sending = false;
    // Only success sets done. A failure leaves Send enabled so the user can retry the same text.
    done = result.ok;
    statusLabel.setText (statusText (result), juce::dontSendNotification);
    // Failures are shown in amber; success uses the same dim white as the sending state.
    statusLabel.setColour (juce::Label::textColourId, result.ok ? vx9laf::whiteA (kStatusAlpha) : vx9laf::amber);
    refreshButtons();
    if (result.ok)
        scheduleAutoClose();
}

void VX9FeedbackDialog::scheduleAutoClose()
{
    startTimer (kAutoCloseMs);
}

void VX9FeedbackDialog::timerCallback()
{
    // The timer is stopped first so the auto-close fires once.
    stopTimer();
    requestClose();
}

void VX9FeedbackDialog::resized()
{
    // These are integer halves, so a width of 801 gives cx = 400 and the layout sits half a unit
    // left of the true centre.
    const int cx = getWidth() / 2, cy = getHeight() / 2;
    cardBounds = { cx - kCardHalfWidth, cy - kCardTop, kCardWidth, kCardHeight };
    titlePosition = { cx - kTitleLeft, cy - kTitleBaseline };
    for (int i = 0; i < kCategoryCount; ++i)
        categoryButtons[(size_t) i].setBounds (cx - kContentLeft + i * kCategoryStep, cy - kCategoryTop, kCategoryWidth,
                                               kCategoryHeight);
    messageEditor.setBounds (cx - kContentLeft, cy - kMessageTop, kContentWidth, kMessageHeight);
    statusLabel.setBounds (cx - kContentLeft, cy + kStatusTop, kContentWidth, kStatusHeight);
    infoBounds = { cx - kContentLeft, cy + kInfoTop, kContentWidth, kInfoHeight };
    sendButton.setBounds (cx + kSendLeft, cy + kActionTop, kActionWidth, kActionHeight);
    cancelButton.setBounds (cx - kCancelLeft, cy + kActionTop, kActionWidth, kActionHeight);
    closeButton.setBounds (cardBounds.getRight() - kCloseRightInset, cardBounds.getY() + kCloseTopInset, kCloseWidth,
                           kCloseHeight);
}

void VX9FeedbackDialog::paint (juce::Graphics& g)
{
    // Before the first resized call the card is empty, so nothing is painted, not even the veil.
    if (cardBounds.getWidth() <= 0 || cardBounds.getHeight() <= 0)
        return;
    g.fillAll (vx9laf::blackA (kVeilAlpha));
    const auto card = cardBounds.toFloat();
    g.setColour (vx9laf::popupBase.withAlpha (kCardAlpha));
    g.fillRoundedRectangle (card, kCardCorner);
    vx9laf::drawGlassRect (g, card, vx9laf::kGlassCorner);
    vx9laf::drawText (g, kTitle, VX9Fonts::boldPt (kTitlePt), juce::Colours::white, (float) titlePosition.x,
                      (float) titlePosition.y, juce::Justification::left);
    g.setColour (vx9laf::whiteA (kInfoAlpha));
    g.setFont (VX9Fonts::regularPt (kInfoPt));
    g.drawFittedText (kInfo, infoBounds, juce::Justification::centred, kInfoMaxLines);
}

void VX9FeedbackDialog::mouseDown (const juce::MouseEvent& event)
{
    // A press on the veil outside the card closes the dialog. Presses on the card's empty area are
    // ignored.
    if (! cardBounds.contains (event.getPosition()))
        requestClose();
}

bool VX9FeedbackDialog::keyPressed (const juce::KeyPress& key)
{
    // Only a bare Escape closes the dialog. Returning false for every other key lets it travel on
    // to other handlers.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return false;
    requestClose();
    return true;
}

void VX9FeedbackDialog::visibilityChanged()
{
    // Focuses the editor each time the dialog appears, so typing goes straight into the message.
    if (isShowing())
        messageEditor.grabKeyboardFocus();
}

void VX9FeedbackDialog::requestClose()
{
    // Closing is left entirely to the owner; with no onClose set, every close path does nothing.
    if (onClose)
        onClose();
}
