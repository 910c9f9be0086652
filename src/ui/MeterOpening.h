#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vx9ui
{
/** The open part of the meter face, where the source caption and Learn's hints are drawn: inside
    the face's edge, clear of the gain-reduction ring (its track, and the round ends of the arcs
    drawn on it), beside the scale's numbers (a line may stand right under them, as the design's
    first hint line does) and below the LEARN button. Design units; angles in
    degrees clockwise from straight up. */
struct MeterOpening
{
    /** Every edge of the opening is kept this far from what bounds it. */
    static constexpr float kClearance = 2.0f;

    juce::Point<float> centre;
    float faceRadius = 0.0f;                   ///< where the face's edge begins
    float ringRadius = 0.0f;                   ///< the ring's centre line
    float ringHalfWidth = 0.0f;                ///< half the ring's width
    float ringEndDegrees = 0.0f;               ///< the ring sweeps from -ringEndDegrees to +ringEndDegrees over the top
    std::vector<juce::Rectangle<float>> marks; ///< the ink of the scale's numbers
    float top = 0.0f;                          ///< nothing stands above this y (the LEARN button's bottom)

    /** How far to either side of the centre a horizontal line may reach while its ink spans
        top..bottom: the least room at any height between them, 0 where none is left. Pure. */
    float halfWidth (float inkTop, float inkBottom) const;
};
} // namespace vx9ui
