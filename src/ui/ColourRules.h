#pragma once

#include <juce_graphics/juce_graphics.h>

/** How the editor turns fractions into alpha bytes and lays its accent gradient. */
namespace vx9laf
{
/** The alpha byte of a fractional alpha f: 0 for f <= 0, 0xFF for f >= 1, otherwise f x 255
    rounded to the nearest integer (0.74 gives 0xBD, 0.5 gives 0x80). Pure. */
juce::uint8 alphaByte (float fraction);

/** The colour with its alpha replaced by alphaByte (fraction). Pure. */
juce::Colour withAlphaOf (juce::Colour colour, float fraction);

/** White and black with an alpha byte, as in white/0x85. Pure. */
juce::Colour whiteA (juce::uint8 alpha);
juce::Colour blackA (juce::uint8 alpha);

/** The alpha of secondary text and marks: 0.74, the byte 0xBD. Halved (0.37, 0x5E) for inactive items. */
inline constexpr float kDimAlpha = 0.74f;

/** An alpha byte a scaled by k: min (255, round (a x k)); a k below 0 counts as 0. Pure. */
juce::uint8 scaledAlphaByte (juce::uint8 alpha, float k);

/** The gradient with every stop colour's alpha scaled by k (scaledAlphaByte). Pure. */
juce::ColourGradient withScaledAlphas (juce::ColourGradient gradient, float k);

/** Positions of the accent gradient's stops: violet at 0, pink here, amber at 1. */
inline constexpr double kAccentPinkPosition = 0.55;

/** The linear accent gradient (violet, pink at 0.55, amber) from start to end. Pure. */
juce::ColourGradient accentGradient (juce::Point<float> start, juce::Point<float> end);

/** The accent gradient laid horizontally over r: across r grown by half a unit, from
    (r.x - 0.5, r.y - 0.5) to (r.right + 0.5, r.y - 0.5). Pure. */
juce::ColourGradient accentHorizontal (juce::Rectangle<float> r);

/** The accent gradient laid diagonally over r: from the bottom-left corner of r grown by half a
    unit (violet) to its top-right corner (amber). Pure. */
juce::ColourGradient accentDiagonal (juce::Rectangle<float> r);
} // namespace vx9laf
