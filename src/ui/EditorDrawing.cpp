/*
 * Paints the editor's soft glows and its hints. glowIntensity samples a disc on a fixed grid and
 * adds up a Gaussian, split into its x and y factors, at each point inside the disc. paintGlow
 * turns those intensities into the stops of a radial gradient. The hint functions take a split
 * from vx9ui::hintBreakChoices or a layout from vx9ui::layoutHint, and draw each line centred on
 * its baseline in hintFont.
 */
#include "ui/EditorDrawing.h"

#include "plugin/VX9Fonts.h"
#include "ui/ColourRules.h"
#include "ui/Drawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
/** The blur: a Gaussian of standard deviation 70 units, reaching 3 deviations beyond the disc. */
constexpr double kGlowSigma = 70.0;
// At 3 deviations the Gaussian has fallen to exp(-4.5), about 0.011 of its peak.
constexpr double kGlowReachSigmas = 3.0;
/** The disc is sampled on a grid of 6 x 6-unit cells. */
constexpr double kGlowGridStep = 6.0;
/** Each sample stands for one cell: cell area / (2 pi sigma^2) = 36 / (2 pi 70^2). */
const double kGlowCellWeight = kGlowGridStep * kGlowGridStep
                               / (2.0 * juce::MathConstants<double>::pi * kGlowSigma * kGlowSigma);

constexpr float kHintPt = 11.0f;
// The kerning factor is a fraction of the font's height, so at 11 pt this adds 0.5 units.
constexpr float kHintKerning = 0.5f / kHintPt;
} // namespace

float glowOuterRadius (float radius)
{
    return radius + (float) (kGlowReachSigmas * kGlowSigma);
}

float glowIntensity (float radius, float distance)
{
    // A radius of 0 still counts the one point at the centre, giving kGlowCellWeight * exp(-t^2 /
    // 9800).
    if (radius < 0.0f)
        return 0.0f;

    // Grid coordinates -r, -r + 6, ... up to r; the Gaussian factors into its x and y parts.
    const double r = radius;
    // For radius 100 there are floor(200 / 6) + 1 = 34 points, from -100 to 98, so the grid need
    // not reach +r.
    const int count = (int) std::floor (2.0 * r / kGlowGridStep) + 1;
    const double twoSigmaSq = 2.0 * kGlowSigma * kGlowSigma; // 9800
    // The y factors are worked out once and reused for every column. The distance lies along x,
    // which gives the same result as any other direction because the disc is round.
    std::vector<double> ordinates ((size_t) count), yWeights ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        ordinates[(size_t) i] = -r + kGlowGridStep * i;
        yWeights[(size_t) i] = std::exp (-ordinates[(size_t) i] * ordinates[(size_t) i] / twoSigmaSq);
    }

    double sum = 0.0;
    for (const auto x : ordinates)
    {
        double column = 0.0;
        for (int j = 0; j < count; ++j)
        {
            const auto y = ordinates[(size_t) j];
            if (x * x + y * y <= r * r)
                column += yWeights[(size_t) j];
        }
        // A column with no point inside the disc skips its exp.
        if (column > 0.0)
            sum += column * std::exp (-(x - distance) * (x - distance) / twoSigmaSq);
    }
    // The grid sum can pass 1 slightly inside a large disc, so it is held there.
    return (float) std::min (1.0, kGlowCellWeight * sum);
}

void paintGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float alpha)
{
    const auto outer = glowOuterRadius (radius);
    // With isRadial set, the second point's distance from the centre (outer) becomes the
    // gradient's radius, where alpha reaches 0.
    juce::ColourGradient glow (vx9laf::withAlphaOf (colour, glowIntensity (radius, 0.0f) * alpha), centre,
                               vx9laf::withAlphaOf (colour, 0.0f), centre.translated (outer, 0.0f), true);
    for (int i = 1; i < kGlowIntensityStops; ++i)
    {
        const auto position = (float) i / (float) kGlowIntensityStops;
        // Stop i lies at i / 24 of the radius and takes the intensity at that distance.
        glow.addColour (position, vx9laf::withAlphaOf (colour, glowIntensity (radius, position * outer) * alpha));
    }

    const juce::Graphics::ScopedSaveState saved (g);
    g.setGradientFill (glow);
    g.fillEllipse (juce::Rectangle<float> (2.0f * outer, 2.0f * outer).withCentre (centre));
}

int hintSplitPosition (const juce::String& text)
{
    const auto choices = vx9ui::hintBreakChoices (text, 2);
    // This is the first split of the first two-line choice.
    return choices.empty() ? -1 : choices.front().front();
}

juce::Font hintFont()
{
    return VX9Fonts::boldPt (kHintPt).withExtraKerningFactor (kHintKerning);
}

void drawHint (juce::Graphics& g, const vx9ui::HintLayout& layout, juce::Colour colour)
{
    for (const auto& line : layout.lines)
        vx9laf::drawText (g, line.text, layout.font, colour, layout.centreX, line.baseline,
                          juce::Justification::horizontallyCentred);
}

void drawHint (juce::Graphics& g, juce::Rectangle<int> rect, int baselineY, int lineStep, const juce::String& text,
               juce::Colour colour)
{
    const auto top = (float) rect.getY(), bottom = (float) rect.getBottom();
    const auto half = (float) rect.getWidth() / 2.0f;
    // The centre uses integer division, so an odd width rounds it down. A line gets the half-width
    // only while its ink stays within the rectangle's height, and 0 otherwise. For {380, 278, 200,
    // 40} the centre is 480, the half-width 100, and ink must lie between 278 and 318.
    const vx9ui::HintRoom room { (float) (rect.getX() + rect.getWidth() / 2), [=] (float inkTop, float inkBottom) {
                                    return inkTop >= top && inkBottom <= bottom ? half : 0.0f;
                                } };
    drawHint (g, vx9ui::layoutHint (room, (float) baselineY, (float) lineStep, juce::StringArray { text }, hintFont()),
              colour);
}
