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
constexpr double kGlowReachSigmas = 3.0;
/** The disc is sampled on a grid of 6 x 6-unit cells. */
constexpr double kGlowGridStep = 6.0;
/** Each sample stands for one cell: cell area / (2 pi sigma^2) = 36 / (2 pi 70^2). */
const double kGlowCellWeight = kGlowGridStep * kGlowGridStep
                               / (2.0 * juce::MathConstants<double>::pi * kGlowSigma * kGlowSigma);

constexpr float kHintPt = 11.0f;
constexpr float kHintKerning = 0.5f / kHintPt;
} // namespace

float glowOuterRadius (float radius)
{
    return radius + (float) (kGlowReachSigmas * kGlowSigma);
}

float glowIntensity (float radius, float distance)
{
    if (radius < 0.0f)
        return 0.0f;

    // Grid coordinates -r, -r + 6, ... up to r; the Gaussian factors into its x and y parts.
    const double r = radius;
    const int count = (int) std::floor (2.0 * r / kGlowGridStep) + 1;
    const double twoSigmaSq = 2.0 * kGlowSigma * kGlowSigma; // 9800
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
        if (column > 0.0)
            sum += column * std::exp (-(x - distance) * (x - distance) / twoSigmaSq);
    }
    return (float) std::min (1.0, kGlowCellWeight * sum);
}

void paintGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float alpha)
{
    const auto outer = glowOuterRadius (radius);
    juce::ColourGradient glow (vx9laf::withAlphaOf (colour, glowIntensity (radius, 0.0f) * alpha), centre,
                               vx9laf::withAlphaOf (colour, 0.0f), centre.translated (outer, 0.0f), true);
    for (int i = 1; i < kGlowIntensityStops; ++i)
    {
        const auto position = (float) i / (float) kGlowIntensityStops;
        glow.addColour (position, vx9laf::withAlphaOf (colour, glowIntensity (radius, position * outer) * alpha));
    }

    const juce::Graphics::ScopedSaveState saved (g);
    g.setGradientFill (glow);
    g.fillEllipse (juce::Rectangle<float> (2.0f * outer, 2.0f * outer).withCentre (centre));
}

int hintSplitPosition (const juce::String& text)
{
    const int n = text.length();
    const int middle = n / 2;
    for (int i = 0; i < n; ++i)
    {
        if (middle - i >= 0 && text[middle - i] == ' ')
            return middle - i;
        if (middle + i < n && text[middle + i] == ' ')
            return middle + i;
    }
    return -1;
}

void drawHint (juce::Graphics& g, juce::Rectangle<int> rect, int baselineY, int lineStep, const juce::String& text,
               juce::Colour colour)
{
    const auto font = VX9Fonts::boldPt (kHintPt).withExtraKerningFactor (kHintKerning);
    const auto x = (float) (rect.getX() + rect.getWidth() / 2);
    const auto centred = juce::Justification::horizontallyCentred;
    const auto split = font.getStringWidthFloat (text) <= (float) rect.getWidth() ? -1 : hintSplitPosition (text);

    if (split < 0)
    {
        vx9laf::drawText (g, text, font, colour, x, (float) baselineY, centred);
        return;
    }
    vx9laf::drawText (g, text.substring (0, split), font, colour, x, (float) baselineY, centred);
    vx9laf::drawText (g, text.substring (split + 1), font, colour, x, (float) (baselineY + lineStep), centred);
}
