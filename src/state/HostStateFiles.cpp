#include "state/HostStateFiles.h"

#include <cstring>
#include <limits>

namespace vx9
{
namespace
{
// The plug-in's own state: the framework's binary XML.
constexpr const char* kPluginStateMagic = "VC2!";

// A VST3 preset file: "VST3", a 32-bit format version, the class id as 32 ASCII hex digits and the
// 64-bit offset of the chunk list; the chunks; then the list: "List", a 32-bit count and per chunk
// its four-letter id, 64-bit offset and 64-bit size. Little-endian throughout.
constexpr const char* kPresetMagic = "VST3";
constexpr const char* kPresetListId = "List";
constexpr const char* kComponentChunkId = "Comp";
constexpr juce::int32 kPresetFormatVersion = 1;
constexpr int kChunkIdSize = 4;
constexpr int kClassIdDigits = 32;
constexpr int kPresetHeaderSize = kChunkIdSize + 4 + kClassIdDigits + 8;
constexpr int kListEntrySize = kChunkIdSize + 8 + 8;

// The VST3 wrapper ends every component state it writes with a trailer: a 64-bit zero, its
// private data, that data's 64-bit size and this marker. A state without it is taken as is.
constexpr const char* kWrapperTrailerMarker = "JUCEPrivateData";
/** The trailer's two 64-bit words: the zero before the private data and its size after it. */
constexpr juce::int64 kTrailerWordBytes = 8 + 8;

// The LV2 wrapper stores the plug-in's state as this property of the plug-in's URI, a string in
// the framework's base64 form ("<byte count>.<digits>").
constexpr const char* kLv2StateProperty = ":StateString";

bool startsWith (const juce::MemoryBlock& bytes, const char* magic)
{
    const auto size = std::strlen (magic);
    return bytes.getSize() >= size && std::memcmp (bytes.getData(), magic, size) == 0;
}

HostStateContents failure (juce::String problem)
{
    return { {}, std::move (problem) };
}

HostStateContents fromLv2State (const juce::String& text)
{
    const auto property = juce::String (JucePlugin_LV2URI) + kLv2StateProperty;
    auto at = text.indexOf ("<" + property + ">");
    if (at < 0)
        return failure ("an LV2 state without VX-9's state in it (of another plug-in?)");
    at = text.indexOfChar (at + property.length() + 2, '"');
    // A short literal: the digits hold no quote, backslash or line break.
    const auto end = at < 0 ? -1 : text.indexOfChar (at + 1, '"');
    const auto digits = end < 0 ? juce::String() : text.substring (at + 1, end);
    // The framework's decoder sizes its output by the byte count written before the dot: a
    // count the digits cannot hold (four digits carry three bytes) is refused before it is
    // believed, or a few bytes of text could ask for gigabytes.
    const auto dot = digits.indexOfChar ('.');
    const auto count = digits.substring (0, dot).getLargeIntValue();
    const auto carried = (juce::int64) (digits.length() - dot - 1) * 3 / 4 + 3;
    juce::MemoryBlock state;
    if (dot <= 0 || ! digits.substring (0, dot).containsOnly ("0123456789") || count <= 0 || count > carried
        || digits.containsAnyOf ("\\\n") || ! state.fromBase64Encoding (digits))
        return failure ("an LV2 state whose VX-9 state is not readable");
    return { state, {} };
}

/** The bytes [offset, offset + size) of a preset, when they lie inside it. */
bool presetRange (const juce::MemoryBlock& bytes, juce::int64 offset, juce::int64 size)
{
    return offset >= 0 && size >= 0 && offset <= (juce::int64) bytes.getSize()
           && size <= (juce::int64) bytes.getSize() - offset;
}

juce::int64 readInt64 (const char* p)
{
    juce::int64 value = 0;
    std::memcpy (&value, p, sizeof value);
    return (juce::int64) juce::ByteOrder::swapIfBigEndian ((juce::uint64) value);
}

juce::int32 readInt32 (const char* p)
{
    juce::int32 value = 0;
    std::memcpy (&value, p, sizeof value);
    return (juce::int32) juce::ByteOrder::swapIfBigEndian ((juce::uint32) value);
}

/** The wrapper's component state without its trailer, when it has one. */
juce::MemoryBlock withoutWrapperTrailer (juce::MemoryBlock state)
{
    const auto markerSize = (juce::int64) std::strlen (kWrapperTrailerMarker);
    const auto size = (juce::int64) state.getSize();
    const auto* bytes = static_cast<const char*> (state.getData());
    if (size < markerSize + kTrailerWordBytes
        || std::memcmp (bytes + size - markerSize, kWrapperTrailerMarker, (size_t) markerSize) != 0)
        return state;
    // The size is checked against the room there is before it is added to anything: a damaged
    // one may be near the 64-bit limit.
    const auto privateSize = readInt64 (bytes + size - markerSize - 8);
    const auto room = size - markerSize - kTrailerWordBytes;
    if (privateSize < 0 || privateSize > room)
        return state;
    state.setSize ((size_t) (room - privateSize));
    return state;
}

HostStateContents fromVst3Preset (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    if (bytes.getSize() < (size_t) kPresetHeaderSize)
        return failure ("a damaged VST3 preset (it ends inside its header)");
    const juce::String classId (juce::CharPointer_ASCII (data + kChunkIdSize + 4), (size_t) kClassIdDigits);
    if (! classId.equalsIgnoreCase (vst3ComponentClassId()))
        return failure ("a VST3 preset of another plug-in (class " + classId + ")");

    const auto listOffset = readInt64 (data + kPresetHeaderSize - 8);
    if (! presetRange (bytes, listOffset, kChunkIdSize + 4)
        || std::memcmp (data + listOffset, kPresetListId, (size_t) kChunkIdSize) != 0)
        return failure ("a damaged VST3 preset (no chunk list)");
    const auto count = readInt32 (data + listOffset + kChunkIdSize);
    if (count < 0 || ! presetRange (bytes, listOffset + kChunkIdSize + 4, (juce::int64) count * kListEntrySize))
        return failure ("a damaged VST3 preset (its chunk list is cut off)");

    for (juce::int32 i = 0; i < count; ++i)
    {
        const auto* entry = data + listOffset + kChunkIdSize + 4 + (juce::int64) i * kListEntrySize;
        if (std::memcmp (entry, kComponentChunkId, (size_t) kChunkIdSize) != 0)
            continue;
        const auto offset = readInt64 (entry + kChunkIdSize);
        const auto size = readInt64 (entry + kChunkIdSize + 8);
        if (! presetRange (bytes, offset, size) || size == 0)
            return failure ("a damaged VST3 preset (its component state lies outside the file)");
        return { withoutWrapperTrailer (juce::MemoryBlock (data + offset, (size_t) size)), {} };
    }
    return failure ("a VST3 preset without a component state");
}

} // namespace

juce::String vst3ComponentClassId()
{
    // The framework's VST3 wrapper builds the class id from two fixed words, the manufacturer
    // code and the plug-in code (the build's PLUGIN_MANUFACTURER_CODE and PLUGIN_CODE).
    constexpr juce::uint32 kWrapperWords[] = { 0xABCDEF01u, 0x9182FAEBu };
    const juce::uint32 words[] = { kWrapperWords[0], kWrapperWords[1], (juce::uint32) JucePlugin_ManufacturerCode,
                                   (juce::uint32) JucePlugin_PluginCode };
    juce::String text;
    for (const auto word : words)
        text << juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();
    return text;
}

HostStateContents stateFromHostFile (const juce::MemoryBlock& bytes)
{
    if (startsWith (bytes, kPluginStateMagic))
        return { bytes, {} };
    if (startsWith (bytes, kPresetMagic))
        return fromVst3Preset (bytes);
    // An LV2 state is Turtle, UTF-8 text; other bytes go on as they are.
    const auto* chars = static_cast<const char*> (bytes.getData());
    if (bytes.getSize() > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (chars, (int) bytes.getSize()))
        return { bytes, {} };
    const auto text = juce::String::fromUTF8 (chars, (int) bytes.getSize());
    if (text.contains (kLv2StateProperty) || text.contains ("http://lv2plug.in/ns/ext/state#state")
        || text.contains ("state:state"))
        return fromLv2State (text);
    return { bytes, {} };
}

juce::MemoryBlock vst3PresetHolding (const juce::MemoryBlock& state)
{
    juce::MemoryOutputStream out; // writes little-endian
    out.write (kPresetMagic, (size_t) kChunkIdSize);
    out.writeInt (kPresetFormatVersion);
    out.write (vst3ComponentClassId().toRawUTF8(), (size_t) kClassIdDigits);
    const auto listOffset = (juce::int64) kPresetHeaderSize + (juce::int64) state.getSize();
    out.writeInt64 (listOffset);
    out.write (state.getData(), state.getSize());
    out.write (kPresetListId, (size_t) kChunkIdSize);
    out.writeInt (1);
    out.write (kComponentChunkId, (size_t) kChunkIdSize);
    out.writeInt64 (kPresetHeaderSize);
    out.writeInt64 ((juce::int64) state.getSize());
    return out.getMemoryBlock();
}
} // namespace vx9
