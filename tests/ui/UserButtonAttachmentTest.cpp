// Switches bound to bool parameters, clicked as a user clicks them.

#include "WidgetEvents.h"
#include "WidgetHosts.h"

#include "plugin/ParameterIds.h"
#include "ui/UserButtonAttachment.h"

#include <gtest/gtest.h>

namespace
{
struct SwitchRig
{
    explicit SwitchRig (const juce::ParameterID& id) : parameterId (id)
    {
        button.setSize (60, 24);
        button.setVisible (true);
        // Made once the button is sized and visible, binding the parameter the processor holds
        // under the given ID.
        attachment = std::make_unique<UserButtonAttachment> (
            host.processor, *host.processor.parameters.getParameter (id.getParamID()), button);
    }

    // The attachment goes first, before the button and host it refers to.
    ~SwitchRig() { attachment.reset(); }

    float value() { return host.param (parameterId); }

    juce::ParameterID parameterId;
    vx9test::WidgetHost host;
    juce::ToggleButton button { "DRIVE" };
    std::unique_ptr<UserButtonAttachment> attachment;
};
} // namespace

TEST (UserButtonAttachment, ShowsTheParameter)
{
    SwitchRig rig (IDs::autoMakeup);
    // A bool parameter counts as on at 0.5 or above.
    const bool initial = rig.value() >= 0.5f;
    EXPECT_EQ (rig.button.getToggleState(), initial);
    rig.host.set (IDs::autoMakeup, initial ? 0.0f : 1.0f); // automation
    EXPECT_EQ (rig.button.getToggleState(), ! initial);
    EXPECT_FALSE (rig.host.processor.canUndo()); // the echo of automation is no edit
}

TEST (UserButtonAttachment, ClickIsOneUndoStep)
{
    // The same click-and-undo behaviour is checked for each of three switches.
    for (const auto* id : { &IDs::driveOn, &IDs::autoMakeup, &IDs::autoRelease })
    {
        SCOPED_TRACE (id->getParamID());
        SwitchRig rig (*id);
        auto& p = rig.host.processor;
        const float before = rig.value();

        vx9test::Pointer pointer (rig.button);
        // A click in the middle of the 60 x 24 button flips the parameter and the button with it,
        // and leaves no gesture open.
        pointer.click ({ 30.0f, 12.0f });
        EXPECT_EQ (rig.value(), before >= 0.5f ? 0.0f : 1.0f);
        EXPECT_EQ (rig.button.getToggleState(), rig.value() >= 0.5f);
        EXPECT_EQ (p.gestureDepth, 0);

        // One undo restores the earlier value and state, and leaves nothing further to undo.
        ASSERT_TRUE (p.undo());
        EXPECT_EQ (rig.value(), before);
        EXPECT_EQ (rig.button.getToggleState(), before >= 0.5f);
        EXPECT_FALSE (p.canUndo());
    }
}
