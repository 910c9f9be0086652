// The open part of the meter face: how wide a line may be at each height, against closed-form
// values and against the distances to the ring, the face's edge and the marks worked out here.

#include "ui/MeterOpening.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A face of radius 100 about the origin with a ring of radius 80, 8 wide, sweeping from -140 to
    +140 degrees over the top; one mark right of the middle at y 40..48; nothing above y = -60. */
vx9ui::MeterOpening opening()
{
    vx9ui::MeterOpening o;
    o.centre = { 0.0f, 0.0f };
    o.faceRadius = 100.0f;
    o.ringRadius = 80.0f;
    o.ringHalfWidth = 4.0f;
    o.ringEndDegrees = 140.0f;
    o.marks = { { 30.0f, 40.0f, 10.0f, 8.0f } };
    o.top = -60.0f;
    return o;
}

constexpr float kClearance = vx9ui::MeterOpening::kClearance;

/** Distance from the ring's centre line: radial where the ring sweeps, else to its nearer end. */
float distanceFromRing (juce::Point<float> p)
{
    const float angle = std::atan2 (p.x, -p.y); // clockwise from straight up
    const float end = juce::degreesToRadians (140.0f);
    if (std::abs (angle) <= end)
        return std::abs (p.getDistanceFromOrigin() - 80.0f);
    return p.getDistanceFrom (
        juce::Point<float> (0.0f, 0.0f).getPointOnCircumference (80.0f, angle > 0.0f ? end : -end));
}

/** The least room the line [-h, h] x [top, bottom] keeps from what bounds the opening: the face's
    edge, the ring and the mark's sides; negative when it reaches into one of them. */
float leastRoom (float h, float top, float bottom)
{
    float least = 1.0e9f;
    constexpr float kStep = 0.05f;
    for (float t = 0.0f; t <= 1.0f; t += kStep / std::max (2.0f * h, bottom - top))
        for (const auto p :
             { juce::Point<float> (-h + 2.0f * h * t, top), juce::Point<float> (-h + 2.0f * h * t, bottom),
               juce::Point<float> (-h, top + (bottom - top) * t), juce::Point<float> (h, top + (bottom - top) * t) })
        {
            least = std::min (least, 100.0f - p.getDistanceFromOrigin());
            least = std::min (least, distanceFromRing (p) - 4.0f);
        }
    if (bottom >= 40.0f && top <= 48.0f)
        least = std::min (least, 30.0f - h);
    return least;
}
} // namespace

TEST (EditorMeterOpening, RoomAtHeightsWorkedOutByHand)
{
    const auto o = opening();
    struct Case
    {
        const char* name;
        float top, bottom, halfWidth;
    } cases[] {
        { "above the top", -70.0f, -60.0f, 0.0f },
        { "inside the ring, above the centre: its inner edge at the line's top", -10.0f, 0.0f,
          std::sqrt (74.0f * 74.0f - 10.0f * 10.0f) },
        { "below the ring's ends: the face's edge at the line's bottom", 90.0f, 95.0f,
          std::sqrt (98.0f * 98.0f - 95.0f * 95.0f) },
        { "beside the mark: its side", 41.0f, 45.0f, 30.0f - kClearance },
        { "reaching below the face", 95.0f, 99.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (o.halfWidth (c.top, c.bottom), c.halfWidth, 1.0e-3f);
    }
}

TEST (EditorMeterOpening, EveryLineKeepsTheClearanceAndNoWiderOneWould)
{
    // Lines 10 units high at every height from the top to the face's bottom: each keeps the
    // clearance (to within the quarter-unit steps it is looked at in), and one 0.5 wider would not.
    const auto o = opening();
    constexpr float kHeight = 10.0f, kSlack = 0.1f;
    int open = 0;
    for (float top = -58.0f; top + kHeight < 100.0f; top += 1.0f)
    {
        SCOPED_TRACE (top);
        const float h = o.halfWidth (top, top + kHeight);
        if (h <= 0.0f)
            continue;
        ++open;
        EXPECT_GE (leastRoom (h, top, top + kHeight), kClearance - kSlack);
        EXPECT_LT (leastRoom (h + 0.5f, top, top + kHeight), kClearance);
    }
    EXPECT_GT (open, 100) << "lines fit at most heights";
}
