// The feedback dialog as a user drives it: typing and pasting into its text, the category
// chips, Send, the outcomes a sender reports, and every way of closing it. The sender is the
// test's own, so these tests never touch the network.

#include "../ui/TemporaryHome.h"
#include "../ui/WidgetEvents.h"
#include "../ui/WidgetHosts.h"

#include "../common/MessageLoop.h"
#include "../common/Pictures.h"
#include "../common/TestHttpServer.h"
#include "../feedback/FeedbackTestSupport.h"
#include "ui/FeedbackDialog.h"
#include "ui/PluginEditor.h"
#include "ui/StyleProperties.h"
#include "ui/VX9LookAndFeel.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
/** The dialog over a 960 x 540 area, as the editor shows it, with a sender that keeps what it
    was given and a close that counts. */
struct DialogRig
{
    VX9LookAndFeel lnf;
    VX9FeedbackDialog dialog;
    int closes = 0;
    std::optional<juce::String> sentCategory, sentText;
    std::function<void (vx9feedback::Result)> complete;

    DialogRig()
    {
        dialog.setLookAndFeel (&lnf);
        dialog.setBounds (0, 0, 960, 540);
        dialog.onClose = [this] { ++closes; };
        dialog.onSend = [this] (const juce::String& category, const juce::String& text,
                                std::function<void (vx9feedback::Result)> completion) {
            sentCategory = category;
            sentText = text;
            complete = std::move (completion);
        };
    }
    ~DialogRig() { dialog.setLookAndFeel (nullptr); }
};

/** A key as the framework delivers it: to the focused component first, then up its parents
    until one handles it. Returns whether one did. */
bool pressKey (juce::Component& focused, const juce::KeyPress& key)
{
    for (auto* c = &focused; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed (key))
            return true;
    return false;
}

/** Types text into the message editor one key at a time; the editor's change notice arrives
    through the message loop, as it does on screen. */
void type (VX9FeedbackDialog& dialog, const juce::String& text)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty(); ++t)
    {
        const auto c = *t;
        pressKey (dialog.messageEditor,
                  c == '\n' ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress ((int) c, {}, c));
    }
    vx9test::deliverPendingMessages();
}

/** The service taking the feedback. */
vx9test::HttpReply acceptingReply()
{
    vx9test::HttpReply reply;
    reply.body = R"({"status":"ok"})";
    return reply;
}

/** A plug-in with its editor, whose feedback goes to a local service that takes it. */
struct EditorWithService
{
    vx9test::TestHttpServer server { acceptingReply() };
    const vx9test::ScopedServiceBase base { server.baseUrl() };
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    VX9AudioProcessorEditor editor { host.processor };
};

void click (juce::Component& c)
{
    vx9test::Pointer (c).click (c.getLocalBounds().getCentre().toFloat());
}
} // namespace

TEST (FeedbackDialog, SendStaysOffForBlankTextAndSendsTheTrimmedTextOnce)
{
    DialogRig rig;
    auto& dialog = rig.dialog;
    type (dialog, "  \n\n   \n");
    EXPECT_FALSE (dialog.sendButton.isEnabled());
    click (dialog.sendButton);
    dialog.onSendClicked(); // even called directly, blanks send nothing
    EXPECT_FALSE (rig.sentText.has_value());

    type (dialog, "Knee too soft\n");
    EXPECT_TRUE (dialog.sendButton.isEnabled());
    click (dialog.sendButton);
    ASSERT_TRUE (rig.sentText.has_value());
    EXPECT_EQ (*rig.sentText, "Knee too soft"); // leading and trailing blanks and new lines stay home
    EXPECT_EQ (*rig.sentCategory, "feature");

    // Sending: Send reads "Sending..." and does nothing more.
    EXPECT_EQ (dialog.sendButton.getButtonText(), "Sending...");
    EXPECT_FALSE (dialog.sendButton.isEnabled());
    rig.sentText.reset();
    dialog.onSendClicked();
    EXPECT_FALSE (rig.sentText.has_value());
}

TEST (FeedbackDialog, TextStopsAtFourThousandCharactersTypedOrPasted)
{
    DialogRig rig;
    auto& dialog = rig.dialog;
    // A paste goes through the same filter as typing: the editor keeps the first 4000 characters.
    const auto accent = juce::String::charToString ((juce::juce_wchar) 0xE9);
    juce::String pasted;
    for (int i = 0; i < 4100; ++i)
        pasted << accent;
    dialog.messageEditor.insertTextAtCaret (pasted);
    vx9test::deliverPendingMessages();
    EXPECT_EQ (dialog.messageEditor.getText().length(), VX9FeedbackDialog::kMaxMessageCharacters);

    type (dialog, "x");
    EXPECT_EQ (dialog.messageEditor.getText().length(), VX9FeedbackDialog::kMaxMessageCharacters);
    EXPECT_FALSE (dialog.messageEditor.getText().containsChar ('x'));
}

TEST (FeedbackDialog, CategoryChipsChooseTheKeyThatIsSent)
{
    struct Case
    {
        int chip;
        const char* key;
    };
    for (const auto& c : { Case { 1, "bug" }, Case { 2, "other" }, Case { 0, "feature" } })
    {
        DialogRig rig;
        auto& dialog = rig.dialog;
        click (dialog.categoryButtons[(size_t) c.chip]);
        for (int i = 0; i < VX9FeedbackDialog::kCategoryCount; ++i)
            EXPECT_EQ ((int) dialog.categoryButtons[(size_t) i].getProperties()[vx9laf::kPillProp],
                       i == c.chip ? vx9laf::kChipLit : vx9laf::kChipPlain);
        type (dialog, "hello");
        click (dialog.sendButton);
        ASSERT_TRUE (rig.sentCategory.has_value());
        EXPECT_EQ (*rig.sentCategory, c.key);
    }
}

TEST (FeedbackDialog, OutcomesShowInTheStatusLine)
{
    const auto amber = juce::Colour (0xFFFFA53D);
    struct Case
    {
        vx9feedback::Result result;
        const char* status;
        bool amberText, sendAgain;
    };
    const Case cases[] = {
        { { true, "received" }, "Feedback sent. Thank you!", false, false },
        { { false, "rate_limited" }, "Too many messages. Please try again in a minute.", true, true },
        { { false, "network_unreachable" }, "Could not reach the server. Check your internet connection.", true, true },
        { { false, "http_500" }, "Could not send feedback (http_500).", true, true },
        { { false, "bad_response" }, "Could not send feedback (bad_response).", true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        DialogRig rig;
        auto& dialog = rig.dialog;
        type (dialog, "a note");
        click (dialog.sendButton);
        ASSERT_TRUE (rig.complete != nullptr);
        rig.complete (c.result);
        EXPECT_EQ (dialog.statusLabel.getText(), c.status);
        EXPECT_EQ (dialog.statusLabel.findColour (juce::Label::textColourId) == amber, c.amberText);
        EXPECT_EQ (dialog.sendButton.isEnabled(), c.sendAgain);
        EXPECT_EQ (dialog.sendButton.getButtonText(), "Send");
        EXPECT_EQ (dialog.messageEditor.getText(), "a note"); // the text is kept either way
    }
}

TEST (FeedbackDialog, ClosesByEscapeOutsideClickButtonsAndAfterSuccess)
{
    DialogRig rig;
    auto& dialog = rig.dialog;
    dialog.resized();

    // Escape from inside the text reaches the dialog; other keys stay with the text.
    EXPECT_TRUE (pressKey (dialog.messageEditor, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (rig.closes, 1);
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));

    vx9test::Pointer pointer (dialog);
    pointer.click (dialog.cardBounds.getCentre().toFloat()); // on the card: nothing
    EXPECT_EQ (rig.closes, 1);
    pointer.click ({ 20.0f, 20.0f }); // outside the card
    EXPECT_EQ (rig.closes, 2);
    click (dialog.cancelButton);
    click (dialog.closeButton);
    EXPECT_EQ (rig.closes, 4);

    // After an accepted reply the dialog closes itself 2.5 s later.
    type (dialog, "thanks");
    click (dialog.sendButton);
    rig.complete ({ true, "received" });
    EXPECT_TRUE (vx9test::runLoopUntil ([&] { return rig.closes == 5; }, 2000));
}

TEST (FeedbackDialog, AReplyAfterTheDialogWentDoesNothing)
{
    std::function<void (vx9feedback::Result)> complete;
    {
        DialogRig rig;
        type (rig.dialog, "late");
        click (rig.dialog.sendButton);
        complete = rig.complete;
    }
    complete ({ true, "received" }); // the dialog is gone: no crash, nothing scheduled
    vx9test::runLoopUntil ([] { return false; }, 5);
}

TEST (FeedbackDialog, OverTheEditorDimsItAndShowsTheCard)
{
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    VX9AudioProcessorEditor editor (host.processor);
    editor.setSize (1280, 720);
    const auto before = editor.createComponentSnapshot (editor.getLocalBounds());
    editor.showFeedbackDialog();
    ASSERT_NE (editor.feedbackDialog, nullptr);
    auto& dialog = *editor.feedbackDialog;
    type (dialog, "The release could follow the tempo.\nThanks for VX-9!");
    click (dialog.categoryButtons[1]);
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_TRUE (vx9test::writeTestPicture (image, "feedback-dialog.png"));

    // Scaled with the editor: the card sits in the middle of the window, the rest is dimmed.
    const auto card = dialog.cardBounds.toFloat().transformedBy (editor.designTransform);
    EXPECT_FLOAT_EQ (card.getCentreX(), 640.0f);
    EXPECT_FLOAT_EQ (card.getCentreY(), 360.0f);
    EXPECT_NEAR (card.getWidth(), 460.0f * 4.0f / 3.0f, 0.01f);
    const juce::Point<int> outside { 60, 120 };
    EXPECT_LT (image.getPixelAt (outside.x, outside.y).getBrightness(),
               0.5f * before.getPixelAt (outside.x, outside.y).getBrightness());
}

TEST (FeedbackDialog, FromTheEditorToTheServiceAndAfreshAfterAClose)
{
    EditorWithService rig;
    auto& server = rig.server;
    auto& editor = rig.editor;

    editor.showFeedbackDialog();
    ASSERT_NE (editor.feedbackDialog, nullptr);
    {
        auto& dialog = *editor.feedbackDialog;
        click (dialog.categoryButtons[1]);
        type (dialog, "Meters lag on my laptop");
        click (dialog.sendButton);
        EXPECT_TRUE (vx9test::runLoopUntil ([&] { return dialog.done; }, vx9test::kExchangeTurns));
        EXPECT_EQ (dialog.statusLabel.getText(), "Feedback sent. Thank you!");
    }
    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    const auto sent = juce::JSON::parse (juce::String (requests[0].body));
    EXPECT_EQ (sent["category"].toString(), "bug") << requests[0].body;
    EXPECT_EQ (sent["message"].toString(), "Meters lag on my laptop");
    EXPECT_EQ (sent["daw_name"].toString(), "Unknown"); // no host around the test

    // Escape asks to close; the dialog goes on the next turn of the loop, and a new one starts afresh.
    pressKey (editor.feedbackDialog->messageEditor, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_NE (editor.feedbackDialog, nullptr);
    EXPECT_TRUE (vx9test::runLoopUntil ([&] { return editor.feedbackDialog == nullptr; }));
    editor.showFeedbackDialog();
    ASSERT_NE (editor.feedbackDialog, nullptr);
    EXPECT_EQ (editor.feedbackDialog->category, 0);
    EXPECT_TRUE (editor.feedbackDialog->messageEditor.getText().isEmpty());
    EXPECT_FALSE (editor.feedbackDialog->sendButton.isEnabled());
    EXPECT_TRUE (editor.feedbackDialog->statusLabel.getText().isEmpty());
}

TEST (FeedbackDialog, ClosedWhileSendingShowsNothingLater)
{
    EditorWithService rig;
    auto& server = rig.server;
    auto& editor = rig.editor;

    editor.showFeedbackDialog();
    type (*editor.feedbackDialog, "Sent, then closed at once");
    click (editor.feedbackDialog->sendButton);
    click (editor.feedbackDialog->cancelButton);
    EXPECT_TRUE (vx9test::runLoopUntil ([&] { return editor.feedbackDialog == nullptr; }));
    // The reply arrives for a dialog that is gone: nothing to show, nothing to crash.
    EXPECT_TRUE (vx9test::runLoopUntil ([&] { return server.requests().size() == 1; }, vx9test::kExchangeTurns));
    vx9test::runLoopUntil ([] { return false; }, 40);
    EXPECT_EQ (editor.feedbackDialog, nullptr);
}
