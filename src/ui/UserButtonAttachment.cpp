/*
 * Keeps a toggle button and a parameter in step. A parameter change sets the button while
 * ignoreCallbacks is raised, so the click that causes is not written back. A real click writes 1
 * or 0 as one complete gesture, inside a UserEditScope when the undo mode is oneStep.
 */
#include "ui/UserButtonAttachment.h"

#include "plugin/UserEditScope.h"

#include <optional>

namespace
{
/** A bool parameter counts as on from this value. */
constexpr float kOnFrom = 0.5f;
} // namespace

UserButtonAttachment::UserButtonAttachment (VX9AudioProcessor& p, juce::RangedAudioParameter& parameter,
                                            juce::Button& b, Undo undoRecording)
    : processor (p), button (b), undo (undoRecording)
{
    attachment = std::make_unique<juce::ParameterAttachment> (
        parameter,
        [this] (float value) {
        // sendNotificationSync makes the button call buttonClicked before setToggleState returns,
        // so the guard must already be set here.
        const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
        button.setToggleState (value >= kOnFrom, juce::sendNotificationSync);
        },
        nullptr);
    attachment->sendInitialUpdate();
    button.addListener (this);
}

UserButtonAttachment::~UserButtonAttachment()
{
    button.removeListener (this);
}

void UserButtonAttachment::buttonClicked (juce::Button*)
{
    if (ignoreCallbacks)
        return;
    // An empty optional records no undo step. When emplaced, the scope lives until return, so the
    // whole gesture falls inside it.
    std::optional<UserEditScope> scope;
    if (undo == Undo::oneStep)
        scope.emplace (processor);
    attachment->setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}
