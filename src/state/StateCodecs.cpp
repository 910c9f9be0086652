/*
 * Converts learned state to and from the texts stored in the state tree. Numbers are written with
 * std::to_chars and read with std::from_chars in the C locale. Level traces become five
 * ":"-separated fields holding two zero-run coded, Base64 code streams, and makeup curves, drive
 * EQ tables and histograms become space-separated numeric tokens. readNumber is the base reader:
 * readDoubleProperty and readIntProperty wrap it for var properties, and each text reader adds its
 * own range checks. loadMeasurements reads every measurement property and decodes the stored
 * trace, reusing a TraceTextCache while the trace text is unchanged.
 */
#include "state/StateCodecs.h"

#include "dsp/SampleRateRange.h"
#include "state/StateKeys.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vx9
{
namespace
{
/** Numbers in the C locale whatever the process locale is: std::to_chars is locale-free and
    gives the same text as printf in the "C" locale for the same precision. */
void appendNumber (juce::String& text, double value, std::chars_format format, int precision)
{
    // Large enough for any fixed-format double: the largest finite double has 309 integer digits,
    // plus sign, point and at most four decimals here.
    char buffer[512];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, format, precision);
    // Only the written range is appended, since to_chars writes no terminating zero.
    if (result.ec == std::errc())
        text += juce::String (buffer, (size_t) (result.ptr - buffer));
    else
        text += "nan"; // not reachable for doubles with these precisions
}

void appendFixed (juce::String& text, double value, int decimals)
{
    appendNumber (text, value, std::chars_format::fixed, decimals);
}

using detail::splitAt;

/** The leading decimal digits of `token` as an integer (0 without any), saturating far above
    every limit the readers check. */
long long leadingDigits (std::string_view token)
{
    // Saturating at 2^40 keeps value * 10 far from the long long limit, so a long digit run cannot
    // overflow; "256x" gives 256 and "" or "x1" gives 0.
    long long value = 0;
    for (char c : token)
    {
        if (c < '0' || c > '9')
            break;
        value = std::min (value * 10 + (c - '0'), (long long) 1 << 40);
    }
    return value;
}

/** A float of a double: out-of-range values become infinities (without the undefined
    behaviour of a plain conversion). */
float toFloat (double value) noexcept
{
    // NaN fails both comparisons and passes through as NaN, which callers reject with isfinite.
    if (value > (double) std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -(double) std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return (float) value;
}

/** A property as a float (an absent one reads as void, so as `fallback`). */
float readFloatOr (const juce::ValueTree& state, const juce::Identifier& key, float fallback)
{
    // A stored 1e300 becomes infinity here and then fails isfinite, so the property reads as
    // `fallback`.
    const float f = toFloat (readDoubleProperty (state.getProperty (key), (double) fallback));
    return std::isfinite (f) ? f : fallback;
}
} // namespace

//==============================================================================
bool readNumber (std::string_view token, double& out)
{
    if (token.empty())
        return false;
    // std::from_chars takes no leading "+"; the C reader does.
    std::string_view body = token;
    // Only one "+" is stripped; "+-1" and "++1" are refused because from_chars would otherwise
    // accept the sign left behind, and a lone "+" leaves nothing to read.
    if (body.front() == '+')
    {
        body.remove_prefix (1);
        if (body.empty() || body.front() == '-' || body.front() == '+')
            return false;
    }
    double value = 0.0;
    const auto result = std::from_chars (body.data(), body.data() + body.size(), value, std::chars_format::general);
    // Requiring the whole token to be consumed makes "1.5x" fail instead of reading 1.5.
    if (result.ec != std::errc() || result.ptr != body.data() + body.size())
        return false;
    // `out` is written only on success.
    out = value;
    return true;
}

double readDoubleProperty (const juce::var& value, double fallback)
{
    double d = fallback;
    if (value.isString())
    {
        // Trimming lets " 2.5 " read as 2.5.
        const auto text = value.toString().trim().toStdString();
        if (! readNumber (text, d))
            return fallback;
    }
    else if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
    {
        // A bool reads as 0 or 1.
        d = (double) value;
    }
    else
    {
        return fallback;
    }
    // Each branch ends here, so NaN or infinity from any source gives `fallback`.
    return std::isfinite (d) ? d : fallback;
}

int readIntProperty (const juce::var& value, int fallback)
{
    if (value.isInt() || value.isBool())
        return (int) value;
    // For example, an int64 of 5000000000 becomes the int maximum.
    if (value.isInt64())
        return (int) std::clamp ((juce::int64) value, (juce::int64) std::numeric_limits<int>::min(),
                                 (juce::int64) std::numeric_limits<int>::max());
    // A NaN sentinel marks failure distinctly, even when the caller's fallback equals a real
    // stored value; "3.7" then reads as 3 and "-3.7" as -3.
    const double d = readDoubleProperty (value, std::numeric_limits<double>::quiet_NaN());
    if (! std::isfinite (d))
        return fallback;
    // Toward zero, as the framework reads "3.7" as 3; limited to the int range.
    return (int) std::clamp (std::trunc (d), (double) std::numeric_limits<int>::min(),
                             (double) std::numeric_limits<int>::max());
}

//==============================================================================
namespace detail
{
std::vector<std::string_view> splitAt (std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;)
    {
        const auto at = text.find (separator, start);
        if (at == std::string_view::npos)
        {
            // The last part is always pushed, so "" gives one empty part and "a:" gives "a" and
            // "".
            parts.push_back (text.substr (start));
            return parts;
        }
        parts.push_back (text.substr (start, at - start));
        start = at + 1;
    }
}

bool onlyCharsOf (std::string_view token, std::string_view allowed)
{
    return token.find_first_not_of (allowed) == std::string_view::npos;
}

bool readFiniteNumber (std::string_view token, std::string_view allowed, double& out)
{
    // The empty check comes first because onlyCharsOf accepts an empty token; with the number
    // characters used by makeupCurveFromText the filter also blocks "inf", "nan" and blanks before
    // readNumber sees them.
    return ! token.empty() && onlyCharsOf (token, allowed) && readNumber (token, out) && std::isfinite (out);
}

std::vector<std::uint8_t> rleEncode (const std::vector<std::uint8_t>& codes)
{
    std::vector<std::uint8_t> out;
    out.reserve (codes.size());
    std::size_t i = 0;
    while (i < codes.size())
    {
        if (codes[i] != 0)
        {
            out.push_back (codes[i++]);
            continue;
        }
        std::size_t run = 0;
        while (i < codes.size() && codes[i] == 0)
        {
            ++run;
            ++i;
        }
        // Runs longer than 255 are split: 600 zeros give 0,255 0,255 0,90.
        while (run > 0)
        {
            const auto piece = std::min<std::size_t> (run, 255);
            out.push_back (0);
            out.push_back ((std::uint8_t) piece);
            run -= piece;
        }
    }
    return out;
}

bool rleDecode (const juce::String& text, std::size_t count, std::vector<std::uint8_t>& out)
{
    juce::MemoryOutputStream decoded;
    if (! juce::Base64::convertFromBase64 (decoded, text))
        return false;

    out.clear();
    out.reserve (count);
    const auto* bytes = static_cast<const std::uint8_t*> (decoded.getData());
    const std::size_t size = decoded.getDataSize();
    for (std::size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != 0)
        {
            out.push_back (bytes[i]);
        }
        else
        {
            // A zero must be followed by a non-zero length, so a trailing zero or a length of 0
            // (which rleEncode never writes) fails.
            if (i + 1 >= size || bytes[i + 1] == 0)
                return false;
            // Appends bytes[i + 1] zeros.
            out.insert (out.end(), bytes[i + 1], (std::uint8_t) 0);
            ++i;
        }
        // More than asked for can only fail: stop before a hostile text grows the vector.
        if (out.size() > count)
            return false;
    }
    // Too few bytes fail as well as too many.
    return out.size() == count;
}
} // namespace detail

//==============================================================================
juce::String traceToText (const LevelTrace& trace)
{
    // An unusable trace is stored as empty text, which traceFromText refuses.
    if (! trace.usable())
        return {};

    juce::String text;
    // One decimal keeps the rate readable by readNumber: 48000 gives "48000.0", and codes 1,2,3
    // give the field "AQID".
    appendFixed (text, trace.sampleRate, 1);
    text << ":" << trace.hopSamples << ":" << juce::String ((juce::uint64) trace.peakCodes.size()) << ":";
    const auto peaks = detail::rleEncode (trace.peakCodes);
    const auto meanSquares = detail::rleEncode (trace.meanSquareCodes);
    text << juce::Base64::toBase64 (peaks.data(), peaks.size()) << ":"
         << juce::Base64::toBase64 (meanSquares.data(), meanSquares.size());
    return text;
}

bool traceFromText (const juce::String& text, LevelTrace& out)
{
    // Reset first so that every false return leaves `out` empty.
    out = {};
    if (text.isEmpty() || text.containsChar ('"'))
        return false;

    const auto utf8 = text.toStdString();
    const auto parts = splitAt (utf8, ':');
    if (parts.size() != 5)
        return false;

    double rate = 0.0;
    // Written as a negated range test so that a NaN rate, failing both comparisons, is refused
    // too.
    if (! readNumber (parts[0], rate) || ! (rate >= kLowestSampleRate && rate <= kHighestSampleRate))
        return false;
    // Only leading digits count, so "256x" reads as 256 and an empty field as 0, which the lower
    // bound refuses.
    const long long hop = leadingDigits (parts[1]);
    if (hop < 1 || hop > 1048576)
        return false;
    const long long count = leadingDigits (parts[2]);
    if (count < 1 || count > 16777216)
        return false;

    LevelTrace trace;
    trace.sampleRate = rate;
    trace.hopSamples = (int) hop;
    // The fields are views into `utf8`, so each is copied into a String while `utf8` is still
    // alive.
    if (! detail::rleDecode (juce::String::fromUTF8 (parts[3].data(), (int) parts[3].size()), (std::size_t) count,
                             trace.peakCodes)
        || ! detail::rleDecode (juce::String::fromUTF8 (parts[4].data(), (int) parts[4].size()), (std::size_t) count,
                                trace.meanSquareCodes))
        return false;

    // `out` receives the trace only after both streams decode to `count` bytes.
    out = std::move (trace);
    return true;
}

//==============================================================================
juce::String driveEqToText (const DriveEqTable& table)
{
    if (! table.valid)
        return {};

    juce::String text;
    for (int k = 0; k < kDriveTypes; ++k)
    {
        text << k << "=";
        // Amount index 0 is never stored; the stored gains start at index 1 of kDriveEqAmountPct.
        for (size_t a = 1; a < kDriveEqAmountPct.size(); ++a)
        {
            if (a > 1)
                text << ",";
            appendFixed (text, (double) table.makeupDb[(size_t) k][a], 3);
        }
        text << " ";
    }
    // Trimming drops the trailing space after the last type.
    return text.trim();
}

juce::String makeupCurveToText (const MakeupCurve& curve)
{
    if (! curve.valid)
        return {};

    juce::String text;
    for (int i = 0; i < kMakeupCurvePoints; ++i)
    {
        appendFixed (text, (double) curve.grDb[(size_t) i], 4);
        text << ":";
        appendFixed (text, (double) curve.correctionDb[(size_t) i], 4);
        text << " ";
    }
    return text.trim();
}

MakeupCurve makeupCurveFromText (const juce::String& text)
{
    // No letters of "inf" or "nan" and no blanks, so only finite decimal and exponent forms can
    // pass.
    static constexpr std::string_view kNumberChars { "0123456789+-.eE" };

    const auto utf8 = text.trim().toStdString();
    // A double space yields an empty token, which either changes the token count or fails
    // readFiniteNumber.
    const auto tokens = splitAt (utf8, ' ');
    if (tokens.size() != (size_t) kMakeupCurvePoints)
        return {};

    std::array<double, kMakeupCurvePoints> in {}, outValues {};
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        const auto pair = splitAt (tokens[i], ':');
        double x = 0.0, y = 0.0;
        if (pair.size() != 2 || ! detail::readFiniteNumber (pair[0], kNumberChars, x)
            || ! detail::readFiniteNumber (pair[1], kNumberChars, y))
            return {};
        // Inputs must lie in 0..200 and never decrease; equal neighbouring inputs are allowed.
        if (x < 0.0 || x > 200.0 || (i > 0 && x < in[i - 1]))
            return {};
        in[i] = x;
        outValues[i] = y;
    }
    // The first point must be exactly 0:0.
    if (in[0] != 0.0 || outValues[0] != 0.0)
        return {};

    MakeupCurve curve;
    for (size_t i = 0; i < (size_t) kMakeupCurvePoints; ++i)
    {
        curve.grDb[i] = (float) in[i];
        // The input is already within 0..200, so a plain cast is enough; toFloat keeps the
        // conversion of a very large output defined.
        curve.correctionDb[i] = toFloat (outValues[i]);
    }
    curve.valid = true;
    return curve;
}

juce::String makeupCurveSetToText (const std::array<MakeupCurve, 3>& curves)
{
    for (const auto& c : curves)
        if (! c.valid)
            return {};
    return makeupCurveToText (curves[0]) + "|" + makeupCurveToText (curves[1]) + "|" + makeupCurveToText (curves[2]);
}

juce::String levelHistogramToText (const LevelHistogram& histogram)
{
    if (! histogram.valid)
        return {};

    juce::String text;
    for (int bin = 0; bin < kLevelHistBins; ++bin)
    {
        const float weight = histogram.weight[(size_t) bin];
        // The negated test skips zero, negative and NaN weights alike.
        if (! (weight > 0.0f))
            continue;
        text << bin << ":";
        // Six significant digits in printf %g style: 0.125 gives "0.125" and 1e-7 gives "1e-07".
        appendNumber (text, (double) weight, std::chars_format::general, 6);
        text << ":";
        appendFixed (text, (double) histogram.crestDb[(size_t) bin], 3);
        text << " ";
    }
    return text.trim();
}

//==============================================================================
bool isParamChild (const juce::ValueTree& child, const juce::String& id)
{
    return child.hasType (keys::paramType) && child.getProperty (keys::paramId).toString() == id;
}

bool paramValueInTree (const juce::ValueTree& state, const juce::String& id, float& out)
{
    // The first match wins; any later duplicate id is ignored.
    for (const auto& child : state)
    {
        if (isParamChild (child, id))
        {
            // The framework's own reading (for a text its C-locale reader, which also takes
            // "nan" and "inf"), so the value is the one replaceState gives the parameter.
            out = toFloat ((double) child.getProperty (keys::paramValue));
            return true;
        }
    }
    return false;
}

void setParamValueInTree (juce::ValueTree& state, const juce::String& id, float value)
{
    for (auto child : state)
        if (isParamChild (child, id))
            child.setProperty (keys::paramValue, (double) value, nullptr);
}

//==============================================================================
bool loadMeasurements (const juce::ValueTree& state, LearnMeasurements& out, TraceTextCache* cache)
{
    const auto* validFlag = state.getPropertyPointer (keys::valid);
    // An absent flag and a false flag both mean no learned data, and `out` is left untouched.
    if (validFlag == nullptr || ! (bool) *validFlag)
        return false;

    // Fields that are missing or unreadable take the values of a default-constructed
    // LearnMeasurements.
    const LearnMeasurements defaults;
    LearnMeasurements m;
    m.valid = true;
    m.p50 = readFloatOr (state, keys::p50, defaults.p50);
    m.p75 = readFloatOr (state, keys::p75, defaults.p75);
    m.p90 = readFloatOr (state, keys::p90, defaults.p90);
    m.p95 = readFloatOr (state, keys::p95, defaults.p95);
    m.peak = readFloatOr (state, keys::peak, defaults.peak);
    m.rms = readFloatOr (state, keys::rms, defaults.rms);
    m.crest = readFloatOr (state, keys::crest, defaults.crest);
    m.rise = readFloatOr (state, keys::rise, defaults.rise);
    m.decay = readFloatOr (state, keys::decay, defaults.decay);
    m.onsetRate = readFloatOr (state, keys::onsetRate, defaults.onsetRate);
    m.onsetIvl = readFloatOr (state, keys::onsetIvl, defaults.onsetIvl);
    m.hf = readFloatOr (state, keys::hf, defaults.hf);
    m.sustain = readFloatOr (state, keys::sustain, defaults.sustain);
    m.seconds = readFloatOr (state, keys::seconds, defaults.seconds);
    m.riseN = readIntProperty (state.getProperty (keys::riseN), defaults.riseN);
    m.decayN = readIntProperty (state.getProperty (keys::decayN), defaults.decayN);

    const auto text = state.getProperty (keys::trace).toString();

    // Only a usable cached trace is reused, so a text that failed to decode is decoded again on
    // each call.
    if (cache != nullptr && cache->trace.usable() && cache->text == text)
    {
        m.trace = cache->trace;
    }
    else
    {
        traceFromText (text, m.trace); // empty on any failure
        if (cache != nullptr)
        {
            cache->text = text;
            cache->trace = m.trace;
        }
    }

    // Measurements without a usable trace are discarded, and `out` is reset instead of left as it
    // was.
    if (! m.trace.usable())
    {
        out = {};
        return false;
    }
    out = std::move (m);
    return true;
}
} // namespace vx9
