/*
 * Pins the colour helpers. alphaByte and withAlphaOf turn a fraction into a rounded, clamped alpha
 * byte, and scaledAlphaByte scales an existing byte. The accent gradients span a rectangle with a
 * three-stop ramp, and the palette constants keep fixed ARGB values.
 */
#include "ui/ColourRules.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <limits>

TEST (ColourRules, AlphaByteOfAFraction)
{
    struct Case
    {
        const char* name;
        float fraction;
        int byte;
    } cases[] {
        { "0.74 is the dim text alpha", 0.74f, 0xBD },
        { "a half rounds up", 0.5f, 0x80 },
        { "0.16 (plain chip top)", 0.16f, 0x29 },
        { "0.02 (plain chip middle)", 0.02f, 0x05 },
        { "0.24 (0.16 hovered)", 0.24f, 0x3D },
        { "0.03 (0.02 hovered)", 0.03f, 0x08 },
        { "0.37 (dim text of an inactive item)", 0.37f, 0x5E },
        { "zero", 0.0f, 0x00 },
        { "below zero clamps", -0.3f, 0x00 },
        { "one", 1.0f, 0xFF },
        { "above one clamps", 7.0f, 0xFF },
        { "just under one", 0.999f, 0xFF },
        { "NaN is transparent", std::numeric_limits<float>::quiet_NaN(), 0x00 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases show fraction × 255 rounded to nearest within 0..255, with NaN giving 0; for
        // example 0.74 × 255 = 188.7 → 189, which is 0xBD.
        EXPECT_EQ ((int) vx9laf::alphaByte (c.fraction), c.byte);
        // withAlphaOf must give the same byte as alphaByte for every case.
        EXPECT_EQ ((int) vx9laf::withAlphaOf (vx9laf::pink, c.fraction).getAlpha(), c.byte);
    }
    EXPECT_EQ (vx9laf::withAlphaOf (vx9laf::pink, 0.5f).withAlpha ((juce::uint8) 0xFF), vx9laf::pink)
        << "only the alpha changes";
}

TEST (ColourRules, ScaledAlphaBytes)
{
    struct Case
    {
        const char* name;
        int alpha;
        float k;
        int scaled;
    } cases[] {
        { "opaque at 0.28 (LEARN halo)", 0xFF, 0.28f, 71 },
        { "opaque at 0.25 rounds up from 63.75", 0xFF, 0.25f, 64 },
        { "opaque at 0.1", 0xFF, 0.1f, 26 },
        { "0x80 at 0.9", 0x80, 0.9f, 115 },
        { "growing is capped at 255", 0xC0, 2.0f, 255 },
        { "zero stays zero", 0x00, 3.0f, 0 },
        { "k = 0", 0xFF, 0.0f, 0 },
        { "k = 1", 0x37, 1.0f, 0x37 },
        { "negative k counts as 0", 0xFF, -2.0f, 0 },
        { "huge k is capped", 0x01, 1.0e30f, 255 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The result is alpha × k rounded and capped to 0..255: 255 × 0.28 = 71.4 → 71, 0xC0 × 2 =
        // 384 → 255, and a negative k gives 0.
        EXPECT_EQ ((int) vx9laf::scaledAlphaByte ((juce::uint8) c.alpha, c.k), c.scaled);
    }
}

TEST (ColourRules, AccentGradientsAndTheirScaledAlphas)
{
    const juce::Rectangle<float> r (10.0f, 20.0f, 100.0f, 30.0f);

    const auto across = vx9laf::accentHorizontal (r);
    // The gradient runs half a unit past each side, from 10 − 0.5 = 9.5 to 10 + 100 + 0.5 = 110.5,
    // both at the top edge less half a unit, 19.5.
    EXPECT_EQ (across.point1, juce::Point<float> (9.5f, 19.5f));
    EXPECT_EQ (across.point2, juce::Point<float> (110.5f, 19.5f));
    EXPECT_FALSE (across.isRadial);
    ASSERT_EQ (across.getNumColours(), 3);
    EXPECT_EQ (across.getColour (0), juce::Colour (0xFF8B5CF6));
    // The middle stop sits at 0.55 of the way, not halfway.
    EXPECT_NEAR (across.getColourPosition (1), 0.55, 1.0e-9);
    EXPECT_EQ (across.getColour (1), juce::Colour (0xFFFF4F8B));
    EXPECT_EQ (across.getColour (2), juce::Colour (0xFFFFA53D));

    const auto diagonal = vx9laf::accentDiagonal (r);
    // The diagonal starts at the bottom-left, 20 + 30 + 0.5 = 50.5, and ends at the top-right.
    EXPECT_EQ (diagonal.point1, juce::Point<float> (9.5f, 50.5f)) << "bottom-left, violet";
    EXPECT_EQ (diagonal.point2, juce::Point<float> (110.5f, 19.5f)) << "top-right, amber";

    auto halfTransparent = across;
    halfTransparent.setColour (1, vx9laf::pink.withAlpha ((juce::uint8) 0x80));
    // withScaledAlphas multiplies each stop's own alpha by k and keeps the positions, end points
    // and colours.
    const auto scaled = vx9laf::withScaledAlphas (halfTransparent, 0.5f);
    ASSERT_EQ (scaled.getNumColours(), 3);
    EXPECT_EQ (scaled.getColour (0).getAlpha(), 128); // 255 x 0.5 = 127.5
    EXPECT_EQ (scaled.getColour (1).getAlpha(), 64);  // 128 x 0.5
    EXPECT_EQ (scaled.getColour (2).withAlpha ((juce::uint8) 0xFF), vx9laf::amber) << "colours keep their hue";
    EXPECT_EQ (scaled.point1, across.point1);
    EXPECT_NEAR (scaled.getColourPosition (1), 0.55, 1.0e-9);
}

// Each named palette colour must keep its exact ARGB word.
TEST (ColourRules, Palette)
{
    struct Case
    {
        const char* name;
        juce::Colour colour;
        juce::uint32 argb;
    } cases[] {
        { "bgBase", vx9laf::bgBase, 0xFF0D0A19 },       { "violet", vx9laf::violet, 0xFF8B5CF6 },
        { "pink", vx9laf::pink, 0xFFFF4F8B },           { "amber", vx9laf::amber, 0xFFFFA53D },
        { "driveGlow", vx9laf::driveGlow, 0xFFFF8A3D }, { "clip", vx9laf::clip, 0xFFFF3B2A },
        { "popupBase", vx9laf::popupBase, 0xFF1A1430 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.colour.getARGB(), c.argb);
    }
}
