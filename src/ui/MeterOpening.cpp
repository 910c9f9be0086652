#include "ui/MeterOpening.h"

#include <algorithm>
#include <cmath>

namespace vx9ui
{
namespace
{
/** Heights between a line's top and bottom are looked at this far apart (units). */
constexpr float kHeightStep = 0.25f;
} // namespace

float MeterOpening::halfWidth (float inkTop, float inkBottom) const
{
    if (inkTop < top + kClearance || inkBottom < inkTop)
        return 0.0f;

    const float face = faceRadius - kClearance;
    const float keep = ringHalfWidth + kClearance; // from the ring's centre line
    const float inner = ringRadius - keep, outer = ringRadius + keep;
    const float end = juce::degreesToRadians (ringEndDegrees);
    // The right end of the ring's centre line, from the centre; the left one mirrors it.
    const float endX = ringRadius * std::sin (end), endY = -ringRadius * std::cos (end);
    // Below the centre the ring covers what lies beyond the line from the centre through its end.
    const float openSlope = std::tan (juce::MathConstants<float>::pi - end);

    auto roomAt = [&] (float y) {
        const float dy = y - centre.y;
        if (std::abs (dy) >= face)
            return 0.0f;
        float room = std::sqrt (face * face - dy * dy);
        // The round end of an arc drawn up to the ring's end.
        if (const float off = dy - endY; std::abs (off) < keep)
            room = std::min (room, endX - std::sqrt (keep * keep - off * off));
        // The ring's band, where the ring sweeps.
        if (std::abs (dy) < outer)
        {
            const float bandStart = std::sqrt (std::max (0.0f, inner * inner - dy * dy));
            const float bandEnd = std::sqrt (outer * outer - dy * dy);
            const float swept = std::max (bandStart, dy > 0.0f ? dy * openSlope : 0.0f);
            if (swept < bandEnd)
                room = std::min (room, swept);
        }
        return room;
    };

    float room = roomAt (inkBottom);
    for (float y = inkTop; y < inkBottom; y += kHeightStep)
        room = std::min (room, roomAt (y));

    // The scale's numbers beside the line.
    for (const auto& mark : marks)
    {
        if (mark.getBottom() < inkTop || mark.getY() > inkBottom)
            continue;
        const float gap = mark.getX() > centre.x       ? mark.getX() - centre.x
                          : mark.getRight() < centre.x ? centre.x - mark.getRight()
                                                       : 0.0f;
        room = std::min (room, gap - kClearance);
    }
    return std::max (0.0f, room);
}
} // namespace vx9ui
