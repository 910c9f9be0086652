/*
 * Turns fractional alphas into bytes, rescales the alphas of colours and gradient stops, and lays
 * the violet, pink and amber accent gradient across a rectangle, either horizontally or corner to
 * corner.
 */
#include "ui/ColourRules.h"

#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace vx9laf
{
namespace
{
/** The accent gradient covers its rectangle grown by this much on every side. */
constexpr float kAccentOverhang = 0.5f;
constexpr float kFullAlpha = 255.0f;
} // namespace

juce::uint8 alphaByte (float fraction)
{
    // The negated test also sends NaN to 0, since any comparison with NaN is false.
    if (! (fraction > 0.0f))
        return 0;
    if (fraction >= 1.0f)
        return 0xFF;
    return (juce::uint8) std::lround (fraction * kFullAlpha);
}

juce::Colour withAlphaOf (juce::Colour colour, float fraction)
{
    return colour.withAlpha (alphaByte (fraction));
}

juce::Colour whiteA (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

juce::Colour blackA (juce::uint8 alpha)
{
    return juce::Colours::black.withAlpha (alpha);
}

juce::uint8 scaledAlphaByte (juce::uint8 alpha, float k)
{
    const auto scaled = (float) alpha * k;
    // NaN and negative products give 0; products over 255 are capped before rounding, so 0xA0 with
    // k = 2 (320) gives 0xFF.
    if (! (scaled > 0.0f))
        return 0;
    return (juce::uint8) std::lround (std::min (scaled, kFullAlpha));
}

juce::ColourGradient withScaledAlphas (juce::ColourGradient gradient, float k)
{
    for (int i = 0; i < gradient.getNumColours(); ++i)
    {
        const auto c = gradient.getColour (i);
        gradient.setColour (i, c.withAlpha (scaledAlphaByte (c.getAlpha(), k)));
    }
    return gradient;
}

juce::ColourGradient accentGradient (juce::Point<float> start, juce::Point<float> end)
{
    juce::ColourGradient gradient (violet, start, amber, end, false);
    gradient.addColour (kAccentPinkPosition, pink);
    return gradient;
}

juce::ColourGradient accentHorizontal (juce::Rectangle<float> r)
{
    // Both end points lie half a unit beyond r's edges and share one y, so the colour changes only
    // along x.
    const auto grown = r.expanded (kAccentOverhang);
    return accentGradient (grown.getTopLeft(), grown.getTopRight());
}

juce::ColourGradient accentDiagonal (juce::Rectangle<float> r)
{
    const auto grown = r.expanded (kAccentOverhang);
    return accentGradient (grown.getBottomLeft(), grown.getTopRight());
}
} // namespace vx9laf
