// The editor's buttons that start something (LEARN, the source and help menus, the feedback
// dialog) and the functions that keep its controls in step with the processor every tick.

#include "ui/PluginEditor.h"

#include "feedback/FeedbackSender.h"
#include "plugin/ParameterIds.h"
#include "plugin/UserEditScope.h"
#include "ui/FeedbackDialog.h"
#include "ui/HelpMenu.h"
#include "ui/SourceMenu.h"
#include "ui/StyleProperties.h"

#include <cmath>

namespace
{
/** The controls fade to this while the plug-in is bypassed; they stay operable. */
constexpr float kBypassedAlpha = 0.4f;
/** The drive controls fade to this while drive is off (and multiply with the bypass fade). */
constexpr float kDriveOffAlpha = 0.5f;
constexpr float kFullAlpha = 1.0f;
/** A switch parameter is on above this raw value. */
constexpr float kSwitchOnAbove = 0.5f;

const juce::String kLearnText { "LEARN" };
const juce::String kLearningText { "LEARNING" };

bool switchIsOn (const VX9AudioProcessor& processor, const juce::ParameterID& id)
{
    return processor.plainValue (id) > kSwitchOnAbove;
}

vx9ui::SourcePick currentSourcePick (const VX9AudioProcessor& processor)
{
    return vx9ui::sourcePickOf (processor.plainValue (IDs::source), processor.plainValue (IDs::nuance));
}

/** A component keeps its alpha in steps of 1/255: values closer than half a step are the same. */
constexpr float kAlphaTolerance = 0.5f / 255.0f;

/** Sets a layer's alpha only when it changes. */
void setAlphaIfChanged (juce::Component& layer, float alpha)
{
    if (std::abs (layer.getAlpha() - alpha) > kAlphaTolerance)
        layer.setAlpha (alpha);
}

/** The name of the host running the plug-in, as the feedback names it. */
juce::String runningHostName()
{
    const juce::PluginHostType host;
    return host.type == juce::PluginHostType::UnknownHost ? juce::String ("Unknown")
                                                          : juce::String (host.getHostDescription());
}

/** The dialog's send: hands the text to the sender with the host's name. Holds nothing of the
    editor, so a reply may outlive it. */
void handOverFeedback (const juce::String& category, const juce::String& message,
                       std::function<void (vx9feedback::Result)> completion)
{
    vx9feedback::send (category, message, runningHostName(), std::move (completion));
}

void showOpenLook (juce::Button& button, bool open)
{
    button.getProperties().set (vx9laf::kOpenProp, open);
    button.repaint();
}
} // namespace

//==============================================================================
void VX9AudioProcessorEditor::learnClicked()
{
    if (! processor.learnRun.isUnderWay())
        processor.learnRun.request(); // the processor's timer starts the run
    else
        processor.learnRun.cancel(); // cancels a requested or running run
    syncLearnButton();
}

void VX9AudioProcessorEditor::syncLearnButton()
{
    const bool on = processor.learnRun.isUnderWay();
    if (learnButton.getToggleState() != on)
        learnButton.setToggleState (on, juce::dontSendNotification);
}

void VX9AudioProcessorEditor::refreshLearnButtonText()
{
    const auto& text = learnButton.getToggleState() ? kLearningText : kLearnText;
    if (learnButton.getButtonText() == text)
        return;
    learnButton.setButtonText (text);
    learnButton.repaint();
}

//==============================================================================
void VX9AudioProcessorEditor::updateSourceButtonText()
{
    const auto pick = currentSourcePick (processor);
    if (pick == vx9ui::SourcePick { shownSource, shownNuance })
        return;
    shownSource = pick.source;
    shownNuance = pick.nuance;
    const auto text = vx9ui::sourceButtonText (pick);
    if (sourceButton.getButtonText() != text)
    {
        sourceButton.setButtonText (text);
        sourceButton.repaint();
    }
    // The source caption is drawn there.
    repaint (toPixels (layout.hintRect));
}

void VX9AudioProcessorEditor::showSourceMenu()
{
    auto menu = vx9ui::buildSourceMenu (currentSourcePick (processor));
    menu.setLookAndFeel (&lnf);
    showOpenLook (sourceButton, true);
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&sourceButton)
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards);
    showMenu (std::move (menu), options,
              [editor = juce::Component::SafePointer<VX9AudioProcessorEditor> (this)] (int itemId) {
        if (editor != nullptr)
            editor->sourceMenuChosen (itemId);
    });
}

void VX9AudioProcessorEditor::sourceMenuChosen (int itemId)
{
    showOpenLook (sourceButton, false);
    if (itemId < vx9ui::SourceMenuIds::kFirstId)
        return;
    const auto pick = vx9ui::sourcePickForMenuId (itemId);
    {
        const UserEditScope edit (processor);
        setParam (IDs::source, (float) pick.source);
        setParam (IDs::nuance, (float) pick.nuance);
    }
    updateSourceButtonText();
}

//==============================================================================
void VX9AudioProcessorEditor::showHelpMenu()
{
    auto menu = vx9ui::buildHelpMenu();
    menu.setLookAndFeel (&lnf);
    showMenu (std::move (menu), juce::PopupMenu::Options().withTargetComponent (&helpButton),
              [editor = juce::Component::SafePointer<VX9AudioProcessorEditor> (this)] (int itemId) {
        if (editor != nullptr)
            editor->helpMenuChosen (itemId);
    });
}

void VX9AudioProcessorEditor::helpMenuChosen (int itemId)
{
    switch (itemId)
    {
        case vx9ui::kHelpManual:
        case vx9ui::kHelpSupport: openWebPage (vx9ui::helpPageFor (itemId, vx9ui::kCompanyWebsite)); break;
        case vx9ui::kHelpFeedback: showFeedbackDialog(); break;
        default: break;
    }
}

void VX9AudioProcessorEditor::showFeedbackDialog()
{
    if (feedbackDialog != nullptr)
        return;
    feedbackDialog = std::make_unique<VX9FeedbackDialog>();
    feedbackDialog->onClose = [this] { closeFeedbackDialog(); };
    feedbackDialog->onSend = handOverFeedback;
    rootLayer.addAndMakeVisible (*feedbackDialog);
    feedbackDialog->setBounds (0, 0, rootLayer.getWidth(), rootLayer.getHeight());
    feedbackDialog->toFront (true);
}

void VX9AudioProcessorEditor::closeFeedbackDialog()
{
    // Never inside the dialog's own handler: it is still on the stack.
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<VX9AudioProcessorEditor> (this)] {
        if (editor != nullptr)
            editor->feedbackDialog.reset();
    });
}

//==============================================================================
void VX9AudioProcessorEditor::syncModeState()
{
    const bool bypassed = switchIsOn (processor, IDs::bypass);
    const bool driveOn = switchIsOn (processor, IDs::driveOn);
    const bool changed = bypassed != bypassShown || driveOn != driveOnShown;
    bypassShown = bypassed;
    driveOnShown = driveOn;

    setAlphaIfChanged (controlLayer, bypassed ? kBypassedAlpha : kFullAlpha);
    setAlphaIfChanged (driveLayer, driveOn ? kFullAlpha : kDriveOffAlpha);

    // Auto release sets the release time: the knob rests until it is switched off.
    auto& releaseKnob = releaseRow.knob;
    const bool releaseEditable = ! switchIsOn (processor, IDs::autoRelease);
    if (releaseKnob.isEnabled() != releaseEditable)
    {
        releaseKnob.setEnabled (releaseEditable);
        repaint();
    }
    if (changed)
        repaint();
}
