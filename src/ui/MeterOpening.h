#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vx9ui
{
/** The open part of the meter face, where the source caption and Learn's hints are drawn: inside
    the face's edge, clear of the gain-reduction ring (its track, and the round ends of the arcs
    drawn on it), beside the scale's numbers (a line may stand right under them, as the design's
    first hint line does) and below the LEARN button. Design units; angles in degrees clockwise
    from straight up. */
struct MeterOpening
{
    /** Every edge of the opening is kept this far from what bounds it. */
    static constexpr float kClearance = 2.0f;

    juce::Point<float> centre;
    /** Where the face's edge begins. */
    float faceRadius = 0.0f;
    /** The ring's centre line and half its width. */
    float ringRadius = 0.0f, ringHalfWidth = 0.0f;
    /** The ring sweeps from -ringEndDegrees to +ringEndDegrees over the top. */
    float ringEndDegrees = 0.0f;
    /** The ink of the scale's numbers. */
    std::vector<juce::Rectangle<float>> marks;
    /** Nothing stands above this y (the LEARN button's bottom). */
    float top = 0.0f;

    /** How far to either side of the centre a horizontal line may reach while its ink spans
        top..bottom: the least room at any height between them, 0 where none is left. Pure. */
    float halfWidth (float inkTop, float inkBottom) const;
};
} // namespace vx9ui
