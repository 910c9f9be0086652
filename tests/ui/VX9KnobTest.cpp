// A knob set up as the editor sets up its rows (rotary drag, value text box, parameter
// attachment, undo bridge), driven with mouse and key events as a user turns, double-clicks and
// types into it; the processor's parameter and undo history are checked afterwards.

#include "WidgetEvents.h"
#include "WidgetHosts.h"

#include "plugin/ParameterIds.h"
#include "ui/KnobUndoBridge.h"
#include "ui/LafGeometry.h"
#include "ui/StyleProperties.h"
#include "ui/VX9Knob.h"
#include "ui/VX9LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kRadius = 24;
// The knob's 48 px diameter plus 20 px, a side of 68.
constexpr int kSide = 2 * kRadius + 20;
constexpr float kDefaultRatio = 4.0f;

/** The ratio knob of the editor in its parent, with the look and feel. */
struct KnobRig
{
    KnobRig()
    {
        parent.setLookAndFeel (&laf);
        parent.setSize (200, 200);
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        // From 1.25 pi to 2.75 pi, a 1.5 pi sweep, stopping at both ends.
        knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 22);
        // These properties are read by the look and feel: no unit, the slider-text decimals and
        // the face radius.
        knob.getProperties().set (vx9laf::kKnobUnitProp, "");
        knob.getProperties().set (vx9laf::kKnobDecProp, (int) vx9laf::kDecimalsSliderText);
        knob.getProperties().set (vx9laf::kKnobRProp, kRadius);
        parent.addAndMakeVisible (knob);
        // At (66, 66) a 68 px knob sits centred in the 200 x 200 parent: (200 - 68) / 2 = 66.
        knob.setBounds (66, 66, kSide, kSide);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            host.processor.parameters, IDs::ratio.getParamID(), knob);
        // Made after the attachment, over the same processor and knob.
        bridge = std::make_unique<KnobUndoBridge> (host.processor, knob);
    }

    ~KnobRig()
    {
        // The bridge and attachment go before the knob and processor they refer to, and the parent
        // drops the look and feel while the knob is still inside it.
        bridge.reset();
        attachment.reset();
        parent.setLookAndFeel (nullptr);
    }

    // The knob's middle, (34, 34) in its own coordinates.
    juce::Point<float> centre() const { return { (float) (kSide / 2), (float) (kSide / 2) }; }
    /** On the track, outside the face. */
    juce::Point<float> rim() const { return centre() + juce::Point<float> (0.0f, -(float) kRadius); }

    float ratio() { return host.param (IDs::ratio); }

    // Returns the first label child, the slider's text box, or nullptr when there is none.
    juce::Label* valueBox()
    {
        for (auto* c : knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (c))
                return label;
        return nullptr;
    }

    VX9LookAndFeel laf;
    vx9test::WidgetHost host;
    juce::Component parent;
    VX9Knob knob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    std::unique_ptr<KnobUndoBridge> bridge;
};
} // namespace

TEST (VX9Knob, DragIsOneUndoStep)
{
    KnobRig rig;
    auto& p = rig.host.processor;
    ASSERT_FLOAT_EQ (rig.ratio(), kDefaultRatio);

    vx9test::Pointer pointer (rig.knob);
    pointer.press (rig.centre());
    // The bridge opens its gesture on the press, before the value moves.
    EXPECT_TRUE (rig.bridge->inGesture);
    // Twelve steps of 5 px, up to 60 px upwards, which raises the ratio.
    for (int dy = 5; dy <= 60; dy += 5)
        pointer.dragTo (rig.centre() - juce::Point<float> (0.0f, (float) dy));
    EXPECT_FALSE (p.undo()); // not while the drag is open
    pointer.release();
    EXPECT_FALSE (rig.bridge->inGesture);
    EXPECT_EQ (p.gestureDepth, 0);
    const float turned = rig.ratio();
    EXPECT_GT (turned, kDefaultRatio);

    // One undo restores both the parameter and the knob's shown value, and the same step can be
    // redone.
    ASSERT_TRUE (p.undo());
    EXPECT_FLOAT_EQ (rig.ratio(), kDefaultRatio);
    EXPECT_FLOAT_EQ ((float) rig.knob.getValue(), kDefaultRatio);
    EXPECT_FALSE (p.canUndo());
    ASSERT_TRUE (p.redo());
    EXPECT_FLOAT_EQ (rig.ratio(), turned);
}

TEST (VX9Knob, SingleStepDragIsOneUndoStep)
{
    KnobRig rig;
    vx9test::Pointer pointer (rig.knob);
    pointer.press (rig.centre());
    // A single 30 px drag still makes exactly one undo step.
    pointer.dragTo (rig.centre() - juce::Point<float> (0.0f, 30.0f));
    pointer.release();
    EXPECT_GT (rig.ratio(), kDefaultRatio);
    ASSERT_TRUE (rig.host.processor.undo());
    EXPECT_FLOAT_EQ (rig.ratio(), kDefaultRatio);
}

TEST (VX9Knob, PressWithoutMoveRecordsNothing)
{
    KnobRig rig;
    vx9test::Pointer pointer (rig.knob);
    // A press and release with no move leave the bridge closed, the ratio at default and no step.
    pointer.click (rig.centre());
    EXPECT_FALSE (rig.bridge->inGesture);
    EXPECT_FLOAT_EQ (rig.ratio(), kDefaultRatio);
    EXPECT_FALSE (rig.host.processor.canUndo());
}

TEST (VX9Knob, DragBackToTheStartLeavesNothingToUndo)
{
    KnobRig rig;
    vx9test::Pointer pointer (rig.knob);
    pointer.press (rig.centre());
    pointer.dragTo (rig.centre() - juce::Point<float> (0.0f, 30.0f));
    pointer.dragTo (rig.centre());
    pointer.release();
    EXPECT_FLOAT_EQ (rig.ratio(), kDefaultRatio);
    // The step recorded when the value first moved would restore the present state: undo skips it.
    EXPECT_FALSE (rig.host.processor.undo());
    EXPECT_FLOAT_EQ (rig.ratio(), kDefaultRatio);
}

TEST (VX9Knob, ChangesOutsideADragRecordNothing)
{
    KnobRig rig;
    // A change from outside arrives at the knob, but with no gesture open it records nothing.
    rig.host.set (IDs::ratio, 8.0f); // automation
    EXPECT_FLOAT_EQ ((float) rig.knob.getValue(), 8.0f);
    EXPECT_FALSE (rig.bridge->inGesture);
    EXPECT_FALSE (rig.host.processor.canUndo());
}

TEST (VX9Knob, DoubleClickOnTheFaceOpensTheValueEditor)
{
    KnobRig rig;
    auto* box = rig.valueBox();
    ASSERT_NE (box, nullptr);
    vx9test::Pointer pointer (rig.knob);
    // A double-click on the face opens the value editor without changing the value or adding a
    // step.
    pointer.doubleClick (rig.centre());
    EXPECT_TRUE (box->isBeingEdited());
    EXPECT_FLOAT_EQ (rig.ratio(), kDefaultRatio);
    EXPECT_FALSE (rig.host.processor.canUndo());
    // Closed discarding its text, so the editor's contents are not applied.
    box->hideEditor (true);
}

TEST (VX9Knob, TypedValueIsOneUndoStep)
{
    KnobRig rig;
    auto& p = rig.host.processor;
    vx9test::Pointer pointer (rig.knob);
    pointer.doubleClick (rig.centre());
    auto* box = rig.valueBox();
    ASSERT_TRUE (box->isBeingEdited());
    auto* editor = box->getCurrentTextEditor();
    // The text is set without a change message, so only the return key below applies it.
    editor->setText ("8", false);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The text editor reports the return key to the label through a posted message, which no
    // message loop delivers here; the label then closes its editor keeping the text, as here.
    box->hideEditor (false);
    EXPECT_FALSE (box->isBeingEdited());
    // The typed value lands in the parameter as one closed step that undo reverts to 4.
    EXPECT_FLOAT_EQ (rig.ratio(), 8.0f);
    EXPECT_EQ (p.gestureDepth, 0);

    ASSERT_TRUE (p.undo());
    EXPECT_FLOAT_EQ (rig.ratio(), kDefaultRatio);
}

TEST (VX9Knob, DoubleClickNearTheRimResetsToTheDefault)
{
    KnobRig rig;
    auto& p = rig.host.processor;
    rig.host.set (IDs::ratio, 9.0f);
    vx9test::Pointer pointer (rig.knob);
    // Twenty-four px above the centre, a double-click resets 9 to the default 4 without opening
    // the editor, as one undo step.
    pointer.doubleClick (rig.rim());
    EXPECT_FLOAT_EQ (rig.ratio(), kDefaultRatio);
    EXPECT_FALSE (rig.valueBox()->isBeingEdited());
    EXPECT_EQ (p.gestureDepth, 0);

    // The reset is one undo step.
    ASSERT_TRUE (p.undo());
    EXPECT_FLOAT_EQ (rig.ratio(), 9.0f);
}

namespace
{
/** The two ways a knob ends up disabled: its own flag, or its parent's. */
struct Disabling
{
    const char* name;
    bool parentDisabled;
};
// Each case disables either the knob itself or its parent.
const Disabling kDisablings[] { { "knob disabled", false }, { "parent disabled", true } };
} // namespace

TEST (VX9Knob, DisabledKnobIgnoresDoubleClicksAndKeys)
{
    for (const auto& c : kDisablings)
    {
        SCOPED_TRACE (c.name);
        KnobRig rig;
        rig.host.set (IDs::ratio, 9.0f);
        (c.parentDisabled ? static_cast<juce::Component&> (rig.parent) : rig.knob).setEnabled (false);
        // isEnabled is false in both cases, including when only the parent is disabled.
        ASSERT_FALSE (rig.knob.isEnabled());

        vx9test::Pointer pointer (rig.knob);
        pointer.doubleClick (rig.rim());
        pointer.doubleClick (rig.centre());
        EXPECT_FALSE (rig.valueBox()->isBeingEdited());
        // With the knob disabled, neither double-click opens the editor or resets, and the up key
        // is refused with the ratio left at 9 and nothing to undo.
        EXPECT_FALSE (rig.knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        EXPECT_FLOAT_EQ (rig.ratio(), 9.0f);
        EXPECT_FALSE (rig.host.processor.canUndo());
    }
}

TEST (VX9Knob, DisablingDiscardsTypedText)
{
    for (const auto& c : kDisablings)
    {
        SCOPED_TRACE (c.name);
        KnobRig rig;
        vx9test::Pointer pointer (rig.knob);
        pointer.doubleClick (rig.centre());
        auto* box = rig.valueBox();
        ASSERT_TRUE (box->isBeingEdited());
        const auto shown = box->getText();
        box->getCurrentTextEditor()->setText ("12", false);

        (c.parentDisabled ? static_cast<juce::Component&> (rig.parent) : rig.knob).setEnabled (false);
        // Disabling closes the open editor and drops the typed "12": the box shows its earlier
        // text and the ratio stays at its default.
        EXPECT_FALSE (box->isBeingEdited());
        EXPECT_EQ (box->getText(), shown);
        EXPECT_FLOAT_EQ (rig.ratio(), kDefaultRatio);
    }
}

TEST (VX9Knob, JoiningAHierarchyAppliesTheLookAndFeelsLayout)
{
    VX9LookAndFeel laf;
    juce::Component parent;
    parent.setLookAndFeel (&laf);
    {
        // Built with its styles in the constructor, without the rig's rotary parameters or
        // attachment.
        VX9Knob knob (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
        knob.getProperties().set (vx9laf::kKnobRProp, kRadius);
        knob.setSize (kSide, kSide);
        parent.addAndMakeVisible (knob);
        // Called after the knob joins the parent, so the layout it applies comes from the parent's
        // look and feel.
        knob.resized();
        juce::Label* box = nullptr;
        for (auto* child : knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;
        ASSERT_NE (box, nullptr);
        // The look and feel's text box: bold 13 pt, centred over the cap.
        EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::centred));
        // The text box bounds are the ones the look and feel computes for a 68 px square with
        // radius 24.
        EXPECT_EQ (box->getBounds(), vx9laf::knobTextBoxBounds (kSide, kSide, kRadius));
        // Removed while the parent still has the look and feel, before the knob leaves its scope.
        parent.removeChildComponent (&knob);
    }
    parent.setLookAndFeel (nullptr);
}
