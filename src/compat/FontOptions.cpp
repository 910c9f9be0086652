#include "compat/FontOptions.h"

#include <cstdint>

namespace vx9
{
namespace
{
/** Offsets in a font file (OpenType font file format, big-endian). The file starts with the
    table directory: a 12-byte header whose bytes 4-5 count the tables, then one 16-byte
    record per table: tag, checksum, offset, length. */
constexpr std::size_t kNumTablesOffset = 4;
constexpr std::size_t kTableRecordsOffset = 12;
constexpr std::size_t kTableRecordSize = 16;
constexpr std::size_t kRecordOffsetField = 8;
/** 'head' holds unitsPerEm at byte 18; 'hhea' the ascender at 4 and the descender at 6. */
constexpr std::size_t kUnitsPerEmOffset = 18;
constexpr std::size_t kAscenderOffset = 4;
constexpr std::size_t kDescenderOffset = 6;

/** Big-endian reads that answer 0 past the end of the data. */
struct FontBytes
{
    const std::uint8_t* bytes;
    std::size_t size;

    std::uint32_t u16 (std::size_t at) const
    {
        return at + 2 <= size ? (std::uint32_t) ((bytes[at] << 8) | bytes[at + 1]) : 0u;
    }

    std::uint32_t u32 (std::size_t at) const { return (u16 (at) << 16) | u16 (at + 2); }

    int s16 (std::size_t at) const { return (int) (std::int16_t) (std::uint16_t) u16 (at); }

    /** Offset of the table with the tag, or 0 when there is none. */
    std::size_t findTable (const char (&tag)[5]) const
    {
        const auto wanted = ((std::uint32_t) (std::uint8_t) tag[0] << 24)
                            | ((std::uint32_t) (std::uint8_t) tag[1] << 16)
                            | ((std::uint32_t) (std::uint8_t) tag[2] << 8) | (std::uint32_t) (std::uint8_t) tag[3];
        const auto numTables = (std::size_t) u16 (kNumTablesOffset);
        for (std::size_t i = 0; i < numTables; ++i)
        {
            const auto record = kTableRecordsOffset + i * kTableRecordSize;
            if (u32 (record) == wanted)
                return (std::size_t) u32 (record + kRecordOffsetField);
        }
        return 0;
    }
};
} // namespace

FontOptions FontOptions::withTypeface (juce::Typeface::Ptr newTypeface, float newHeightPerPoint) const
{
    auto copy = *this;
    copy.typeface = std::move (newTypeface);
    copy.heightPerPoint = newHeightPerPoint;
    return copy;
}

FontOptions FontOptions::withPointHeight (float newPointHeight) const
{
    auto copy = *this;
    copy.pointHeight = newPointHeight;
    return copy;
}

juce::Font FontOptions::toFont() const
{
    const auto font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    return font.withHeight (pointHeight * heightPerPoint);
}

float sfntHeightPerPoint (const void* data, std::size_t sizeInBytes)
{
    if (data == nullptr)
        return 1.0f;

    const FontBytes font { static_cast<const std::uint8_t*> (data), sizeInBytes };
    const auto head = font.findTable ("head");
    const auto hhea = font.findTable ("hhea");
    if (head == 0 || hhea == 0)
        return 1.0f;

    const auto unitsPerEm = font.u16 (head + kUnitsPerEmOffset);
    const auto span = font.s16 (hhea + kAscenderOffset) - font.s16 (hhea + kDescenderOffset);
    if (unitsPerEm == 0 || span <= 0)
        return 1.0f;
    return (float) span / (float) unitsPerEm;
}
} // namespace vx9
