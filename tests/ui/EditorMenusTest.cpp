// The editor's buttons that start something and the controls that follow the processor's modes,
// as a user meets them: the source button and its menu, the help menu and the feedback dialog,
// LEARN clicked, and the fades of bypass and drive.

#include "TemporaryHome.h"
#include "WidgetEvents.h"
#include "WidgetHosts.h"

#include "../common/MessageLoop.h"
#include "../common/NamedValues.h"

#include "learn/NuanceNames.h"
#include "learn/SourceProfile.h"
#include "plugin/ParameterIds.h"
#include "plugin/Parameters.h"
#include "plugin/UserEditScope.h"
#include "ui/FeedbackDialog.h"
#include "ui/HelpMenu.h"
#include "ui/PluginEditor.h"
#include "ui/SourceMenu.h"
#include "ui/StyleProperties.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Editor = VX9AudioProcessorEditor;

// Makes expected button texts from escaped UTF-8 literals, so they compare equal to the editor's
// juce::String text.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** Components keep their alpha in steps of 1/255. */
constexpr float kAlphaTol = 1.0f / 255.0f;

using vx9test::runLoopUntil;

/** A vertical drag of a knob from its centre, upwards by dy pixels, as a user makes it. */
void dragUp (juce::Slider& knob, float dy)
{
    // Presses at the centre and drags in 5-pixel steps up to dy: 30 gives six drag events. Any dy
    // under 5 is only a press and a release.
    vx9test::Pointer pointer (knob);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    pointer.press (centre);
    for (float step = 5.0f; step <= dy; step += 5.0f)
        pointer.dragTo (centre.translated (0.0f, -step));
    pointer.release();
}

/** Takes the menus an editor shows (the tests have no desktop to show them on): the menu, where
    it would open, and the editor's callback for the user's choice. */
struct MenuCatcher
{
    // Replaces the editor's showMenu hook with a lambda that captures this, so the catcher must
    // outlive any menu the editor shows. Each show overwrites the menu and callback kept from the
    // last one and adds to shown.
    explicit MenuCatcher (Editor& editor)
    {
        editor.showMenu =
            [this] (juce::PopupMenu m, const juce::PopupMenu::Options& options, std::function<void (int)> done) {
            menu = std::move (m);
            target = options.getTargetComponent();
            direction = options.getPreferredPopupDirection();
            choose = std::move (done);
            ++shown;
        };
    }

    juce::PopupMenu menu;
    juce::Component* target = nullptr;
    juce::PopupMenu::Options::PopupDirection direction = juce::PopupMenu::Options::PopupDirection::downwards;
    // The editor's own completion callback: tests call it with an item id, and 0 acts as the menu
    // being dismissed.
    std::function<void (int)> choose;
    int shown = 0;
};

/** A user's click in the middle of a button. */
void click (juce::Button& button)
{
    vx9test::Pointer (button).click (button.getLocalBounds().getCentre().toFloat());
}

bool isOpenLook (Editor& editor)
{
    // A missing property reads as a void var, which converts to false, so a button that never set
    // it is not in the open look.
    return (bool) editor.sourceButton.getProperties()[vx9laf::kOpenProp];
}

constexpr int kCommand = juce::ModifierKeys::commandModifier;
constexpr int kShift = juce::ModifierKeys::shiftModifier;
} // namespace

//==============================================================================
TEST (EditorMenus, SourceButtonNamesTheSourceAndItsNuance)
{
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor (host.processor);
    // Before any timer tick the button already names the default pair.
    EXPECT_EQ (editor.sourceButton.getButtonText(), utf8 ("Universal  \xe2\x80\xba  Gentle"));

    struct Case
    {
        int source, nuance;
        const char* text;
    };
    const Case cases[] {
        { kSourceUniversal, 1, "Universal  \xe2\x80\xba  Natural" },
        { kSourceVocal, 0, "Vocal  \xe2\x80\xba  Lead" },
        { kSourceVocal, 7, "Vocal  \xe2\x80\xba  Backing" },
        { kSourceDrum, 1, "Drum  \xe2\x80\xba  Snare" },
        { kSourcePercussion, 6, "Percussion  \xe2\x80\xba  Full Perc" },
        { kSourceBass, 4, "Bass  \xe2\x80\xba  808-Sub" },
        { kSourceGuitar, 2, "Guitar  \xe2\x80\xba  Crunch" },
        { kSourcePiano, 1, "Piano  \xe2\x80\xba  Solo" },
        { kSourceKeys, 2, "Keys  \xe2\x80\xba  Clav" },
        { kSourceSynth, 3, "Synth  \xe2\x80\xba  Arp" },
        { kSourceStrings, 0, "Strings  \xe2\x80\xba  Legato" },
        { kSourceBrass, 1, "Brass  \xe2\x80\xba  Staccato" },
        { kSourceWoodwind, 2, "Woodwind  \xe2\x80\xba  Section" },
        { kSourceMix, 1, "MIX  \xe2\x80\xba  Master" },
    };
    // Each pair goes in through the host, and one timerCallback brings it to the button.
    // shownNuance is compared with clampNuance because an out-of-range nuance such as Vocal 7 is
    // kept as a valid one, which the menu test below ticks as nuance 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + "/" + juce::String (c.nuance));
        host.set (IDs::source, (float) c.source);
        host.set (IDs::nuance, (float) c.nuance);
        editor.timerCallback();
        EXPECT_EQ (editor.sourceButton.getButtonText(), utf8 (c.text));
        EXPECT_EQ (editor.shownSource, c.source);
        EXPECT_EQ (editor.shownNuance, vx9::clampNuance (c.source, c.nuance));
    }

    // The same pair again is not built again.
    editor.sourceButton.setButtonText ("stale");
    editor.timerCallback();
    EXPECT_EQ (editor.sourceButton.getButtonText(), "stale");
    host.set (IDs::nuance, 0.0f);
    editor.timerCallback();
    EXPECT_EQ (editor.sourceButton.getButtonText(), utf8 ("MIX  \xe2\x80\xba  Bus"));
}

// For each starting pair, a click opens exactly one menu, anchored on the button, opening upwards,
// with the button in its open look. The menu has one submenu per source in sourceChoices order,
// one separator right after Universal, and every nuance of that source, with only the current pair
// ticked.
TEST (EditorMenus, SourceMenuOffersEveryNuanceUnderItsSource)
{
    struct Case
    {
        float source, nuance; ///< the parameters
        vx9ui::SourcePick ticked;
    };
    const Case cases[] {
        { kSourceUniversal, 0.0f, { kSourceUniversal, 0 } },
        { kSourceDrum, 1.0f, { kSourceDrum, 1 } },
        { kSourceMix, 1.0f, { kSourceMix, 1 } },
        { kSourceVocal, 7.0f, { kSourceVocal, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + "/" + juce::String (c.nuance));
        vx9test::TemporaryHome home;
        vx9test::WidgetHost host;
        host.set (IDs::source, c.source);
        host.set (IDs::nuance, c.nuance);
        Editor editor (host.processor);
        MenuCatcher caught (editor);
        click (editor.sourceButton);
        ASSERT_EQ (caught.shown, 1);
        EXPECT_EQ (caught.target, &editor.sourceButton);
        EXPECT_EQ (caught.direction, juce::PopupMenu::Options::PopupDirection::upwards);
        EXPECT_TRUE (isOpenLook (editor));

        // source counts only real entries, so when the separator is met it equals the number of
        // sources already passed.
        int source = 0, separators = 0;
        for (juce::PopupMenu::MenuItemIterator top (caught.menu); top.next();)
        {
            const auto& entry = top.getItem();
            if (entry.isSeparator)
            {
                ++separators;
                EXPECT_EQ (source, kSourceUniversal + 1) << "the only separator follows Universal";
                continue;
            }
            ASSERT_LT (source, vx9::kSources);
            ASSERT_NE (entry.subMenu, nullptr);
            EXPECT_EQ (entry.text, vx9::params::sourceChoices[source]);
            EXPECT_EQ (entry.isTicked, source == c.ticked.source);

            const auto names = vx9::nuanceNames (source);
            int nuance = 0;
            for (juce::PopupMenu::MenuItemIterator it (*entry.subMenu); it.next(); ++nuance)
            {
                const auto& item = it.getItem();
                ASSERT_LT (nuance, names.size());
                EXPECT_EQ (item.text, names[nuance]);
                // Each source has 16 id slots, and ids start at 1 so that 0 stays free for
                // dismissal: source 2 with nuance 3 gives 1 + 32 + 3 = 36.
                EXPECT_EQ (item.itemID, 1 + 16 * source + nuance);
                EXPECT_TRUE (item.isEnabled);
                EXPECT_EQ (item.isTicked, source == c.ticked.source && nuance == c.ticked.nuance);
            }
            EXPECT_EQ (nuance, names.size());
            ++source;
        }
        EXPECT_EQ (source, vx9::kSources);
        EXPECT_EQ (separators, 1);
        // Answers the caught menu as dismissed before the editor and host of this case go.
        caught.choose (0);
    }
}

// Each case starts from Drum nuance 1. The cases fit reading an id as source (id - 1) / 16 and
// nuance (id - 1) % 16, each held to its last valid value: 1000 gives 62 and 7, which land on MIX
// and its last nuance, 1. Drum's nuance 15 lands on 6.
TEST (EditorMenus, AChoiceFromTheSourceMenuIsOneUndoStep)
{
    struct Case
    {
        const char* name;
        int itemId;
        int source, nuance; ///< the pick afterwards; an undo step exactly when it moved
    };
    const Case cases[] {
        { "the current pair", 1 + 16 * kSourceDrum + 1, kSourceDrum, 1 },
        { "dismissed", 0, kSourceDrum, 1 },
        { "a new pair", 1 + 16 * kSourceVocal + 1, kSourceVocal, 1 },
        { "another nuance of the source", 1 + 16 * kSourceDrum + 5, kSourceDrum, 5 },
        { "a nuance past the list", 1 + 16 * kSourceDrum + 15, kSourceDrum, 6 },
        { "past the last source", 1 + 16 * vx9::kSources, kSourceMix, 0 },
        { "far past the last source", 1000, kSourceMix, 1 },
        { "a nuance past the last source's list", 1 + 16 * kSourceMix + 9, kSourceMix, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vx9test::TemporaryHome home;
        vx9test::WidgetHost host;
        host.set (IDs::source, (float) kSourceDrum);
        host.set (IDs::nuance, 1.0f);
        Editor editor (host.processor);
        MenuCatcher caught (editor);
        click (editor.sourceButton);
        ASSERT_TRUE (caught.choose != nullptr);
        ASSERT_FALSE (host.processor.canUndo());

        // The choice must close the open look and, when the pair changes, apply both parameters as
        // a single undo step. Dismissal and the current pair leave no step.
        caught.choose (c.itemId);
        EXPECT_FALSE (isOpenLook (editor));
        EXPECT_EQ (host.param (IDs::source), (float) c.source);
        EXPECT_EQ (host.param (IDs::nuance), (float) c.nuance);
        EXPECT_EQ (editor.sourceButton.getButtonText(), vx9ui::sourceButtonText ({ c.source, c.nuance }));

        const bool moved = c.source != kSourceDrum || c.nuance != 1;
        EXPECT_EQ (host.processor.canUndo(), moved);
        if (! moved)
            continue;
        // One undo brings both back, and it was the only step.
        EXPECT_TRUE (host.processor.undo());
        EXPECT_EQ (host.param (IDs::source), (float) kSourceDrum);
        EXPECT_EQ (host.param (IDs::nuance), 1.0f);
        EXPECT_FALSE (host.processor.canUndo());
    }
}

// Both callbacks outlive the editor because the catchers hold them. Calling them once the editor
// is gone must change no parameter, add no undo step and open nothing.
TEST (EditorMenus, MenusClosingAfterTheEditorWentDoNothing)
{
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    auto editor = std::make_unique<Editor> (host.processor);
    MenuCatcher source (*editor);
    click (editor->sourceButton);
    // The second catcher replaces the hook, so the help menu is caught here while the first
    // catcher keeps the source menu's callback.
    MenuCatcher help (*editor);
    click (editor->helpButton);
    ASSERT_TRUE (source.choose != nullptr && help.choose != nullptr);

    editor.reset();
    source.choose (1 + 16 * kSourceDrum + 1);
    source.choose (0);
    help.choose (vx9ui::kHelpFeedback);
    help.choose (0);
    EXPECT_EQ (host.param (IDs::source), (float) kSourceUniversal);
    EXPECT_EQ (host.param (IDs::nuance), 0.0f);
    EXPECT_FALSE (host.processor.canUndo());
}

//==============================================================================
TEST (EditorMenus, HelpMenuItemsInOrder)
{
    struct Item
    {
        int id;
        const char* text;
        bool enabled;
    };
    // Listed in display order; the entry with id 0 and empty text stands for the separator, whose
    // enabled state is not checked.
    const Item expected[] {
        { 4, "Send feedback...", true }, { 1, "Manual", true }, { 2, "Support", true }, { 0, "", false },
        { 3, "VX-9 v1.0.0", false },
    };
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor (host.processor);
    MenuCatcher caught (editor);
    click (editor.helpButton);
    ASSERT_EQ (caught.shown, 1);
    EXPECT_EQ (caught.target, &editor.helpButton);
    size_t index = 0;
    for (juce::PopupMenu::MenuItemIterator it (caught.menu); it.next(); ++index)
    {
        ASSERT_LT (index, std::size (expected));
        const auto& item = it.getItem();
        const auto& e = expected[index];
        SCOPED_TRACE (e.text);
        EXPECT_EQ (item.isSeparator, e.id == 0);
        EXPECT_EQ (item.itemID, e.id);
        EXPECT_EQ (item.text, e.text);
        if (! item.isSeparator)
        {
            EXPECT_EQ (item.isEnabled, e.enabled);
        }
    }
    EXPECT_EQ (index, std::size (expected));
}

TEST (EditorMenus, HelpPagesLieUnderTheMakersSite)
{
    // helpPageFor appends a fixed path to whatever base it is given.
    EXPECT_EQ (vx9ui::helpPageFor (vx9ui::kHelpManual, "https://maker.test").toString (false),
               "https://maker.test/downloads/VX-9_Manual_EN.pdf");
    EXPECT_EQ (vx9ui::helpPageFor (vx9ui::kHelpSupport, "https://maker.test").toString (false),
               "https://maker.test/contact");

    // The editor opens them under the build's base; every other item opens nothing.
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor (host.processor);
    std::vector<juce::String> opened;
    editor.openWebPage = [&opened] (const juce::URL& url) { opened.push_back (url.toString (false)); };
    MenuCatcher caught (editor);
    // Only Manual and Support open a page, in the order they were chosen; 0, the version item and
    // the unknown 99 open nothing.
    for (int id : { 0, (int) vx9ui::kHelpManual, (int) vx9ui::kHelpVersion, (int) vx9ui::kHelpSupport, 99 })
    {
        click (editor.helpButton);
        caught.choose (id);
    }
    // The base comes from a build definition, so only its prefix and the page's path suffix are
    // checked.
    const juce::String base { VX9_COMPANY_WEBSITE };
    ASSERT_EQ (opened.size(), 2u);
    EXPECT_TRUE (opened[0].startsWith (base) && opened[0].endsWith ("/downloads/VX-9_Manual_EN.pdf")) << opened[0];
    EXPECT_TRUE (opened[1].startsWith (base) && opened[1].endsWith ("/contact")) << opened[1];
    // None of these choices creates the feedback dialog.
    EXPECT_EQ (editor.feedbackDialog.get(), nullptr);
}

// At each window width the dialog lies in rootLayer at the full 960 x 540 design bounds, so its
// bounds do not depend on the window size. A second request reuses the open dialog, and while it
// is open the editor refuses its undo and redo shortcuts.
TEST (EditorMenus, SendFeedbackOpensOneDialogOverTheWholeDesign)
{
    vx9test::TemporaryHome home;
    for (int width : { 720, 960, 1280 })
    {
        SCOPED_TRACE (width);
        vx9test::WidgetHost host;
        Editor editor (host.processor);
        editor.setSize (width, vx9ui::EditorSize::heightFor (width));

        // Something to undo and something to redo.
        for (int character : { vx9::kCharacterOpto, vx9::kCharacterFet })
        {
            const UserEditScope edit (host.processor);
            editor.setParam (IDs::character, (float) character);
        }
        ASSERT_TRUE (host.processor.undo());
        ASSERT_TRUE (host.processor.canUndo() && host.processor.canRedo());

        MenuCatcher caught (editor);
        auto sendFeedback = [&] {
            click (editor.helpButton);
            caught.choose (vx9ui::kHelpFeedback);
        };
        sendFeedback();
        // The SafePointer turns null when the dialog is deleted, so the deferred close can be
        // watched without a dangling pointer.
        juce::Component::SafePointer<VX9FeedbackDialog> dialog (editor.feedbackDialog.get());
        ASSERT_NE (dialog.getComponent(), nullptr);
        EXPECT_EQ (dialog->getParentComponent(), &editor.rootLayer);
        EXPECT_TRUE (dialog->isVisible());
        EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 0, 960, 540));
        const int children = editor.rootLayer.getNumChildComponents();

        sendFeedback();
        EXPECT_EQ (editor.feedbackDialog.get(), dialog.getComponent());
        EXPECT_EQ (editor.rootLayer.getNumChildComponents(), children);

        // The shortcuts leave the edits alone while the dialog is open.
        EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('z', kCommand, 0)));
        EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('z', kCommand | kShift, 0)));
        EXPECT_EQ (host.param (IDs::character), (float) vx9::kCharacterOpto);

        // Escape asks to close; the dialog goes on a later turn of the message loop.
        EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_NE (dialog.getComponent(), nullptr);
        EXPECT_NE (editor.feedbackDialog.get(), nullptr);
        // Runs the message loop until the deferred close has deleted the dialog.
        runLoopUntil ([&] { return dialog == nullptr; });
        EXPECT_EQ (dialog.getComponent(), nullptr);
        EXPECT_EQ (editor.feedbackDialog.get(), nullptr);
        // One child fewer shows the dialog left rootLayer, and Cmd+Z is handled again once it is
        // gone.
        EXPECT_EQ (editor.rootLayer.getNumChildComponents(), children - 1);
        EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('z', kCommand, 0)));
    }
}

TEST (EditorMenus, FeedbackDialogClosingAfterTheEditorWentDoesNothing)
{
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    auto editor = std::make_unique<Editor> (host.processor);
    // onClose queues the dialog's removal; the editor is then destroyed before that message runs.
    editor->showFeedbackDialog();
    ASSERT_NE (editor->feedbackDialog.get(), nullptr);
    editor->feedbackDialog->onClose();
    editor.reset();
    bool turned = false;
    // The message queue runs in order, so reaching this marker means the queued close ran after
    // the editor had gone.
    juce::MessageManager::callAsync ([&turned] { turned = true; }); // queued after the close
    runLoopUntil ([&] { return turned; });
    EXPECT_TRUE (turned);
}

//==============================================================================
TEST (EditorMenus, LearnClickedAsksForARunAndAgainCancelsIt)
{
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor (host.processor);
    auto& p = host.processor;
    auto& learn = editor.learnButton;
    vx9test::Pointer pointer (learn);
    const auto centre = learn.getLocalBounds().getCentre().toFloat();

    pointer.click (centre);
    EXPECT_TRUE (p.learnRun.isRequested());
    EXPECT_TRUE (learn.getToggleState());
    editor.timerCallback();
    EXPECT_EQ (learn.getButtonText(), "LEARNING");

    p.timerCallback(); // the processor starts the run
    ASSERT_TRUE (p.learnRun.isActive());

    // Cancelled: the button stays on until the run has stopped; a click meanwhile starts nothing.
    for (int click = 0; click < 2; ++click)
    {
        SCOPED_TRACE (click);
        pointer.click (centre);
        EXPECT_FALSE (p.learnRun.isRequested());
        EXPECT_TRUE (learn.getToggleState());
        EXPECT_TRUE (learn.isEnabled());
        editor.timerCallback();
        EXPECT_EQ (learn.getButtonText(), "LEARNING");
    }

    p.timerCallback();
    EXPECT_FALSE (p.learnRun.isActive());
    EXPECT_FALSE (p.learnRun.isRequested());
    editor.timerCallback();
    EXPECT_FALSE (learn.getToggleState());
    EXPECT_EQ (learn.getButtonText(), "LEARN");
}

//==============================================================================
TEST (EditorMenus, BypassAndDriveOffFadeTheControlsThatStayOperable)
{
    struct Case
    {
        bool bypass, driveOn;
        float controls, drive; ///< the controls' alpha, the drive controls' alpha on screen
    };
    const Case cases[] {
        { false, true, 1.0f, 1.0f },
        { true, true, 0.4f, 0.4f },
        { false, false, 1.0f, 0.5f },
        { true, false, 0.4f, 0.2f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("bypass ") + (c.bypass ? "on" : "off") + ", drive " + (c.driveOn ? "on" : "off"));
        vx9test::TemporaryHome home;
        vx9test::WidgetHost host;
        Editor editor (host.processor);
        host.set (IDs::bypass, c.bypass ? 1.0f : 0.0f);
        host.set (IDs::driveOn, c.driveOn ? 1.0f : 0.0f);
        editor.timerCallback();
        EXPECT_NEAR (editor.controlLayer.getAlpha(), c.controls, kAlphaTol);
        // driveLayer's alpha is multiplied by controlLayer's to get what the drive controls show
        // on screen.
        EXPECT_NEAR (editor.controlLayer.getAlpha() * editor.driveLayer.getAlpha(), c.drive, kAlphaTol);

        for (auto* row : { &editor.thresholdRow, &editor.driveRow })
        {
            SCOPED_TRACE (row->name);
            const auto before = row->knob.getValue();
            dragUp (row->knob, 30.0f);
            EXPECT_GT (row->knob.getValue(), before);
        }
        EXPECT_TRUE (host.processor.canUndo());
    }
}

// Auto release disables the release knob, so a drag neither moves the parameter nor adds an undo
// step. Turned off again, the knob is enabled with the same value, and a drag raises it.
TEST (EditorMenus, AutoReleaseRestsTheReleaseKnob)
{
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor (host.processor);
    auto& knob = editor.releaseRow.knob;
    EXPECT_TRUE (knob.isEnabled());
    const float release = host.param (IDs::release);

    host.set (IDs::autoRelease, 1.0f);
    editor.timerCallback();
    EXPECT_FALSE (knob.isEnabled());
    dragUp (knob, 30.0f);
    EXPECT_EQ (host.param (IDs::release), release);
    EXPECT_FALSE (host.processor.canUndo());

    host.set (IDs::autoRelease, 0.0f);
    editor.timerCallback();
    EXPECT_TRUE (knob.isEnabled());
    EXPECT_EQ (host.param (IDs::release), release);
    dragUp (knob, 30.0f);
    EXPECT_GT (host.param (IDs::release), release);
}
