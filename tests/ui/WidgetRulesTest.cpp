// The numbers the editor's widgets draw and decide, checked against the TARGET track (0 dB at
// -140 degrees, 20 dB at +140), the 0.1 dB grid of a dragged target, the chips' lighting and
// keys, and a knob's face.

#include "ui/Palette.h"
#include "ui/WidgetRules.h"

#include <gtest/gtest.h>

namespace
{
// Positions from the geometry helpers are compared to within a thousandth of a component unit.
constexpr float kTolUnits = 1e-3f;
constexpr float kTolDeg = 1e-3f;
// The track's centre and radius shared by the point, hit-area and geometry tests below; every
// expected coordinate is an offset from these.
const juce::Point<float> kMeterCentre { 480.0f, 206.0f };
constexpr float kMarkerRadius = 106.0f;
} // namespace

// The track spans 280 degrees over 20 dB, so each dB turns 14 degrees: 1 dB gives -140 + 14 = -126
// and 10 dB gives exactly 0.
TEST (WidgetRules, TargetAngles)
{
    struct Case
    {
        const char* name;
        float targetDb, angleDeg;
    } cases[] { { "0 dB end", 0.0f, -140.0f },
                { "1 dB", 1.0f, -126.0f },
                { "straight up", 10.0f, 0.0f },
                { "20 dB end", 20.0f, 140.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (vx9ui::targetAngleDeg (c.targetDb), c.angleDeg, kTolDeg);
        // Each case also runs the mapping backwards, with a much tighter tolerance in dB than in
        // degrees.
        EXPECT_NEAR (vx9ui::targetAtAngle (c.angleDeg), c.targetDb, 1e-5f);
    }
}

// Angles past either end clamp to that end's own value rather than to the nearer end across the
// gap at the bottom, so -179 gives 0 dB and 179 gives 20 dB.
TEST (WidgetRules, TrackEnds)
{
    struct Case
    {
        const char* name;
        float angleDeg, targetDb;
    } cases[] { { "below the 0 dB end", -141.0f, 0.0f },
                { "near the bottom, left", -179.0f, 0.0f },
                { "past the 20 dB end", 150.0f, 20.0f },
                { "near the bottom, right", 179.0f, 20.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Exact equality holds because clamped results are the end values themselves, not the
        // result of arithmetic.
        EXPECT_EQ (vx9ui::targetAtAngle (c.angleDeg), c.targetDb);
    }
}

// Angles run clockwise from straight up, and y grows downwards, so 90 degrees lands 106 units
// right of the centre and 180 degrees lands 106 units below it.
TEST (WidgetRules, PointsAndPointerAngles)
{
    struct Case
    {
        const char* name;
        float angleDeg;
        juce::Point<float> point;
    } cases[] { { "straight up", 0.0f, { 480.0f, 100.0f } },
                { "right", 90.0f, { 586.0f, 206.0f } },
                { "left", -90.0f, { 374.0f, 206.0f } },
                { "down", 180.0f, { 480.0f, 312.0f } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto p = vx9ui::pointOnAngle (kMeterCentre, kMarkerRadius, c.angleDeg);
        EXPECT_NEAR (p.x, c.point.x, kTolUnits);
        EXPECT_NEAR (p.y, c.point.y, kTolUnits);
        // Only magnitudes are compared because straight down may be reported as either +180 or
        // -180 degrees.
        EXPECT_NEAR (std::abs (vx9ui::pointerAngleDeg (kMeterCentre, c.point)), std::abs (c.angleDeg), kTolDeg);
    }
}

// A dragged target is rounded to 0.1 dB, held at 1 dB or more, and held at or below the reachable
// maximum, which is itself no more than 20.
TEST (WidgetRules, DraggedTargetFollowsTheGrid)
{
    struct Case
    {
        const char* name;
        float trackDb, maxDb, sentDb;
    } cases[] {
        { "6.34 sends 6.3", 6.34f, 20.0f, 6.3f },    { "6.35 sends 6.4 (halves away from zero)", 6.35f, 20.0f, 6.4f },
        { "below 1 sends 1", 0.96f, 20.0f, 1.0f },   { "the 0 dB end sends 1", 0.0f, 20.0f, 1.0f },
        { "past 20 sends 20", 25.0f, 20.0f, 20.0f }, { "the reachable maximum", 15.0f, 12.3f, 12.3f },
        { "below the maximum", 12.0f, 12.3f, 12.0f }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Float equality within a few ulps is used because 6.3, 6.4 and 12.3 are not exact in
        // binary.
        EXPECT_FLOAT_EQ (vx9ui::markerTargetDb (c.trackDb, c.maxDb), c.sentDb);
    }
}

TEST (WidgetRules, DeadZoneAndPopupClicks)
{
    // Only these three values are pinned: 0 and 2 are outside the dead zone and 3 is inside it.
    EXPECT_FALSE (vx9ui::leftMarkerDeadZone (0));
    EXPECT_FALSE (vx9ui::leftMarkerDeadZone (2));
    EXPECT_TRUE (vx9ui::leftMarkerDeadZone (3));

    // A popup opens on the right button or on control with the left button; shift alone leaves a
    // left click as a plain click.
    struct Case
    {
        const char* name;
        int flags;
        bool popup;
    } cases[] {
        { "left button", juce::ModifierKeys::leftButtonModifier, false },
        { "right button", juce::ModifierKeys::rightButtonModifier, true },
        { "control and left button", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier, true },
        { "shift and left button", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier, false }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (vx9ui::isPopupClick (juce::ModifierKeys (c.flags)), c.popup);
    }
}

// At 4.5 dB the handle sits at -140 + 4.5 x 14 = -77 degrees; the hit area reaches 15 units to its
// right but not 15.5 units below it.
TEST (WidgetRules, MarkerHandleHitArea)
{
    const auto handle = vx9ui::pointOnAngle (kMeterCentre, kMarkerRadius, vx9ui::targetAngleDeg (4.5f));
    EXPECT_TRUE (vx9ui::onMarkerHandle (kMeterCentre, kMarkerRadius, 4.5f, handle));
    EXPECT_TRUE (vx9ui::onMarkerHandle (kMeterCentre, kMarkerRadius, 4.5f, handle + juce::Point<float> (15.0f, 0.0f)));
    EXPECT_FALSE (vx9ui::onMarkerHandle (kMeterCentre, kMarkerRadius, 4.5f, handle + juce::Point<float> (0.0f, 15.5f)));
    EXPECT_FALSE (vx9ui::onMarkerHandle (kMeterCentre, kMarkerRadius, 4.5f, kMeterCentre));
    // A zero radius puts the handle on the centre itself, and that point still must not count as a
    // hit.
    EXPECT_FALSE (vx9ui::onMarkerHandle (kMeterCentre, 0.0f, 4.5f, kMeterCentre));
}

// At 10 dB the marker points straight up, so every point shares the centre's x apart from the
// triangle's base corners. The stem runs from radius 97 to 115, the tip is at 116 and the base is
// at 125.
TEST (WidgetRules, MarkerGeometryStraightUp)
{
    struct Case
    {
        const char* name;
        bool highlighted;
        float halfBase;
    } cases[] { { "plain", false, 6.5f }, { "highlighted", true, 7.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A reachable maximum of 20 is the track's end, so no limit tick is drawn.
        const auto m = vx9ui::markerGeometry (kMeterCentre, kMarkerRadius, 10.0f, 20.0f, c.highlighted);
        const float cx = kMeterCentre.x, cy = kMeterCentre.y;
        EXPECT_NEAR (m.stem.getStartX(), cx, kTolUnits);
        EXPECT_NEAR (m.stem.getStartY(), cy - 97.0f, kTolUnits);
        EXPECT_NEAR (m.stem.getEndY(), cy - 115.0f, kTolUnits);
        EXPECT_NEAR (m.triangle[0].x, cx, kTolUnits);
        EXPECT_NEAR (m.triangle[0].y, cy - 116.0f, kTolUnits);
        EXPECT_NEAR (m.triangle[1].x, cx - c.halfBase, kTolUnits);
        EXPECT_NEAR (m.triangle[2].x, cx + c.halfBase, kTolUnits);
        EXPECT_NEAR (m.triangle[1].y, cy - 125.0f, kTolUnits);
        EXPECT_NEAR (m.triangle[2].y, cy - 125.0f, kTolUnits);
        EXPECT_FALSE (m.hasLimitTick);
    }
}

TEST (WidgetRules, LimitTickBelowTheTop)
{
    // A maximum just short of 20 still draws no tick; the tick appears for a maximum clearly below
    // the top, as with 15.
    EXPECT_FALSE (vx9ui::markerGeometry (kMeterCentre, kMarkerRadius, 5.0f, 19.95f, false).hasLimitTick);
    const auto m = vx9ui::markerGeometry (kMeterCentre, kMarkerRadius, 5.0f, 15.0f, false);
    ASSERT_TRUE (m.hasLimitTick);
    // 15 dB lies at 70 degrees.
    const auto inner = vx9ui::pointOnAngle (kMeterCentre, 99.0f, 70.0f);
    const auto outer = vx9ui::pointOnAngle (kMeterCentre, 113.0f, 70.0f);
    // The tick is a radial segment from radius 99 to 113 at the maximum's angle, checked end by
    // end.
    EXPECT_NEAR (m.limitTick.getStart().getDistanceFrom (inner), 0.0f, kTolUnits);
    EXPECT_NEAR (m.limitTick.getEnd().getDistanceFrom (outer), 0.0f, kTolUnits);
}

TEST (WidgetRules, HandleColour)
{
    // The plain handle is the palette's amber exactly; the colours are compared as packed ARGB, so
    // alpha must match as well.
    EXPECT_EQ (vx9ui::markerHandleColour (false).getARGB(), vx9laf::amber.getARGB());
    // 0xFFA53D lightened: 255 - (255 - c) x 0.7692308 per channel.
    EXPECT_EQ (vx9ui::markerHandleColour (true).getARGB(), juce::Colour (255, 186, 106).getARGB());
}

// A pick lights in place of AUTO only while AUTO (cell 0) is selected and the pick is a real cell
// other than AUTO. In every other case the selection stays lit and there is no ring.
TEST (WidgetRules, ChipLighting)
{
    struct Case
    {
        const char* name;
        int selected, autoPick, cells, lit;
        bool ring;
    } cases[] { { "plain choice", 2, -1, 4, 2, false },          { "AUTO without a pick", 0, -1, 4, 0, false },
                { "AUTO with FET picked", 0, 2, 4, 2, true },    { "AUTO with VCA picked", 0, 3, 4, 3, true },
                { "pick outside the cells", 0, 4, 4, 0, false }, { "pick of AUTO itself", 0, 0, 4, 0, false },
                { "pick ignored off AUTO", 1, 3, 4, 1, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto l = vx9ui::chipLighting (c.selected, c.autoPick, c.cells);
        EXPECT_EQ (l.lit, c.lit);
        EXPECT_EQ (l.autoRing, c.ring);
    }
}

// Steps wrap around the count. A selection of -1 moves as if from chip 0, so next gives 1 and
// previous gives 3. With no chips the result is -1.
TEST (WidgetRules, ChipForKey)
{
    struct Case
    {
        const char* name;
        int selected, count, step, chosen;
    } cases[] { { "next", 1, 4, 1, 2 },
                { "last wraps to first", 3, 4, 1, 0 },
                { "previous", 2, 4, -1, 1 },
                { "first wraps to last", 0, 4, -1, 3 },
                { "none selected, next", -1, 4, 1, 1 },
                { "none selected, previous", -1, 4, -1, 3 },
                { "single chip", 0, 1, 1, 0 },
                { "no chips", 0, 0, 1, -1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (vx9ui::chipForKey (c.selected, c.count, c.step), c.chosen);
    }
}

TEST (WidgetRules, ChipRingsAndCells)
{
    // The ring is inset half a unit on every side, so a 51 x 22 cell gives a 50 x 21 ring at +0.5.
    // Sizes too small to inset collapse to zero rather than going negative.
    EXPECT_EQ (vx9ui::chipRingBounds ({ 372, 382, 51, 22 }), juce::Rectangle<float> (372.5f, 382.5f, 50.0f, 21.0f));
    EXPECT_EQ (vx9ui::chipRingBounds ({ 10, 10, 0, 1 }), juce::Rectangle<float> (10.5f, 10.5f, 0.0f, 0.0f));

    struct Case
    {
        const char* name;
        std::vector<juce::Rectangle<int>> cells;
        // The union is the bounding box of the non-empty cells. A cell with zero width or height
        // is skipped, even at the origin, and no cells give an empty rectangle.
        juce::Rectangle<int> bounds;
    } cases[] {
        { "character row",
          { { 372, 382, 51, 22 }, { 427, 382, 51, 22 }, { 482, 382, 51, 22 }, { 537, 382, 51, 22 } },
          { 372, 382, 216, 22 } },
        { "drive types 2 x 2",
          { { 758, 132, 80, 26 }, { 844, 132, 80, 26 }, { 758, 164, 80, 26 }, { 844, 164, 80, 26 } },
          { 758, 132, 166, 58 } },
        { "an empty cell does not widen",
          { { 10, 10, 20, 20 }, { 0, 0, 0, 50 }, { 100, 100, 5, 0 } },
          { 10, 10, 20, 20 } },
        { "no cells", {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (vx9ui::unionOfCells (c.cells), c.bounds);
    }
}

TEST (WidgetRules, KnobFace)
{
    // A knob of radius 24 in its 68 x 68 square: the face ends 22 units from the centre (34, 34).
    struct Case
    {
        const char* name;
        juce::Point<float> at;
        int radius;
        bool face;
    } cases[] { { "centre", { 34.0f, 34.0f }, 24, true },
                { "just inside", { 34.0f + 21.9f, 34.0f }, 24, true },
                { "on the face's edge", { 34.0f + 22.0f, 34.0f }, 24, false },
                { "on the rim", { 34.0f, 34.0f - 26.0f }, 24, false },
                { "no radius property", { 34.0f, 34.0f }, 0, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The face test is strict, so a point exactly radius - 2 = 22 units out is off the face. A
        // radius of 0 never counts as on the face.
        EXPECT_EQ (vx9ui::onKnobFace (c.at, 68, 68, c.radius), c.face);
    }
    // Odd sizes take the integer half.
    EXPECT_TRUE (vx9ui::onKnobFace ({ 34.0f + 21.9f, 34.0f }, 69, 69, 24));
}
