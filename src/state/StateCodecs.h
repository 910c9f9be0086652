#pragma once

#include "dsp/LearnedRecords.h"
#include "learn/LearnMeasurements.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vx9
{
/** The last stored trace text decoded, so that taking a snapshot of an unchanged state does not
    decode the same trace again. Message thread only (under the state lock). */
struct TraceTextCache
{
    juce::String text;
    /** What `text` decoded to; empty when it did not decode. */
    LevelTrace trace;
};

/** Reads the learned measurements and the level trace from a state tree. False (and `out`
    unchanged) when the tree holds no learned data; false (and `out` reset to its defaults) when
    the stored trace does not decode. The cache may be null. */
bool loadMeasurements (const juce::ValueTree& state, LearnMeasurements& out, TraceTextCache* cache);

/** The stored text of a level trace: "rate:hop:count:peaks:meanSquares", each code stream
    zero-run coded, then Base64. */
juce::String traceToText (const LevelTrace& trace);

/** Reads a trace text (the reverse of traceToText) with the acceptance rules of loadMeasurements:
    five ":"-separated fields, rate 8000..768000, hop 1..1048576, count 1..16777216, both code
    fields decoding to count bytes. False, and `out` empty, on any failure. */
bool traceFromText (const juce::String& text, LevelTrace& out);

/** The drive EQ table as stored: "0=a,b,c,d 1=..." with the gains at 10, 25, 50 and 100 %,
    three decimals each; empty for an invalid table. */
juce::String driveEqToText (const DriveEqTable& table);

/** One makeup curve as stored: 13 "in:out" points with four decimals; empty when invalid. */
juce::String makeupCurveToText (const MakeupCurve& curve);

/** Reads one makeup curve; any malformed text gives an invalid (all-zero) curve. */
MakeupCurve makeupCurveFromText (const juce::String& text);

/** The three curves (OPTO, FET, VCA) joined by "|"; empty unless all three are valid. */
juce::String makeupCurveSetToText (const std::array<MakeupCurve, 3>& curves);

/** The level histogram as stored: "bin:weight:crest" for every bin with weight above 0. */
juce::String levelHistogramToText (const LevelHistogram& histogram);

/** True when `child` is a "PARAM" child whose "id" is `id`. */
bool isParamChild (const juce::ValueTree& child, const juce::String& id);

/** Value of the first "PARAM" child whose "id" is `id`; false when there is none. */
bool paramValueInTree (const juce::ValueTree& state, const juce::String& id, float& out);

/** Sets "value" on every "PARAM" child whose "id" is `id`. */
void setParamValueInTree (juce::ValueTree& state, const juce::String& id, float value);

/** Reads a whole token as a number in the C locale, whatever the process locale: an optional
    sign, digits with an optional "." and an optional exponent (also "inf" and "nan", which the
    callers then reject as not finite). False for anything else, including trailing characters. */
bool readNumber (std::string_view token, double& out);

/** A state property as a finite double: numbers as they are, texts read with readNumber
    (surrounding blanks ignored); `fallback` for a void, non-numeric or non-finite value. */
double readDoubleProperty (const juce::var& value, double fallback);

/** A state property as an int: whole numbers as they are, other numbers truncated toward zero
    and limited to the int range; `fallback` for a void, non-numeric or non-finite value. */
int readIntProperty (const juce::var& value, int fallback);

namespace detail
{
/** Zero-run coding of a code stream: non-zero bytes as they are, a run of zeros as the
    byte 0 followed by the run length (1..255; longer runs split). */
std::vector<std::uint8_t> rleEncode (const std::vector<std::uint8_t>& codes);

/** Base64-decodes `text` and undoes the zero-run coding into `out`; true only when the text
    is valid and decodes to exactly `count` bytes. */
bool rleDecode (const juce::String& text, std::size_t count, std::vector<std::uint8_t>& out);

/** Splits `text` at every `separator`, keeping empty parts ("a::b" gives three parts). The
    parts view into `text`. */
std::vector<std::string_view> splitAt (std::string_view text, char separator);

/** True when every character of `token` is one of `allowed` (also for an empty token). */
bool onlyCharsOf (std::string_view token, std::string_view allowed);

/** A non-empty token made only of `allowed` characters that reads (readNumber) as a finite
    number. */
bool readFiniteNumber (std::string_view token, std::string_view allowed, double& out);
} // namespace detail
} // namespace vx9
