/*
 * Converts TARGET values in dB to and from angles on a 280-degree knob track, and angles to and
 * from screen points. On top of these it builds the marker handle's hit test, colour and shapes,
 * the chip row's lighting, arrow-key choice and ring bounds, and the knob-face double-click test.
 * targetAngleDeg and targetAtAngle invert each other inside the track, and pointOnAngle and
 * pointerAngleDeg do the same for angle and point, both with y growing downwards. The marker
 * functions chain them: a dB value becomes an angle, and the angle becomes points at fixed offsets
 * from the track radius. The functions keep no state, so they can be called in any order.
 */
#include "ui/WidgetRules.h"

#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace vx9ui
{
namespace
{
constexpr float kTrackSweepDeg = 2.0f * kTargetHalfSweepDeg;
constexpr float kDegreesPerRadian = 57.295776f;

// The handle's stem, triangle and limit tick, in units from the track radius.
constexpr float kStemHalfLength = 9.0f;
constexpr float kTriangleTipOffset = 10.0f;
constexpr float kTriangleBaseOffset = 19.0f;
constexpr float kTriangleHalfBase = 6.5f;
constexpr float kTriangleHalfBaseHighlighted = 7.5f;
constexpr float kLimitTickHalfLength = 7.0f;

/** How far a highlighted handle channel keeps its distance from white. */
constexpr float kHighlightKeep = 0.7692308f;

/** A knob's face ends this far inside its track radius. */
constexpr int kKnobFaceInset = 2;
/** The chip rings lie this far inside the cell. */
constexpr float kChipRingInset = 0.5f;
} // namespace

float targetAngleDeg (float targetDb)
{
    // Linear in dB: 5 dB gives 5 / 20 x 280 - 140 = -70 degrees.
    return targetDb / kTargetMaxDb * kTrackSweepDeg - kTargetHalfSweepDeg;
}

juce::Point<float> pointOnAngle (juce::Point<float> centre, float distance, float angleDeg)
{
    const float a = juce::degreesToRadians (angleDeg);
    return { centre.x + distance * std::sin (a), centre.y - distance * std::cos (a) };
}

float pointerAngleDeg (juce::Point<float> centre, juce::Point<float> position)
{
    // x comes first and y is negated, so straight up reads 0 and the right reads +90, matching
    // pointOnAngle; a point 10 to the right of the centre gives atan2 (10, 0) = 90.
    return std::atan2 (position.x - centre.x, -(position.y - centre.y)) * kDegreesPerRadian;
}

float targetAtAngle (float angleDeg)
{
    if (angleDeg < -kTargetHalfSweepDeg)
        return 0.0f;
    // Angles past +140 clamp to 20 dB, but angles below -140 give 0 instead of clamping. -70 gives
    // (70 / 280) x 20 = 5 dB, which inverts targetAngleDeg.
    return (std::min (angleDeg, kTargetHalfSweepDeg) + kTargetHalfSweepDeg) / kTrackSweepDeg * kTargetMaxDb;
}

float markerTargetDb (float targetDb, float maxTargetDb)
{
    // std::round takes halves away from zero.
    float q = std::round (std::min (targetDb, kTargetMaxDb) / kTargetStepDb) * kTargetStepDb;
    if (targetDb < kTargetMinDb)
        q = kTargetMinDb;
    // The maxTargetDb cap comes last, so it wins over the 1 dB floor: 7.26 dB rounds to 7.3, 0.4
    // dB becomes 1, and 25 dB with a maximum of 12 becomes 12.
    return std::min (std::min (q, kTargetMaxDb), maxTargetDb);
}

bool leftMarkerDeadZone (int roundedDistance)
{
    return roundedDistance > kMarkerDeadZonePx;
}

bool isPopupClick (const juce::ModifierKeys& mods)
{
    return mods.isRightButtonDown() || mods.isCtrlDown();
}

bool onMarkerHandle (juce::Point<float> centre, float radius, float viewDb, juce::Point<float> point)
{
    if (radius <= 0.0f)
        return false;
    return point.getDistanceFrom (pointOnAngle (centre, radius, targetAngleDeg (viewDb))) <= kMarkerGrabRadius;
}

juce::Colour markerHandleColour (bool highlighted)
{
    if (! highlighted)
        return vx9laf::amber;
    auto lighten = [] (juce::uint8 c) {
        // A channel of 0 becomes 255 - 255 x 0.7692308, rounded to 59; 255 stays 255; alpha is
        // kept unchanged.
        return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) c) * kHighlightKeep);
    };
    const auto a = vx9laf::amber;
    return juce::Colour (lighten (a.getRed()), lighten (a.getGreen()), lighten (a.getBlue()), a.getAlpha());
}

MarkerGeometry markerGeometry (juce::Point<float> centre, float radius, float viewDb, float maxDb, bool highlighted)
{
    MarkerGeometry m;
    const float angle = targetAngleDeg (viewDb);
    m.stem = { pointOnAngle (centre, radius - kStemHalfLength, angle),
               pointOnAngle (centre, radius + kStemHalfLength, angle) };

    // The base corners lie across the radius: (cos a, sin a) is perpendicular to (sin a, -cos a).
    const float a = juce::degreesToRadians (angle);
    const float w = highlighted ? kTriangleHalfBaseHighlighted : kTriangleHalfBase;
    // At angle 0 (straight up), across is (w, 0), so the base runs horizontally. The tip at r + 10
    // lies nearer the centre than the base at r + 19, so the triangle points at the track.
    const juce::Point<float> across { w * std::cos (a), w * std::sin (a) };
    const auto baseCentre = pointOnAngle (centre, radius + kTriangleBaseOffset, angle);
    m.triangle = { pointOnAngle (centre, radius + kTriangleTipOffset, angle), baseCentre - across,
                   baseCentre + across };

    m.hasLimitTick = maxDb < kLimitTickBelowDb;
    if (m.hasLimitTick)
    {
        const float limit = targetAngleDeg (maxDb);
        m.limitTick = { pointOnAngle (centre, radius - kLimitTickHalfLength, limit),
                        pointOnAngle (centre, radius + kLimitTickHalfLength, limit) };
    }
    return m;
}

ChipLighting chipLighting (int selectedIndex, int autoPick, int cellCount)
{
    if (selectedIndex == 0 && autoPick >= 1 && autoPick < cellCount)
        return { autoPick, true };
    return { selectedIndex, false };
}

int chipForKey (int selectedIndex, int count, int step)
{
    if (count < 1)
        return -1;
    const int from = std::max (selectedIndex, 0);
    // count is added before subtracting so that the left operand of % stays non-negative. With
    // count 4, a selection of 0 stepping back gives 3, and 3 stepping on gives 0. Any step not
    // above zero moves back.
    return step > 0 ? (from + 1) % count : (count + from - 1) % count;
}

juce::Rectangle<float> chipRingBounds (juce::Rectangle<int> cell)
{
    const auto r = cell.toFloat();
    return { r.getX() + kChipRingInset, r.getY() + kChipRingInset,
             std::max (0.0f, r.getWidth() - 2.0f * kChipRingInset),
             std::max (0.0f, r.getHeight() - 2.0f * kChipRingInset) };
}

juce::Rectangle<int> unionOfCells (const std::vector<juce::Rectangle<int>>& cells)
{
    juce::Rectangle<int> bounds;
    for (const auto& c : cells)
        if (c.getWidth() > 0 && c.getHeight() > 0)
            bounds = bounds.isEmpty() ? c : bounds.getUnion (c);
    return bounds;
}

bool onKnobFace (juce::Point<float> position, int width, int height, int radius)
{
    // Integer halves: a 101-wide knob centres at 50, not 50.5.
    const juce::Point<float> centre { (float) (width / 2), (float) (height / 2) };
    return position.getDistanceFrom (centre) < (float) (radius - kKnobFaceInset);
}
} // namespace vx9ui
