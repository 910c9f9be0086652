#include "compat/FontOptions.h"
#include "plugin/VX9Fonts.h"

#include <VX9Assets.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
/** Inter's ascender-to-descender span per em ((2728 + 680) / 2816), which turns JUCE 8's point
    heights into JUCE 7 font heights, and its cap height per em (2048 / 2816). */
constexpr float kInterHeightPerPoint = 1.2102273f;
constexpr float kInterCapHeightPerEm = 0.7272727f;

/** Every character the editor and its hints write, and a few more. */
const juce::String kSampleText = juce::String::fromUTF8 (
    "VX-9 LEARN TARGET OPTO FET VCA AUTO TUBE TAPE Listening... 0123456789 -12.5 dB ms % ? "
    "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ .,:;!()[]/+=_\"'");

/** A character Inter does not have: JUCE 7 draws such characters with the font's own "missing
    glyph" outline (.notdef) rather than borrowing them from another font. */
const juce::juce_wchar kMissingCharacter = 0x4E2D; // a CJK ideograph

juce::MemoryBlock systemFontFile (const char* style)
{
    juce::MemoryBlock data;
    juce::File ("/usr/share/fonts/opentype/inter/Inter-" + juce::String (style) + ".otf").loadFileAsData (data);
    return data;
}

struct FontCase
{
    const char* name;
    juce::Font (*make) (float);
    const char* resource;
    const char* fileName;
    const char* style;
};

const FontCase kFonts[] {
    { "bold", &VX9Fonts::boldPt, "InterBold_ttf", "Inter-Bold.ttf", "Bold" },
    { "regular", &VX9Fonts::regularPt, "InterRegular_ttf", "Inter-Regular.ttf", "Regular" },
};
} // namespace

TEST (Fonts, ResourceTableAnswersBothNamesAndNothingElse)
{
    for (const auto& c : kFonts)
    {
        SCOPED_TRACE (c.name);
        int size = -1;
        const auto* data = VX9Assets::getNamedResource (c.resource, size);
        ASSERT_NE (data, nullptr);
        EXPECT_STREQ (VX9Assets::getNamedResourceOriginalFilename (c.resource), c.fileName);

        // The embedded bytes are the distribution's font file (fonts-inter), byte for byte.
        const auto file = systemFontFile (c.style);
        ASSERT_GT (file.getSize(), 0u) << "fonts-inter is not installed";
        ASSERT_EQ ((size_t) size, file.getSize());
        EXPECT_EQ (std::memcmp (data, file.getData(), file.getSize()), 0);
    }

    for (const char* other : { "", "Inter-Bold.ttf", "InterBold_otf", "interbold_ttf", "InterItalic_ttf" })
    {
        SCOPED_TRACE (other);
        int size = 1234;
        EXPECT_EQ (VX9Assets::getNamedResource (other, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (VX9Assets::getNamedResourceOriginalFilename (other), nullptr);
    }
}

TEST (Fonts, HeightPerPointIsReadFromTheFontFile)
{
    for (const auto& c : kFonts)
    {
        SCOPED_TRACE (c.name);
        int size = 0;
        const auto* data = VX9Assets::getNamedResource (c.resource, size);
        EXPECT_NEAR (vx9::sfntHeightPerPoint (data, (size_t) size), kInterHeightPerPoint, 1.0e-6f);
    }

    // Not a font: the JUCE 7 height is the point height.
    const char notAFont[] = "not a font file, just some text that is long enough";
    EXPECT_EQ (vx9::sfntHeightPerPoint (notAFont, sizeof (notAFont)), 1.0f);
    EXPECT_EQ (vx9::sfntHeightPerPoint (nullptr, 0), 1.0f);
    int size = 0;
    const auto* data = VX9Assets::getNamedResource ("InterBold_ttf", size);
    EXPECT_EQ (vx9::sfntHeightPerPoint (data, 64), 1.0f) << "tables beyond the data are not read";
}

TEST (Fonts, PointHeightIsTheEm)
{
    for (const auto& c : kFonts)
    {
        SCOPED_TRACE (c.name);
        for (const float pt : { 9.0f, 11.0f, 12.5f, 16.0f })
        {
            SCOPED_TRACE (pt);
            EXPECT_NEAR (c.make (pt).getHeight(), pt * kInterHeightPerPoint, 1.0e-4f);
        }

        // Independent of the height rule: a capital drawn at 100 pt is Inter's cap height tall.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (c.make (100.0f), "H", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        EXPECT_NEAR (outline.getBounds().getHeight(), 100.0f * kInterCapHeightPerEm, 0.5f);
    }
}

TEST (Fonts, TypefaceIsTheEmbeddedOneWithEveryGlyph)
{
    for (const auto& c : kFonts)
    {
        SCOPED_TRACE (c.name);
        const auto typeface = c.make (12.0f).getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Inter");
        EXPECT_EQ (typeface->getStyle(), c.style);

        // Made once and shared by every font, and not the system's copy of the same family.
        EXPECT_EQ (c.make (30.0f).getTypefacePtr(), typeface);
        EXPECT_NE (juce::Font ("Inter", c.style, 12.0f).getTypefacePtr(), typeface);

        // Every character has its own outline, not the missing-glyph box, and moves the pen on.
        juce::Path missing;
        ASSERT_TRUE (typeface->getOutlineForGlyph ((int) kMissingCharacter, missing));
        ASSERT_FALSE (missing.isEmpty());
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions (kSampleText, glyphs, offsets);
        ASSERT_EQ (glyphs.size(), kSampleText.length());
        for (int i = 0; i < glyphs.size(); ++i)
        {
            SCOPED_TRACE (juce::String::charToString (kSampleText[i]).toStdString());
            EXPECT_GT (offsets[i + 1], offsets[i]);
            juce::Path outline;
            EXPECT_TRUE (typeface->getOutlineForGlyph (glyphs[i], outline));
            if (kSampleText[i] != ' ')
            {
                EXPECT_NE (outline.toString(), missing.toString());
            }
        }
    }
}

TEST (Fonts, OptionsWithoutTypefaceGiveTheDefaultFontAtThePointHeight)
{
    const auto font = vx9::FontOptions().withPointHeight (20.0f).toFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 20.0f);
    EXPECT_EQ (vx9::FontOptions().getPointHeight(), 12.0f) << "JUCE 8's default size";
}
