#pragma once

#include "ui/TextFit.h"

#include <juce_graphics/juce_graphics.h>

/** Drawing functions of the editor's own painting, used by the editor's sources only (its cached
    backdrop and its hints); the look and feel does not use them. Like the vx9laf functions, each
    leaves the graphics state as it found it. Message thread. */

/** Stops of the glow's radial gradient: at 0, at i / 24 for i = 1..23, and at 1. */
inline constexpr int kGlowIntensityStops = 24;

/** The intensity of a disc of radius r (units) blurred by a Gaussian of standard deviation 70, at
    the distance t from its centre: the Gaussian summed over a 6-unit grid of points covering the
    disc, at most 1. About 1 well inside a large disc, about 0.5 on its edge. Pure. */
float glowIntensity (float radius, float distance);

/** The outer radius of a glow: the disc's radius plus three standard deviations (210). Pure. */
float glowOuterRadius (float radius);

/** A soft round glow about centre: a disc of the radius blurred as glowIntensity says, in the
    colour at alpha (a fraction) times the intensity, as a radial gradient out to glowOuterRadius.
    Costly (the intensity sums): for cached images only. */
void paintGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float alpha);

/** Where a hint too wide for one line is split: the blank nearest its middle (character n / 2 of
    n), the left one when two are equally near, passing over a blank that a dash or the source's
    angle mark follows (no line starts with one); -1 when there is no such blank. Pure. */
int hintSplitPosition (const juce::String& text);

/** The font of the hints and the source caption at their own size: bold 11 pt, 0.5 units of extra
    spacing. */
juce::Font hintFont();

/** A hint as vx9ui::layoutHint laid it out (with hintFont). */
void drawHint (juce::Graphics& g, const vx9ui::HintLayout& layout, juce::Colour colour);

/** A hint in a rectangle: laid out by vx9ui::layoutHint with hintFont, centred on the rectangle's
    middle, lines as wide as the rectangle and inside its height, from the baseline on. */
void drawHint (juce::Graphics& g, juce::Rectangle<int> rect, int baselineY, int lineStep, const juce::String& text,
               juce::Colour colour);
