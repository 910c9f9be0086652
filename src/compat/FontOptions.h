#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace vx9
{
/** The part of JUCE 8's juce::FontOptions that the editor's fonts use, for JUCE 7.0.5, which lacks
    the class: a typeface and a point height, turned into a juce::Font by toFont() as JUCE 8's
    juce::Font (FontOptions) constructor does.

    A point height is JUCE 8's: the font's em in units. JUCE 7 sizes a font by the span from its
    ascender to its descender instead, and 7.0.5's Font::withPointHeight maps points to the
    ascender alone; neither matches. The typeface therefore comes with its height per point, the
    ascender-to-descender span over the em (sfntHeightPerPoint), and toFont() sets the JUCE 7
    height to pointHeight x heightPerPoint. The font keeps the typeface it was given: no name,
    style or bold flag is ever set on it, since 7.0.5 would then look the typeface up among the
    system's fonts. */
class FontOptions
{
public:
    /** The typeface to draw with, and its ascender-to-descender span per em (from the font file). */
    [[nodiscard]] FontOptions withTypeface (juce::Typeface::Ptr typeface, float heightPerPoint) const;

    /** The size in points (JUCE 8's meaning: the em height in units). */
    [[nodiscard]] FontOptions withPointHeight (float pointHeight) const;

    [[nodiscard]] float getPointHeight() const { return pointHeight; }

    /** The juce::Font these options describe: the typeface at the JUCE 7 height
        pointHeight x heightPerPoint. Without a typeface, JUCE's default sans-serif. */
    [[nodiscard]] juce::Font toFont() const;

private:
    juce::Typeface::Ptr typeface;
    float heightPerPoint = 1.0f;
    /** JUCE 8's default size. */
    float pointHeight = 12.0f;
};

/** The ascender-to-descender span per em of a TrueType or OpenType font file: (hhea ascender -
    hhea descender) / head unitsPerEm, the heights FreeType (and so JUCE 7) measures fonts by.
    1 when the data is not a font file with those tables. Pure. */
float sfntHeightPerPoint (const void* data, std::size_t sizeInBytes);
} // namespace vx9
