/*
 * Checks the text and byte codecs that keep learned measurements, drive EQ tables, makeup curves
 * and level histograms in a state tree, along with the number and property readers they use. Level
 * traces are turned into zero-run coded bytes by rleEncode and then into Base64 inside a
 * colon-separated text, which loadMeasurements reads back, optionally through a TraceTextCache
 * that remembers the last text it decoded. Most tests are tables of cases that pair an input with
 * whether it must be accepted and what a rejected read must leave behind. One test swaps the
 * global C++ locale for one with a decimal comma and restores it before its checks run.
 */
#include "state/StateCodecs.h"
#include "state/StateKeys.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <locale>
#include <random>
#include <sstream>

using vx9::detail::rleDecode;
using vx9::detail::rleEncode;

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Lets cases be written as the coded byte stream itself, turned into the Base64 text that
// rleDecode takes.
juce::String base64Of (const Bytes& bytes)
{
    return juce::Base64::toBase64 (bytes.data(), bytes.size());
}

/** A trace with silent stretches, loud hops and every code value somewhere. */
vx9::LevelTrace sampleTrace (std::size_t hops, unsigned seed)
{
    // A fixed seed makes each trace the same on every run, so a failure can be reproduced.
    std::mt19937 rng (seed);
    vx9::LevelTrace t;
    t.sampleRate = 48000.0;
    t.hopSamples = 48;
    for (std::size_t i = 0; i < hops; ++i)
    {
        // Hops 700 to 1399, 2800 to 3499 and so on are zero. For example, hop 750 gives 750 / 700
        // = 1 and 1 % 3 = 1. These runs are longer than 255, so the encoder has to split them.
        const bool silent = (i / 700) % 3 == 1; // runs of 700 zero codes
        // Loud hops draw any value from 0 to 255, so short zero runs also appear among them.
        t.peakCodes.push_back (silent ? 0 : (std::uint8_t) (rng() % 256));
        t.meanSquareCodes.push_back (silent ? 0 : (std::uint8_t) (rng() % 256));
    }
    return t;
}

/** A state tree holding a complete set of learned measurements with the given trace text. */
juce::ValueTree learnedState (const juce::String& traceText)
{
    // Each measurement gets a different value, so a property read into the wrong field shows up in
    // the checks.
    juce::ValueTree s ("PARAMETERS");
    // Without this flag loadMeasurements reads nothing, as LoadMeasurementsWithoutLearnedData
    // shows.
    s.setProperty (vx9::keys::valid, true, nullptr);
    s.setProperty (vx9::keys::p50, -20.5, nullptr);
    s.setProperty (vx9::keys::p75, -15.25, nullptr);
    s.setProperty (vx9::keys::p90, -10.0, nullptr);
    s.setProperty (vx9::keys::p95, -8.0, nullptr);
    s.setProperty (vx9::keys::peak, -1.5, nullptr);
    s.setProperty (vx9::keys::rms, -18.0, nullptr);
    s.setProperty (vx9::keys::crest, 16.5, nullptr);
    s.setProperty (vx9::keys::rise, 7.5, nullptr);
    s.setProperty (vx9::keys::riseN, 12, nullptr);
    s.setProperty (vx9::keys::decay, 150.0, nullptr);
    s.setProperty (vx9::keys::decayN, 9, nullptr);
    s.setProperty (vx9::keys::onsetRate, 2.5, nullptr);
    s.setProperty (vx9::keys::onsetIvl, 400.0, nullptr);
    s.setProperty (vx9::keys::hf, 0.3, nullptr);
    s.setProperty (vx9::keys::sustain, 0.6, nullptr);
    s.setProperty (vx9::keys::seconds, 8.0, nullptr);
    // The trace text is the only property the tests vary through this helper.
    s.setProperty (vx9::keys::trace, traceText, nullptr);
    return s;
}

vx9::MakeupCurve sampleCurve (float scale)
{
    vx9::MakeupCurve c;
    c.valid = true;
    for (int i = 0; i < vx9::kMakeupCurvePoints; ++i)
    {
        c.grDb[(size_t) i] = i == 0 ? 0.0f : (float) i * 1.5f;
        c.correctionDb[(size_t) i] = i == 0 ? 0.0f : scale * (float) i * -0.3125f;
    }
    return c;
}

/** The text a well-formed curve text has, built from its points here. */
juce::String curveText (const std::vector<std::pair<const char*, const char*>>& points)
{
    // Joins "input:output" tokens with single blanks, the layout makeupCurveFromText accepts.
    juce::StringArray tokens;
    for (const auto& p : points)
        tokens.add (juce::String (p.first) + ":" + p.second);
    return tokens.joinIntoString (" ");
}

// The baseline curve is 13 points that start at (0, 0), with inputs rising to 30 and falling
// outputs. The cases change one point of it at a time.
std::vector<std::pair<const char*, const char*>> validPoints()
{
    return { { "0.0000", "0.0000" },   { "1.0000", "-0.1000" },  { "2.0000", "-0.2000" },  { "3.0000", "-0.3000" },
             { "4.0000", "-0.4000" },  { "5.0000", "-0.5000" },  { "6.0000", "-0.6000" },  { "8.0000", "-0.7000" },
             { "10.0000", "-0.8000" }, { "12.0000", "-0.9000" }, { "15.0000", "-1.0000" }, { "20.0000", "-1.1000" },
             { "30.0000", "-1.2000" } };
}
} // namespace

//==============================================================================
TEST (StateCodecs, RleDecodeCases)
{
    // In the coded form, a zero byte followed by a length n stands for n zeros, and any other byte
    // stands for itself. Decoding must yield exactly count bytes, so {5, 0, 3, 7} with count 5
    // gives 5, 0, 0, 0, 7.
    struct Case
    {
        const char* name;
        juce::String text;
        std::size_t count;
        bool ok;
        Bytes expected;
    };
    // A run length of 0, a trailing zero with no length, counts one off in either direction, and
    // broken Base64 must all be rejected.
    const Case cases[] = {
        { "zero run of three", base64Of ({ 5, 0, 3, 7 }), 5, true, { 5, 0, 0, 0, 7 } },
        { "count one short", base64Of ({ 5, 0, 3, 7 }), 4, false, {} },
        { "count one long", base64Of ({ 5, 0, 3, 7 }), 6, false, {} },
        { "zero as the last byte", base64Of ({ 5, 0 }), 1, false, {} },
        { "zero as the last byte, count 2", base64Of ({ 5, 0 }), 2, false, {} },
        { "run length 0", base64Of ({ 5, 0, 0, 7 }), 2, false, {} },
        { "run of 255", base64Of ({ 0, 255 }), 255, true, Bytes (255, 0) },
        { "no zeros", base64Of ({ 1, 2, 255 }), 3, true, { 1, 2, 255 } },
        { "not Base64", "AB$D", 1, false, {} },
        { "Base64 cut short", base64Of ({ 1, 2, 3, 4 }).dropLastCharacters (1), 4, false, {} },
        { "padding too early", "A===", 1, false, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The stray 99 shows that a successful decode replaces the vector's contents rather than
        // appending to them.
        Bytes out { 99 };
        // The output is compared only on success, because these cases specify nothing about it on
        // failure.
        EXPECT_EQ (rleDecode (c.text, c.count, out), c.ok);
        if (c.ok)
        {
            EXPECT_EQ (out, c.expected);
        }
    }
}

TEST (StateCodecs, RleEncodeSplitsLongZeroRuns)
{
    // A run length fits in one byte, so 600 zeros split into 255 + 255 + 90.
    const Bytes codes (600, 0);
    EXPECT_EQ (rleEncode (codes), (Bytes { 0, 255, 0, 255, 0, 90 }));
    // Even a single trailing zero gets its own length byte of 1.
    EXPECT_EQ (rleEncode (Bytes { 3, 0, 0, 4, 0 }), (Bytes { 3, 0, 2, 4, 0, 1 }));
    EXPECT_EQ (rleEncode (Bytes (255, 0)), (Bytes { 0, 255 }));
    // 256 zeros need a second run of length 1.
    EXPECT_EQ (rleEncode (Bytes (256, 0)), (Bytes { 0, 255, 0, 1 }));
    // Empty input codes to no bytes.
    EXPECT_TRUE (rleEncode ({}).empty());
}

TEST (StateCodecs, RleRoundTrip)
{
    std::mt19937 rng (17);
    for (int trial = 0; trial < 200; ++trial)
    {
        SCOPED_TRACE (trial);
        // Mostly zeros in some trials, none in others, runs of any length.
        const unsigned zeroShare = (unsigned) trial % 5 * 25;
        // Lengths from 1 to 3000 allow zero runs well past 255 when zeros are common.
        Bytes codes ((size_t) (1 + rng() % 3000));
        for (auto& b : codes)
            b = (rng() % 100 < zeroShare) ? 0 : (std::uint8_t) (1 + rng() % 255);
        const auto coded = rleEncode (codes);
        Bytes out;
        // An ASSERT stops the whole test at the first failing trial, and SCOPED_TRACE names that
        // trial.
        ASSERT_TRUE (rleDecode (base64Of (coded), codes.size(), out));
        ASSERT_EQ (out, codes);
    }
}

//==============================================================================
TEST (StateCodecs, TraceTextFormat)
{
    // The expected layout is rate with one decimal, hop, hop count before coding, peak codes, and
    // mean-square codes, each code list being zero-run coded and then Base64.
    vx9::LevelTrace t;
    t.sampleRate = 44100.0;
    t.hopSamples = 44;
    t.peakCodes = { 200, 0, 0, 0, 188 };
    t.meanSquareCodes = { 194, 0, 0, 0, 180 };
    const auto text = vx9::traceToText (t);
    // The three zeros code as 0, 3, so five hops become four bytes.
    EXPECT_EQ (text, "44100.0:44:5:" + base64Of ({ 200, 0, 3, 188 }) + ":" + base64Of ({ 194, 0, 3, 180 }));

    // The rate is written with one decimal, so 88200.04 comes out as 88200.0.
    t.sampleRate = 88200.04;
    EXPECT_TRUE (vx9::traceToText (t).startsWith ("88200.0:44:5:"));

    // A default LevelTrace, which has no codes, gives empty text.
    EXPECT_TRUE (vx9::traceToText (vx9::LevelTrace {}).isEmpty());
}

TEST (StateCodecs, TraceRoundTripThroughLoadMeasurements)
{
    // 5000 hops include the silent stretches and random codes across the whole byte range.
    const auto trace = sampleTrace (5000, 3);
    const auto state = learnedState (vx9::traceToText (trace));

    vx9::LearnMeasurements m;
    // A null cache means the text is decoded directly.
    ASSERT_TRUE (vx9::loadMeasurements (state, m, nullptr));
    EXPECT_TRUE (m.valid);
    EXPECT_EQ (m.trace.sampleRate, 48000.0);
    EXPECT_EQ (m.trace.hopSamples, 48);
    EXPECT_EQ (m.trace.peakCodes, trace.peakCodes);
    EXPECT_EQ (m.trace.meanSquareCodes, trace.meanSquareCodes);
    EXPECT_FLOAT_EQ (m.p50, -20.5f);
    EXPECT_FLOAT_EQ (m.p75, -15.25f);
    EXPECT_FLOAT_EQ (m.p90, -10.0f);
    EXPECT_FLOAT_EQ (m.p95, -8.0f);
    EXPECT_FLOAT_EQ (m.peak, -1.5f);
    EXPECT_FLOAT_EQ (m.rms, -18.0f);
    EXPECT_FLOAT_EQ (m.crest, 16.5f);
    EXPECT_FLOAT_EQ (m.rise, 7.5f);
    EXPECT_EQ (m.riseN, 12);
    EXPECT_FLOAT_EQ (m.decay, 150.0f);
    EXPECT_EQ (m.decayN, 9);
    EXPECT_FLOAT_EQ (m.onsetRate, 2.5f);
    EXPECT_FLOAT_EQ (m.onsetIvl, 400.0f);
    EXPECT_FLOAT_EQ (m.hf, 0.3f);
    EXPECT_FLOAT_EQ (m.sustain, 0.6f);
    EXPECT_FLOAT_EQ (m.seconds, 8.0f);

    // The same through the XML form a host stores, where every property becomes a text.
    const auto reloaded = juce::ValueTree::fromXml (*state.createXml());
    vx9::LearnMeasurements m2;
    ASSERT_TRUE (vx9::loadMeasurements (reloaded, m2, nullptr));
    EXPECT_EQ (m2.trace.peakCodes, trace.peakCodes);
    EXPECT_FLOAT_EQ (m2.p75, -15.25f);
    EXPECT_EQ (m2.decayN, 9);
}

TEST (StateCodecs, TraceAcceptanceRules)
{
    // These decode to 10, 0, 0, 30 and 11, 12, 0, 0, four codes each, matching a count of 4.
    const juce::String peaks = base64Of ({ 10, 0, 2, 30 });
    const juce::String squares = base64Of ({ 11, 12, 0, 2 });
    struct Case
    {
        const char* name;
        juce::String text;
        bool present;
    };
    // The cases accept rates from 8000 to 768000 and hops from 1 to 1048576. The hop field is read
    // by its leading digits, so "48ms" passes. The stated count must match the four decoded codes.
    // Exactly five fields are required, with no quotes.
    const Case cases[] = {
        { "well formed", "48000.0:48:4:" + peaks + ":" + squares, true },
        { "rate 8000", "8000.0:8:4:" + peaks + ":" + squares, true },
        { "rate 768000", "768000.0:768:4:" + peaks + ":" + squares, true },
        { "rate 7999.0", "7999.0:48:4:" + peaks + ":" + squares, false },
        { "rate 768000.1", "768000.1:48:4:" + peaks + ":" + squares, false },
        { "rate not a number", "fast:48:4:" + peaks + ":" + squares, false },
        { "rate nan", "nan:48:4:" + peaks + ":" + squares, false },
        { "hop 0", "48000.0:0:4:" + peaks + ":" + squares, false },
        { "hop 1048576", "48000.0:1048576:4:" + peaks + ":" + squares, true },
        { "hop 1048577", "48000.0:1048577:4:" + peaks + ":" + squares, false },
        { "hop with trailing letters", "48000.0:48ms:4:" + peaks + ":" + squares, true },
        { "hop negative", "48000.0:-48:4:" + peaks + ":" + squares, false },
        { "count 3, codes of 4", "48000.0:48:3:" + peaks + ":" + squares, false },
        { "count 5, codes of 4", "48000.0:48:5:" + peaks + ":" + squares, false },
        { "count 16777217", "48000.0:48:16777217:" + peaks + ":" + squares, false },
        { "count of 30 digits", "48000.0:48:999999999999999999999999999999:" + peaks + ":" + squares, false },
        { "four fields", "48000.0:48:4:" + peaks, false },
        { "six fields", "48000.0:48:4:" + peaks + ":" + squares + ":", false },
        { "peak codes not Base64", "48000.0:48:4:!!!!:" + squares, false },
        { "mean-square codes missing", "48000.0:48:4:" + peaks + ":", false },
        { "quoted", "\"48000.0:48:4:" + peaks + ":" + squares + "\"", false },
        { "empty", "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vx9::LearnMeasurements m;
        // The 12 proves that a rejected trace resets the measurements instead of keeping the
        // caller's value.
        m.p50 = 12.0f; // must be reset when the trace fails
        EXPECT_EQ (vx9::loadMeasurements (learnedState (c.text), m, nullptr), c.present);
        // A rejected trace makes the whole result invalid even though every other property is
        // readable.
        EXPECT_EQ (m.valid, c.present);
        if (! c.present)
        {
            // -100 is the p50 that this test expects after the reset.
            EXPECT_FLOAT_EQ (m.p50, -100.0f);
            EXPECT_TRUE (m.trace.peakCodes.empty());
        }
    }
}

// Unlike a bad trace, a missing or false valid flag makes loadMeasurements return false and leave
// the caller's measurements untouched.
TEST (StateCodecs, LoadMeasurementsWithoutLearnedData)
{
    const auto good = vx9::traceToText (sampleTrace (100, 1));
    struct Case
    {
        const char* name;
        juce::var validFlag; // void: property absent
    };
    // The text "0" counts as false, just as a real false does.
    const Case cases[] = { { "no valid flag", {} }, { "valid false", false }, { "valid text 0", "0" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto state = learnedState (good);
        if (c.validFlag.isVoid())
            state.removeProperty (vx9::keys::valid, nullptr);
        else
            state.setProperty (vx9::keys::valid, c.validFlag, nullptr);
        vx9::LearnMeasurements m;
        m.valid = true;
        m.p50 = 5.0f;
        EXPECT_FALSE (vx9::loadMeasurements (state, m, nullptr));
        // Left as it was.
        EXPECT_TRUE (m.valid);
        EXPECT_FLOAT_EQ (m.p50, 5.0f);
    }
}

// Each unreadable property falls back to its own default while the rest still load. Missing
// values, words, nan, and a double too large for float all give the default. The int fields
// truncate "3.7" to 3 and clamp 1e12 to the largest int.
TEST (StateCodecs, LoadMeasurementsFallsBackPerField)
{
    auto state = learnedState (vx9::traceToText (sampleTrace (100, 1)));
    state.removeProperty (vx9::keys::rise, nullptr);
    state.setProperty (vx9::keys::decay, "slow", nullptr);
    state.setProperty (vx9::keys::hf, "nan", nullptr);
    state.setProperty (vx9::keys::crest, 1.0e300, nullptr);
    state.setProperty (vx9::keys::riseN, "3.7", nullptr);
    state.setProperty (vx9::keys::decayN, 1.0e12, nullptr);
    vx9::LearnMeasurements m;
    ASSERT_TRUE (vx9::loadMeasurements (state, m, nullptr));
    // A default-constructed LearnMeasurements supplies the expected fallback values.
    const vx9::LearnMeasurements defaults;
    EXPECT_EQ (m.rise, defaults.rise);
    EXPECT_EQ (m.decay, defaults.decay);
    EXPECT_EQ (m.hf, defaults.hf);
    EXPECT_EQ (m.crest, defaults.crest);
    EXPECT_EQ (m.riseN, 3);
    EXPECT_EQ (m.decayN, std::numeric_limits<int>::max());
    EXPECT_FLOAT_EQ (m.p50, -20.5f);
}

TEST (StateCodecs, TraceCacheSparesDecodingTheSameText)
{
    const auto trace = sampleTrace (2000, 5);
    const auto text = vx9::traceToText (trace);
    const auto state = learnedState (text);

    // The cache holds the last trace text together with its decoded trace.
    vx9::TraceTextCache cache;
    vx9::LearnMeasurements m;
    ASSERT_TRUE (vx9::loadMeasurements (state, m, &cache));
    EXPECT_EQ (cache.text, text);
    EXPECT_EQ (cache.trace.peakCodes, trace.peakCodes);
    EXPECT_EQ (cache.trace.meanSquareCodes, trace.meanSquareCodes);

    // A cache entry for this text is taken as it is: mark it to see it come back.
    cache.trace.peakCodes[0] = (std::uint8_t) (cache.trace.peakCodes[0] ^ 0x55);
    ASSERT_TRUE (vx9::loadMeasurements (state, m, &cache));
    EXPECT_EQ (m.trace.peakCodes[0], cache.trace.peakCodes[0]);
    EXPECT_NE (m.trace.peakCodes[0], trace.peakCodes[0]);

    // Another text is decoded anew and replaces the entry.
    const auto other = sampleTrace (300, 6);
    // A different text misses the cache, is decoded, and then overwrites the entry.
    ASSERT_TRUE (vx9::loadMeasurements (learnedState (vx9::traceToText (other)), m, &cache));
    EXPECT_EQ (m.trace.peakCodes, other.peakCodes);
    EXPECT_EQ (cache.trace.peakCodes, other.peakCodes);

    // A text that fails is remembered with an empty result, and a failed entry is never reused.
    ASSERT_FALSE (vx9::loadMeasurements (learnedState ("7999.0:1:1:AA==:AA=="), m, &cache));
    EXPECT_EQ (cache.text, "7999.0:1:1:AA==:AA==");
    EXPECT_TRUE (cache.trace.peakCodes.empty());
    EXPECT_EQ (cache.trace.sampleRate, 0.0);
    // Loading the good text after a failed entry decodes it again and returns the right codes.
    ASSERT_TRUE (vx9::loadMeasurements (state, m, &cache));
    EXPECT_EQ (m.trace.peakCodes, trace.peakCodes);
}

//==============================================================================
TEST (StateCodecs, DriveEqText)
{
    // Each drive type k writes "k=" and then entries 1 onward of its row, comma-separated with
    // three decimals, with a blank between types. So -12.3456 becomes -12.346, and type 0's -0.0f
    // keeps its sign as -0.000.
    vx9::DriveEqTable table;
    table.valid = true;
    for (int k = 0; k < vx9::kDriveTypes; ++k)
        table.makeupDb[(size_t) k] = { 0.0f, -0.5f * (float) k, -1.25f, 2.0f + (float) k, -12.3456f };
    EXPECT_EQ (vx9::driveEqToText (table), "0=-0.000,-1.250,2.000,-12.346 1=-0.500,-1.250,3.000,-12.346 "
                                           "2=-1.000,-1.250,4.000,-12.346 3=-1.500,-1.250,5.000,-12.346");
    // The 0 % entry is never written, whatever it holds.
    table.makeupDb[0][0] = 7.0f;
    EXPECT_TRUE (vx9::driveEqToText (table).startsWith ("0=-0.000,-1.250"));

    // An invalid table gives empty text.
    table.valid = false;
    EXPECT_TRUE (vx9::driveEqToText (table).isEmpty());
}

TEST (StateCodecs, DriveEqTextReadsBack)
{
    // Round trip through an independent C-locale reader of the same layout.
    vx9::DriveEqTable table;
    table.valid = true;
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> gain (-24.0f, 24.0f);
    // Only entries 1 onward are filled, since entry 0 never reaches the text.
    for (auto& row : table.makeupDb)
        for (size_t a = 1; a < row.size(); ++a)
            row[a] = gain (rng);

    std::istringstream in (vx9::driveEqToText (table).toStdString());
    // Using the classic locale keeps this reader independent of whatever global locale is
    // installed.
    in.imbue (std::locale::classic());
    for (int k = 0; k < vx9::kDriveTypes; ++k)
    {
        SCOPED_TRACE (k);
        int type = -1;
        char eq = 0;
        in >> type >> eq;
        ASSERT_EQ (type, k);
        ASSERT_EQ (eq, '=');
        for (size_t a = 1; a < vx9::kDriveEqAmountPct.size(); ++a)
        {
            double v = 0.0;
            in >> v;
            // A tolerance of 0.0005 is half the last written decimal.
            EXPECT_NEAR (v, table.makeupDb[(size_t) k][a], 0.0005);
            // The last amount in a row has no comma after it.
            if (a + 1 < vx9::kDriveEqAmountPct.size())
            {
                char comma = 0;
                in >> comma;
                ASSERT_EQ (comma, ',');
            }
        }
    }
}

//==============================================================================
TEST (StateCodecs, MakeupCurveTextRoundTrip)
{
    const auto curve = sampleCurve (1.0f);
    const auto text = vx9::makeupCurveToText (curve);
    // Points are written as "gr:correction" with four decimals and separated by single blanks.
    EXPECT_TRUE (text.startsWith ("0.0000:0.0000 1.5000:-0.3125 3.0000:-0.6250 "));
    EXPECT_FALSE (text.endsWithChar (' '));
    const auto back = vx9::makeupCurveFromText (text);
    ASSERT_TRUE (back.valid);
    // The comparison can be exact because every sample value has a four-decimal form.
    EXPECT_EQ (back.grDb, curve.grDb);
    EXPECT_EQ (back.correctionDb, curve.correctionDb);

    // Four decimals: values between them come back rounded.
    auto odd = curve;
    // -1.234567 is written as -1.2346, so the value read back is the rounded one.
    odd.correctionDb[5] = -1.234567f;
    const auto oddBack = vx9::makeupCurveFromText (vx9::makeupCurveToText (odd));
    ASSERT_TRUE (oddBack.valid);
    EXPECT_FLOAT_EQ (oddBack.correctionDb[5], -1.2346f);

    // A default curve, which is invalid, gives empty text.
    EXPECT_TRUE (vx9::makeupCurveToText (vx9::MakeupCurve {}).isEmpty());
}

TEST (StateCodecs, MakeupCurveFromTextCases)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool valid;
    };
    // Builds the baseline text with one point replaced.
    auto with = [] (size_t index, const char* in, const char* out) {
        auto p = validPoints();
        p[index] = { in, out };
        return curveText (p);
    };
    // Truncates the baseline or pads it with (30, 0) points. Equal inputs are allowed, so 14
    // points fail only because of their count.
    auto firstN = [] (size_t n) {
        auto p = validPoints();
        p.resize (n, { "30.0000", "0.0000" });
        return curveText (p);
    };
    // The rules shown are exactly 13 points, a first point of (0, 0), inputs that never fall
    // (equal is fine) and that go no higher than 200, and numbers with an optional sign, point and
    // exponent. Outer blanks are allowed, but the points must be separated by single blanks.
    const Case cases[] = {
        { "13 rising points from (0, 0)", curveText (validPoints()), true },
        { "equal inputs", with (2, "1.0000", "0.5"), true },
        { "input 200", with (12, "200", "0"), true },
        { "plus sign and exponent", with (12, "+3.0e1", "-1E-1"), true },
        { "surrounding blanks", " " + curveText (validPoints()) + " ", true },
        { "12 points", firstN (12), false },
        { "14 points", firstN (14), false },
        { "decreasing input", with (5, "3.5000", "0"), false },
        { "input 200.5", with (12, "200.5", "0"), false },
        { "negative input", with (1, "-1", "0"), false },
        { "first point (0, 0.5)", with (0, "0.0000", "0.5000"), false },
        { "first point (1, 0)", with (0, "1.0000", "0.0000"), false },
        { "letters", with (4, "4.0000", "abc"), false },
        { "nan", with (4, "4.0000", "nan"), false },
        { "overflowing number", with (4, "4.0000", "1e999"), false },
        { "empty output", with (4, "4.0000", ""), false },
        { "two signs", with (4, "4.0000", "--1"), false },
        { "trailing dot junk", with (4, "4.0000", "1.2.3"), false },
        { "three parts", with (4, "4:0", "1"), false },
        { "double blank", curveText (validPoints()).replace (" ", "  "), false },
        { "comma decimal", with (4, "4,0000", "0"), false },
        { "empty", "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto curve = vx9::makeupCurveFromText (c.text);
        EXPECT_EQ (curve.valid, c.valid);
        if (! c.valid)
        {
            // A rejected text must give an all-default curve, not a partly filled one.
            const vx9::MakeupCurve zero;
            EXPECT_EQ (curve.grDb, zero.grDb);
            EXPECT_EQ (curve.correctionDb, zero.correctionDb);
        }
    }
}

TEST (StateCodecs, CurveSetText)
{
    const std::array<vx9::MakeupCurve, 3> curves { sampleCurve (1.0f), sampleCurve (2.0f), sampleCurve (3.0f) };
    const auto text = vx9::makeupCurveSetToText (curves);
    // The set text is the three curve texts joined by "|".
    const auto parts = juce::StringArray::fromTokens (text, "|", "");
    ASSERT_EQ (parts.size(), 3);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto back = vx9::makeupCurveFromText (parts[i]);
        ASSERT_TRUE (back.valid);
        EXPECT_EQ (back.correctionDb, curves[(size_t) i].correctionDb);
    }

    auto oneInvalid = curves;
    // One invalid curve empties the whole set text.
    oneInvalid[1].valid = false;
    EXPECT_TRUE (vx9::makeupCurveSetToText (oneInvalid).isEmpty());
}

//==============================================================================
TEST (StateCodecs, HistogramText)
{
    vx9::LevelHistogram h;
    h.valid = true;
    h.weight[0] = 0.25f;
    h.crestDb[0] = 6.0f;
    h.weight[3] = 1.0e-7f;
    h.crestDb[3] = 12.3456f;
    h.weight[40] = 0.0f; // left out
    h.crestDb[40] = 9.0f;
    h.weight[80] = 0.7499999f;
    h.crestDb[80] = 0.0f;
    // Weights are written with six significant digits, so 1e-7 stays 1e-07 and 0.7499999 becomes
    // 0.75, and crest values with three decimals. Bins with zero weight are left out.
    EXPECT_EQ (vx9::levelHistogramToText (h), "0:0.25:6.000 3:1e-07:12.346 80:0.75:0.000");

    h.valid = false;
    EXPECT_TRUE (vx9::levelHistogramToText (h).isEmpty());
}

TEST (StateCodecs, HistogramTextReadsBack)
{
    vx9::LevelHistogram h;
    h.valid = true;
    std::mt19937 rng (21);
    for (int bin = 0; bin < vx9::kLevelHistBins; ++bin)
    {
        // About a quarter of the bins keep zero weight and so must be missing from the text.
        if (rng() % 4 == 0)
            continue;
        h.weight[(size_t) bin] = std::uniform_real_distribution<float> (1.0e-6f, 1.0f) (rng);
        h.crestDb[(size_t) bin] = std::uniform_real_distribution<float> (0.0f, 40.0f) (rng);
    }
    std::istringstream in (vx9::levelHistogramToText (h).toStdString());
    in.imbue (std::locale::classic());
    std::array<bool, vx9::kLevelHistBins> seen {};
    std::string token;
    while (in >> token)
    {
        SCOPED_TRACE (token);
        std::istringstream t (token);
        t.imbue (std::locale::classic());
        int bin = -1;
        double weight = 0.0, crest = 0.0;
        char c1 = 0, c2 = 0;
        t >> bin >> c1 >> weight >> c2 >> crest;
        ASSERT_TRUE (bin >= 0 && bin < vx9::kLevelHistBins);
        ASSERT_EQ (c1, ':');
        ASSERT_EQ (c2, ':');
        seen[(size_t) bin] = true;
        // A relative tolerance suits six significant digits, which a fixed one would not.
        EXPECT_NEAR (weight, h.weight[(size_t) bin], h.weight[(size_t) bin] * 1.0e-5); // six digits
        EXPECT_NEAR (crest, h.crestDb[(size_t) bin], 0.0005);
    }
    for (int bin = 0; bin < vx9::kLevelHistBins; ++bin)
        EXPECT_EQ (seen[(size_t) bin], h.weight[(size_t) bin] > 0.0f) << "bin " << bin;
}

TEST (StateCodecs, TextsIgnoreTheProcessLocale)
{
    // A global C++ locale with a decimal comma, as a host may install.
    struct CommaPoint : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };
    // std::locale::global returns the previous locale, which is put back below. The new locale
    // takes ownership of the facet.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaPoint));

    vx9::DriveEqTable table;
    table.valid = true;
    table.makeupDb[2][1] = -1.25f;
    const auto eq = vx9::driveEqToText (table);
    const auto curve = vx9::makeupCurveFromText (vx9::makeupCurveToText (sampleCurve (1.0f)));
    vx9::LevelTrace t;
    t.sampleRate = 44100.0;
    t.hopSamples = 44;
    t.peakCodes = t.meanSquareCodes = { 1 };
    const auto traceText = vx9::traceToText (t);

    // The locale is restored before the checks, so nothing after them runs with the comma.
    std::locale::global (previous);
    // Only row 2's first amount is set, so the rest of that row is zeros, written with points and
    // not commas.
    EXPECT_TRUE (eq.contains ("2=-1.250,0.000,0.000,0.000"));
    EXPECT_TRUE (curve.valid);
    EXPECT_TRUE (traceText.startsWith ("44100.0:44:1:"));
}

//==============================================================================
TEST (StateCodecs, ReadNumberCases)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    // A number is accepted with an optional sign, digits with at most one point, and an exponent
    // only if it has digits. Blanks, commas, hex and bare signs are rejected.
    const Case cases[] = {
        { "0", true, 0.0 },       { "-1.25", true, -1.25 }, { "+2.5", true, 2.5 }, { "1e3", true, 1000.0 },
        { "-0.0000", true, 0.0 }, { ".5", true, 0.5 },      { "5.", true, 5.0 },   { "", false, 0 },
        { "+", false, 0 },        { "-", false, 0 },        { "+-1", false, 0 },   { "1-2", false, 0 },
        { "1.2.3", false, 0 },    { "1e", false, 0 },       { "1,5", false, 0 },   { " 1", false, 0 },
        { "0x10", false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // -7 is only a marker. The value is compared on success alone.
        double v = -7.0;
        EXPECT_EQ (vx9::readNumber (c.text, v), c.ok);
        if (c.ok)
        {
            EXPECT_EQ (v, c.value);
        }
    }
}

TEST (StateCodecs, PropertyReaders)
{
    struct Case
    {
        const char* name;
        juce::var value;
        double asDouble;
        int asInt;
    };
    // Numbers, bools and numeric text with surrounding blanks are read. Nan, inf, junk text, void
    // and arrays give the fallback. The int reader truncates toward zero (2.75 gives 2, -2.75
    // gives -2) and clamps values beyond int to the int limits.
    const Case cases[] = {
        { "int", 3, 3.0, 3 },
        { "double", 2.75, 2.75, 2 },
        { "negative double", -2.75, -2.75, -2 },
        { "bool", true, 1.0, 1 },
        { "text", " 4.5 ", 4.5, 4 },
        { "text nan", "nan", -1.0, -1 },
        { "text inf", "-inf", -1.0, -1 },
        { "text junk", "12abc", -1.0, -1 },
        { "huge", 1.0e30, 1.0e30, std::numeric_limits<int>::max() },
        { "huge text", "-1e30", -1.0e30, std::numeric_limits<int>::min() },
        { "void", juce::var(), -1.0, -1 },
        { "array", juce::Array<juce::var> { 1, 2 }, -1.0, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (vx9::readDoubleProperty (c.value, -1.0), c.asDouble);
        EXPECT_EQ (vx9::readIntProperty (c.value, -1), c.asInt);
    }
}

TEST (StateCodecs, ParamValuesInTree)
{
    juce::ValueTree s ("PARAMETERS");
    auto param = [&s] (const char* id, const juce::var& value) {
        juce::ValueTree p ("PARAM");
        p.setProperty ("id", id, nullptr);
        p.setProperty ("value", value, nullptr);
        s.appendChild (p, nullptr);
    };
    // A non-PARAM child with the same id comes first, so lookups must check the child type.
    juce::ValueTree other ("OTHER");
    other.setProperty ("id", "ratio", nullptr);
    other.setProperty ("value", 99.0, nullptr);
    s.appendChild (other, nullptr);
    param ("ratio", 4.0);
    // With the duplicate "ratio", a read takes the first PARAM match, while a write updates every
    // match.
    param ("ratio", 8.0);
    param ("mix", "55.5");

    float v = 0.0f;
    ASSERT_TRUE (vx9::paramValueInTree (s, "ratio", v));
    EXPECT_EQ (v, 4.0f); // the first PARAM child, never the other type
    ASSERT_TRUE (vx9::paramValueInTree (s, "mix", v));
    EXPECT_EQ (v, 55.5f);
    v = -3.0f;
    EXPECT_FALSE (vx9::paramValueInTree (s, "knee", v));
    EXPECT_EQ (v, -3.0f);
    // Ids match case-sensitively.
    EXPECT_FALSE (vx9::paramValueInTree (s, "Ratio", v));

    vx9::setParamValueInTree (s, "ratio", 2.5f);
    // The written value is stored as a double var.
    EXPECT_TRUE (s.getChild (1).getProperty ("value").isDouble());
    EXPECT_EQ ((double) s.getChild (1).getProperty ("value"), 2.5);
    EXPECT_EQ ((double) s.getChild (2).getProperty ("value"), 2.5);
    EXPECT_EQ ((double) s.getChild (0).getProperty ("value"), 99.0);
    vx9::setParamValueInTree (s, "knee", 1.0f); // nothing to set
    // Writing an unknown id adds no child.
    EXPECT_EQ (s.getNumChildren(), 4);
}
