// The TARGET marker driven with mouse events as a user drags, clicks and double-clicks it, on a
// processor that has learned (Drum "Kick", base target 4.5 dB); the processor's target view and
// undo history are checked afterwards.

#include "WidgetEvents.h"
#include "WidgetHosts.h"

#include "learn/SourceProfile.h"
#include "plugin/ParameterIds.h"
#include "state/StateKeys.h"
#include "ui/TargetMarker.h"
#include "ui/Tooltips.h"
#include "ui/WidgetRules.h"

#include <gtest/gtest.h>

namespace
{
const float kDrumKickTarget = vx9::profileFor (vx9::kSourceDrum, 0).targetDb;

/** The marker placed as the editor places it, inside a 960 x 540 parent. */
struct MarkerRig
{
    // The flag goes to the host; with false the marker reports no target available, which the test
    // of an unlearned processor relies on.
    explicit MarkerRig (bool learned = true) : host (learned)
    {
        parent.setSize (960, 540);
        parent.addAndMakeVisible (marker);
        // The centre is in parent coordinates; the bounds below, 346 + 134 = 480 and 72 + 134 =
        // 206, make a 268 square centred on it.
        marker.centre = { 480, 206 };
        // A radius of 106 inside a half-side of 134 leaves 28 px between the track and the
        // marker's edge for the handle.
        marker.radius = 106.0f;
        marker.setBounds (346, 72, 268, 268);
        marker.tooltip = vx9tips::tooltip (vx9tips::target(), 0);
        // Called last, once centre, radius and bounds are set, so that the marker's target fields
        // hold the processor's view before any test reads them.
        marker.refreshView();
    }

    // Subtracting the marker's position (346, 72) from the parent-space centre (480, 206) gives
    // (134, 134), the middle of the marker.
    juce::Point<float> localCentre() const { return (marker.centre - marker.getPosition()).toFloat(); }

    /** The point on the track (or at a distance from the centre) at an angle, in marker coordinates. */
    juce::Point<float> atAngle (float angleDeg, float distance = 106.0f) const
    {
        // The default distance equals the marker's radius, so without a distance the point lies on
        // the track.
        return vx9ui::pointOnAngle (localCentre(), distance, angleDeg);
    }

    juce::Point<float> atTarget (float targetDb, float distance = 106.0f) const
    {
        // Converts dB to an angle with the same function the tests use for expected angles, so a
        // target and its angle always name the same point.
        return atAngle (vx9ui::targetAngleDeg (targetDb), distance);
    }

    /** The handle point of the target the marker shows. */
    juce::Point<float> handle() const { return atTarget (marker.targetViewDb); }

    // Reads the processor's stored state, not the marker's view, so a test can tell a value only
    // shown from one actually stored.
    double storedTarget() { return (double) host.stateProperty (vx9::keys::targetDb); }

    vx9test::WidgetHost host;
    juce::Component parent;
    // Declared after host so that host.processor exists when the marker binds to it, and destroyed
    // before it.
    TargetMarker marker { host.processor };
};
} // namespace

// After construction the marker's view, base, maximum and detached flag equal the processor's
// target view, and it carries the target tooltip and a pointing-hand cursor.
TEST (TargetMarker, MirrorsTheLearnedTargetView)
{
    MarkerRig rig;
    // Asserted so that the checks after it are not read against an unlearned view.
    ASSERT_TRUE (rig.marker.targetAvailable);
    EXPECT_FLOAT_EQ (rig.marker.targetViewDb, kDrumKickTarget);
    EXPECT_FLOAT_EQ (rig.marker.targetBaseDb, kDrumKickTarget);
    // Compared with the processor's view rather than a constant.
    EXPECT_FLOAT_EQ (rig.marker.targetMaxDb, rig.host.processor.targetView().maxDb);
    EXPECT_FALSE (rig.marker.targetDetached);
    EXPECT_EQ (rig.marker.getTooltip(), vx9tips::tooltip (vx9tips::target(), 0));
    EXPECT_EQ (rig.marker.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (TargetMarker, TakesClicksOnlyOnItsHandle)
{
    MarkerRig rig;
    const auto h = rig.handle().roundToInt();
    EXPECT_TRUE (rig.marker.hitTest (h.x, h.y));
    // The hit area reaches the offset (10, 10), about 14.1 px from the handle, but not (12, 12),
    // about 17.0 px away.
    EXPECT_TRUE (rig.marker.hitTest (h.x + 10, h.y + 10));
    EXPECT_FALSE (rig.marker.hitTest (h.x + 12, h.y + 12));
    const auto c = rig.localCentre().roundToInt();
    EXPECT_FALSE (rig.marker.hitTest (c.x, c.y)); // the LEARN button underneath takes it
}

TEST (TargetMarker, WithoutLearnedDataDoesNothing)
{
    MarkerRig rig (false);
    EXPECT_FALSE (rig.marker.targetAvailable);
    EXPECT_TRUE (rig.marker.getTooltip().isEmpty());
    // Even the point where the unlearned view would put the handle takes no clicks.
    const auto h = rig.atTarget (rig.marker.targetViewDb).roundToInt();
    EXPECT_FALSE (rig.marker.hitTest (h.x, h.y));

    vx9test::Pointer pointer (rig.marker);
    // A press opens no drag and no gesture, and the drag, release and double-click after it leave
    // the processor with no target and nothing to undo.
    pointer.press (rig.atTarget (0.0f));
    EXPECT_FALSE (rig.marker.dragging);
    EXPECT_EQ (rig.host.processor.gestureDepth, 0);
    pointer.dragTo (rig.atTarget (10.0f));
    pointer.release();
    pointer.doubleClick (rig.atTarget (0.0f));
    EXPECT_FALSE (rig.host.processor.targetView().available);
    EXPECT_FALSE (rig.host.processor.canUndo());
}

TEST (TargetMarker, TwoPixelsSendNothingThreeStartTheDrag)
{
    MarkerRig rig;
    auto& p = rig.host.processor;
    vx9test::Pointer pointer (rig.marker);
    const auto start = rig.handle();
    // Along the track towards deeper targets: 2 units move the target by 0.08 dB.
    const auto along = juce::Point<float> (1.0f, 0.0f)
                           .rotatedAboutOrigin (juce::degreesToRadians (vx9ui::targetAngleDeg (kDrumKickTarget)));

    pointer.press (start);
    // The gesture opens on the press itself, before any movement.
    EXPECT_EQ (p.gestureDepth, 1);
    pointer.dragTo (start + along * 2.0f);
    EXPECT_FALSE (rig.marker.dragMoved);
    // Releasing a drag that never left the dead zone closes the gesture with the stored target
    // unchanged and no undo step.
    pointer.release();
    EXPECT_EQ (p.gestureDepth, 0);
    EXPECT_DOUBLE_EQ (rig.storedTarget(), (double) kDrumKickTarget);
    EXPECT_FALSE (p.canUndo());

    pointer.press (start);
    pointer.dragTo (start + along * 3.0f);
    EXPECT_TRUE (rig.marker.dragMoved);
    // At 0.04 dB per unit, 3 units move 4.5 by 0.12 to 4.62, which lands on the 0.1 dB grid at
    // 4.6.
    EXPECT_FLOAT_EQ (rig.marker.lastSentDb, 4.6f);
    // Once moved, the drag follows the pointer also back inside the dead zone.
    pointer.dragTo (start + along * 1.0f);
    pointer.release();
    // One unit from the start gives about 4.54, which the grid sends as 4.5.
    EXPECT_FLOAT_EQ (rig.marker.lastSentDb, 4.5f);
    EXPECT_FLOAT_EQ (rig.marker.targetViewDb, 4.5f);
}

TEST (TargetMarker, DragSendsTheGridValueAndIsOneUndoStep)
{
    struct Case
    {
        const char* name;
        float angleDeg;
        float sentDb; // 0: the reachable maximum, at most 20
    } cases[] { { "6.34 dB sends 6.3", vx9ui::targetAngleDeg (6.34f), 6.3f },
                { "6.35 dB sends 6.4", vx9ui::targetAngleDeg (6.35f), 6.4f },
                { "below the 0 dB end gives 1", -160.0f, 1.0f },
                { "past the 20 dB end gives the maximum", 160.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MarkerRig rig;
        auto& p = rig.host.processor;
        // A zero in a case stands for the reachable maximum, capped at 20 dB.
        const float expected = c.sentDb > 0.0f ? c.sentDb : std::min (20.0f, rig.marker.targetMaxDb);
        // Recorded so that the undo below can be shown to restore the ratio as well as the target.
        const double ratioBefore = rig.host.param (IDs::ratio);

        vx9test::Pointer pointer (rig.marker);
        pointer.press (rig.handle());
        pointer.dragTo (rig.atAngle (c.angleDeg));
        // While the drag's gesture is open, undo refuses and leaves the drag in place.
        EXPECT_FALSE (p.undo()); // no undo while the gesture is open
        pointer.release();

        EXPECT_FLOAT_EQ (rig.marker.lastSentDb, expected);
        EXPECT_FLOAT_EQ (p.targetView().viewDb, expected);
        EXPECT_FLOAT_EQ (rig.marker.targetViewDb, expected);
        EXPECT_EQ (p.gestureDepth, 0);

        // The whole drag, however many pointer moves it took, undoes as one step, and nothing is
        // left before it.
        ASSERT_TRUE (p.undo());
        EXPECT_FALSE (p.canUndo());
        // refreshView is called before the marker's view is checked, as in the rig.
        rig.marker.refreshView();
        EXPECT_FLOAT_EQ (rig.marker.targetViewDb, kDrumKickTarget);
        EXPECT_FLOAT_EQ ((float) rig.host.param (IDs::ratio), (float) ratioBefore);
    }
}

TEST (TargetMarker, DetachedMarkerResendsAnUnchangedValue)
{
    struct Case
    {
        const char* name;
        bool detached;
        bool sends;
    } cases[] { { "attached: nothing to send", false, false }, { "detached: re-attaches", true, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MarkerRig rig;
        auto& p = rig.host.processor;
        const int applied = (int) rig.host.stateProperty (vx9::keys::appliedCharacter);
        // Whichever of OPTO and VCA is applied, the other is chosen, so the character parameter
        // always differs from the applied one.
        const int other = applied == vx9::kCharacterOpto ? vx9::kCharacterVca : vx9::kCharacterOpto;
        if (c.detached)
        {
            rig.host.set (IDs::character, (float) other);
            // The processor's view is refreshed before the marker's, so the marker reads the
            // detached state.
            p.refreshTargetView();
            rig.marker.refreshView();
            ASSERT_TRUE (rig.marker.targetDetached);
        }

        // Straight outwards: the pointer's angle, and so the target, stays as it was.
        vx9test::Pointer pointer (rig.marker);
        pointer.press (rig.handle());
        // Six px beyond the 106 px track at the same angle: past the dead zone, so the drag counts
        // as moved, yet the target stays as it was.
        pointer.dragTo (rig.atTarget (kDrumKickTarget, 112.0f));
        pointer.release();

        EXPECT_TRUE (rig.marker.dragMoved);
        EXPECT_FALSE (p.targetView().detached);
        EXPECT_FALSE (rig.marker.targetDetached);
        EXPECT_FLOAT_EQ (rig.marker.targetViewDb, kDrumKickTarget);
        // Detached, resending the unchanged target applies the selected character; attached, the
        // applied character stays.
        EXPECT_EQ ((int) rig.host.stateProperty (vx9::keys::appliedCharacter), c.sends ? other : applied);
        // Only the attached case is checked for an empty history, since there nothing was sent.
        if (! c.sends)
        {
            EXPECT_FALSE (p.canUndo());
        }
    }
}

TEST (TargetMarker, PopupClicksChangeNothing)
{
    struct Case
    {
        const char* name;
        int flags;
    } cases[] { { "right button", juce::ModifierKeys::rightButtonModifier },
                { "control key", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MarkerRig rig;
        auto& p = rig.host.processor;
        // Away from the learned target first, so that a double-click would show.
        p.setTarget (8.0f);
        rig.marker.refreshView();
        // Taken after setTarget, so the check below asks only whether the popup clicks added a
        // step.
        const bool couldUndo = p.canUndo();

        vx9test::Pointer pointer (rig.marker, juce::ModifierKeys (c.flags));
        pointer.press (rig.handle());
        // Neither flag combination opens a gesture, and the drag, release and double-click leave
        // target, history and gesture depth as they were.
        EXPECT_EQ (p.gestureDepth, 0);
        pointer.dragTo (rig.atTarget (12.0f));
        pointer.release();
        pointer.doubleClick (rig.handle());

        EXPECT_DOUBLE_EQ (rig.storedTarget(), 8.0);
        EXPECT_FLOAT_EQ (rig.marker.targetViewDb, 8.0f);
        EXPECT_EQ (p.canUndo(), couldUndo);
        EXPECT_EQ (p.gestureDepth, 0);
    }
}

TEST (TargetMarker, DoubleClickReturnsToTheLearnedTarget)
{
    MarkerRig rig;
    auto& p = rig.host.processor;
    vx9test::Pointer pointer (rig.marker);
    pointer.press (rig.handle());
    pointer.dragTo (rig.atTarget (9.0f));
    pointer.release();
    ASSERT_FLOAT_EQ (rig.marker.targetViewDb, 9.0f);

    // The handle is now at 9 dB; double-clicking it restores the learned 4.5 dB and stores it.
    pointer.doubleClick (rig.handle());
    EXPECT_FLOAT_EQ (rig.marker.targetViewDb, kDrumKickTarget);
    EXPECT_DOUBLE_EQ (rig.storedTarget(), (double) kDrumKickTarget);
    EXPECT_EQ (p.gestureDepth, 0);

    // The return is one undo step of its own.
    ASSERT_TRUE (p.undo());
    rig.marker.refreshView();
    // Undo brings back the dragged 9 dB, so the drag's own step is still below the return in the
    // history.
    EXPECT_FLOAT_EQ (rig.marker.targetViewDb, 9.0f);
}

TEST (TargetMarker, HoverFollowsThePointer)
{
    MarkerRig rig;
    vx9test::Pointer pointer (rig.marker);
    // Entering sets hovering, moving over the handle keeps it, and leaving clears it.
    pointer.enter (rig.handle());
    EXPECT_TRUE (rig.marker.hovering);
    pointer.move (rig.handle());
    EXPECT_TRUE (rig.marker.hovering);
    pointer.exit (rig.handle());
    EXPECT_FALSE (rig.marker.hovering);
}
