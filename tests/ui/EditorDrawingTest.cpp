#include "ui/EditorDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** 36 / (2 pi 70^2): one 6 x 6 grid cell under the normalised Gaussian of standard deviation 70. */
constexpr double kCellWeight = 0.0011693016;
} // namespace

TEST (EditorDrawing, GlowOfALargeDiscIsTheBlurredEdge)
{
    // Near the edge of a large disc the blur sees a straight edge, moved inwards by the mean of
    // the circle's sag under the Gaussian, sigma^2 / (2 r): at the signed distance d inside the
    // edge the intensity is the normal distribution function of (d - sigma^2 / (2 r)) / sigma.
    // The 6-unit grid places the sampled edge within half a cell (3 units) of the true one, which
    // moves the intensity there by up to 3 / 70 x 0.4 (the normal density's peak): 0.017.
    constexpr double r = 3000.0, sigma = 70.0;
    auto expected = [&] (double distance) {
        const double z = (r - distance - sigma * sigma / (2.0 * r)) / sigma;
        return 0.5 * std::erfc (-z / std::sqrt (2.0));
    };
    struct Case
    {
        const char* name;
        double distance;
    } cases[] {
        { "two deviations inside", r - 140.0 },
        { "one deviation inside", r - 70.0 },
        { "on the edge", r },
        { "one deviation outside", r + 70.0 },
        { "three deviations outside, the gradient's end", r + 210.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (glowIntensity ((float) r, (float) c.distance), expected (c.distance), 0.02);
    }
    EXPECT_NEAR (glowIntensity ((float) r, 0.0f), 1.0f, 1.0e-6f) << "held at 1";
    EXPECT_FLOAT_EQ (glowOuterRadius (260.0f), 470.0f);
}

TEST (EditorDrawing, GlowAtTheCentreOfADiscIsTheGaussianMassWithinIt)
{
    // The Gaussian's mass within radius r of its centre: 1 - exp (-r^2 / (2 x 70^2)), closed form.
    for (const float r : { 40.0f, 70.0f, 140.0f, 260.0f })
    {
        SCOPED_TRACE (r);
        EXPECT_NEAR (glowIntensity (r, 0.0f), 1.0 - std::exp (-(double) r * r / 9800.0), 0.01);
    }
}

TEST (EditorDrawing, GlowOfASmallDiscSumsItsGridPoints)
{
    // Radius 0: the single grid point at the centre.
    for (const float t : { 0.0f, 50.0f, 140.0f })
        EXPECT_NEAR (glowIntensity (0.0f, t), kCellWeight * std::exp (-t * t / 9800.0), 1.0e-9);

    // Radius 5: the grid -5, 1 holds one point within the disc, (1, 1).
    EXPECT_NEAR (glowIntensity (5.0f, 0.0f), kCellWeight * std::exp (-2.0 / 9800.0), 1.0e-9);
    EXPECT_NEAR (glowIntensity (5.0f, 30.0f), kCellWeight * std::exp (-(29.0 * 29.0 + 1.0) / 9800.0), 1.0e-9);
}

TEST (EditorDrawing, HintSplitsAtTheBlankNearestItsMiddle)
{
    struct Case
    {
        const char* name;
        juce::String text;
        int position;
    } cases[] {
        { "empty", "", -1 },
        { "no blank", "Listening...", -1 },
        { "blank on the middle", "ab cd", 2 },
        { "nearer blank on the left", "abc de f", 3 },
        { "nearer blank on the right", "ab cd ef", 5 },
        { "two equally near: the left one", "ab c de", 2 },
        { "only blank at the start", " abcdef", 0 },
        { "only blank at the end", "abcdef ", 6 },
        { "a real hint", "Play some audio to start listening", 18 },
        { "not before a dash: the next nearest", "Waiting for audio - start playback", 19 },
        { "only blank before a dash", "abc -def", -1 },
        { "not before the source's angle mark", juce::CharPointer_UTF8 ("Drum \xe2\x80\xba Kick"), 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (hintSplitPosition (c.text), c.position);
    }
}
