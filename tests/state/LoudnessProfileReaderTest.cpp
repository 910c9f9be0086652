/*
 * Checks how readLoudnessProfile turns a state tree into a profile. Each test starts from
 * learnedState, a tree that reads fully valid, replaces or removes one property, and reads it
 * again. The valid flag, the histogram and the curves each decide whether the whole profile holds,
 * and isInvalidProfile checks that a failed read leaves every flag false and every array at zero.
 * The drive EQ table fails on its own and leaves the profile valid. Clamping, normalising and text
 * that comes back from an XML round trip are checked against worked numbers.
 */
#include "state/LoudnessProfileReader.h"
#include "state/StateKeys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

using vx9::readLoudnessProfile;

namespace
{
// Four types, 0 to 3, each with four gains. The reader puts them at amounts 1 to 4 and keeps
// amount 0 at 0 dB, as the expected table in ReadsALearnedState shows.
constexpr const char* kDriveEqText = "0=-1.250,-2.000,-3.500,-6.000 1=0.500,0.250,0.000,-0.750 "
                                     "2=1.000,2.000,3.000,4.000 3=-0.125,-0.250,-0.500,-1.000";

/** A stored curve: breakpoints at 0, 1, ..., 12 dB with the given corrections (the first is 0). */
std::string curveText (std::initializer_list<float> corrections)
{
    // Each correction becomes an "i:c" pair with four decimals, so { 0, 0.1 } gives "0.0000:0.0000
    // 1.0000:0.1000". The blank after the last pair is dropped below.
    std::string text;
    int i = 0;
    for (const float c : corrections)
    {
        char point[64];
        std::snprintf (point, sizeof (point), "%.4f:%.4f ", (double) i, (double) c);
        text += point;
        ++i;
    }
    text.pop_back();
    return text;
}

/** A curve whose corrections rise by `step` per breakpoint. */
std::string rampCurveText (float step)
{
    // Thirteen breakpoints, so the correction at 12 dB is 12 * step: 1.2 dB for a step of 0.1.
    return curveText ({ 0.0f, step, 2 * step, 3 * step, 4 * step, 5 * step, 6 * step, 7 * step, 8 * step, 9 * step,
                        10 * step, 11 * step, 12 * step });
}

/** A tree as Learn and the timer leave it: measurements valid, two histogram bins, three curves
    and a drive EQ table. */
juce::ValueTree learnedState()
{
    juce::ValueTree state ("PARAMETERS");
    state.setProperty (vx9::keys::valid, true, nullptr);
    // Tokens are bin:weight:crest. The reader normalises the weights, so 1 and 3 read as 0.25 and
    // 0.75.
    state.setProperty (vx9::keys::makeupHist, "40:1:6.000 50:3:9.500", nullptr);
    // Three curves joined by '|', read as OPTO, FET and VCA, with last corrections of 1.2, 2.4 and
    // 3.6 dB.
    state.setProperty (vx9::keys::makeupCurve,
                       juce::String (rampCurveText (0.1f) + "|" + rampCurveText (0.2f) + "|" + rampCurveText (0.3f)),
                       nullptr);
    state.setProperty (vx9::keys::driveEq, kDriveEqText, nullptr);
    return state;
}

// True only when the gain for every type and amount is exactly 0.
bool allZero (const vx9::DriveEqTable& table)
{
    for (const auto& row : table.makeupDb)
        for (const float v : row)
            if (v != 0.0f)
                return false;
    return true;
}

// The shape of a failed read: all valid flags false and every histogram, curve and table value
// zero, so no value from the partly read tree survives.
bool isInvalidProfile (const vx9::LoudnessProfile& p)
{
    if (p.valid || p.makeupHist.valid || p.driveEq.valid || ! allZero (p.driveEq))
        return false;
    for (size_t i = 0; i < p.makeupHist.weight.size(); ++i)
        if (p.makeupHist.weight[i] != 0.0f || p.makeupHist.crestDb[i] != 0.0f)
            return false;
    for (const auto& c : p.makeupCurves)
        if (c.valid || c.grDb != decltype (c.grDb) {} || c.correctionDb != decltype (c.correctionDb) {})
            return false;
    return true;
}
} // namespace

TEST (LoudnessProfileReader, ReadsALearnedState)
{
    const auto p = readLoudnessProfile (learnedState());
    ASSERT_TRUE (p.valid);

    ASSERT_TRUE (p.makeupHist.valid);
    EXPECT_FLOAT_EQ (p.makeupHist.weight[40], 0.25f);
    EXPECT_FLOAT_EQ (p.makeupHist.weight[50], 0.75f);
    EXPECT_FLOAT_EQ (p.makeupHist.crestDb[40], 6.0f);
    EXPECT_FLOAT_EQ (p.makeupHist.crestDb[50], 9.5f);
    EXPECT_EQ (p.makeupHist.weight[0], 0.0f);

    // OPTO, FET, VCA in stored order.
    const float steps[] = { 0.1f, 0.2f, 0.3f };
    for (size_t c = 0; c < 3; ++c)
    {
        SCOPED_TRACE (c);
        ASSERT_TRUE (p.makeupCurves[c].valid);
        // grDb holds the breakpoint positions, so point 12 sits at 12 dB.
        EXPECT_EQ (p.makeupCurves[c].grDb[12], 12.0f);
        EXPECT_NEAR (p.makeupCurves[c].correctionDb[12], 12 * steps[c], 1e-4);
    }

    ASSERT_TRUE (p.driveEq.valid);
    // Column 0 is the fixed 0 dB at amount 0, and columns 1 to 4 are the stored gains of
    // kDriveEqText.
    const float expected[4][5] = { { 0.0f, -1.25f, -2.0f, -3.5f, -6.0f },
                                   { 0.0f, 0.5f, 0.25f, 0.0f, -0.75f },
                                   { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f },
                                   { 0.0f, -0.125f, -0.25f, -0.5f, -1.0f } };
    for (size_t t = 0; t < 4; ++t)
        for (size_t a = 0; a < 5; ++a)
            EXPECT_EQ (p.driveEq.makeupDb[t][a], expected[t][a]) << "type " << t << ", amount " << a;
}

TEST (LoudnessProfileReader, NeedsValidMeasurements)
{
    struct Case
    {
        const char* name;
        juce::var flag; // void: property absent
        bool expectValid;
    };
    // The flag is read as a bool. "0" and "1" are the text a reloaded XML tree holds, and an
    // absent flag counts as false.
    const Case cases[] = {
        { "absent", juce::var(), false },           { "false", false, false },
        { "\"0\" as loaded from XML", "0", false }, { "true", true, true },
        { "\"1\" as loaded from XML", "1", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto state = learnedState();
        if (c.flag.isVoid())
            state.removeProperty (vx9::keys::valid, nullptr);
        else
            state.setProperty (vx9::keys::valid, c.flag, nullptr);
        const auto p = readLoudnessProfile (state);
        EXPECT_EQ (p.valid, c.expectValid);
        if (! c.expectValid)
        {
            // A false flag fails the whole profile even though every other property in the tree is
            // valid.
            EXPECT_TRUE (isInvalidProfile (p));
        }
    }
}

TEST (LoudnessProfileReader, ReadsTheSameAfterAnXmlRoundTrip)
{
    // A saved and reloaded tree holds every property as text.
    const auto live = readLoudnessProfile (learnedState());
    // createXml and fromXml turn every property into text, so even the bool valid flag comes back
    // as a string the reader must parse.
    const auto xml = learnedState().createXml();
    ASSERT_NE (xml, nullptr);
    const auto reloaded = readLoudnessProfile (juce::ValueTree::fromXml (*xml));
    ASSERT_TRUE (reloaded.valid);
    EXPECT_EQ (reloaded.makeupHist.weight, live.makeupHist.weight);
    EXPECT_EQ (reloaded.makeupHist.crestDb, live.makeupHist.crestDb);
    for (size_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ (reloaded.makeupCurves[c].grDb, live.makeupCurves[c].grDb);
        EXPECT_EQ (reloaded.makeupCurves[c].correctionDb, live.makeupCurves[c].correctionDb);
    }
    EXPECT_EQ (reloaded.driveEq.makeupDb, live.driveEq.makeupDb);
}

TEST (LoudnessProfileReader, HistogramTokens)
{
    struct Bin
    {
        int bin;
        float weight, crestDb;
    };
    struct Case
    {
        const char* name;
        const char* text;
        bool profileValid;
        Bin a, b; // expected after normalising; bin -1: not checked
    };
    // Each malformed token is skipped on its own while the rest are kept. Bins run 0 to 80,
    // however many leading zeros they have, and take no sign. Weights take signs and exponents,
    // but negative, overflowing or NaN ones are dropped. Crests must lie in 0 to 200 and take no
    // exponent. A later token for the same bin replaces the earlier one, so 40:1:3 40:3:5 41:1:1
    // leaves weights 3 and 1, which normalise to 0.75 and 0.25. If the kept weights sum to zero or
    // overflow, the profile fails.
    const Case cases[] = {
        { "bin 81 is ignored", "81:1:3 40:1:3", true, { 40, 1.0f, 3.0f }, { 80, 0.0f, 0.0f } },
        { "bin 80 is the last", "80:1:2 40:1:3", true, { 80, 0.5f, 2.0f }, { 40, 0.5f, 3.0f } },
        { "leading zeros", "080:1:2", true, { 80, 1.0f, 2.0f }, { -1, 0, 0 } },
        { "a long run of zeros before 81", "00000000000000000000081:1:2 1:1:1", true, { 1, 1.0f, 1.0f }, { -1, 0, 0 } },
        { "only bin 81", "81:1:3", false, { -1, 0, 0 }, { -1, 0, 0 } },
        { "negative weight is ignored", "40:-1:3 41:1:3", true, { 40, 0.0f, 0.0f }, { 41, 1.0f, 3.0f } },
        { "all weights 0", "40:0:3 41:0:2", false, { -1, 0, 0 }, { -1, 0, 0 } },
        { "empty text", "", false, { -1, 0, 0 }, { -1, 0, 0 } },
        { "weights with exponents", "40:1e-3:3 41:3E-3:3", true, { 40, 0.25f, 3.0f }, { 41, 0.75f, 3.0f } },
        { "weight with a sign", "40:+1:3 41:1:3", true, { 40, 0.5f, 3.0f }, { 41, 0.5f, 3.0f } },
        { "two parts", "40:1 41:1:3", true, { 40, 0.0f, 0.0f }, { 41, 1.0f, 3.0f } },
        { "four parts", "40:1:3:4 41:1:3", true, { 40, 0.0f, 0.0f }, { 41, 1.0f, 3.0f } },
        { "bin with a sign", "+40:1:3 41:1:3", true, { 40, 0.0f, 0.0f }, { 41, 1.0f, 3.0f } },
        { "empty bin", ":1:3 41:1:3", true, { 41, 1.0f, 3.0f }, { -1, 0, 0 } },
        { "crest with an exponent", "40:1:3e0 41:1:2", true, { 40, 0.0f, 0.0f }, { 41, 1.0f, 2.0f } },
        { "crest 200 is taken, 200.5 is not", "40:1:200.5 41:1:200", true, { 40, 0.0f, 0.0f }, { 41, 1.0f, 200.0f } },
        { "negative crest", "40:1:-0.5 41:1:2", true, { 40, 0.0f, 0.0f }, { 41, 1.0f, 2.0f } },
        { "weight that overflows", "40:1e999:3 41:1:2", true, { 40, 0.0f, 0.0f }, { 41, 1.0f, 2.0f } },
        { "weight nan", "40:nan:3 41:1:2", true, { 40, 0.0f, 0.0f }, { 41, 1.0f, 2.0f } },
        { "weight 1.2.3", "40:1.2.3:3 41:1:2", true, { 40, 0.0f, 0.0f }, { 41, 1.0f, 2.0f } },
        { "weights whose sum overflows", "40:1e308:3 41:1e308:2", false, { -1, 0, 0 }, { -1, 0, 0 } },
        { "a later token replaces", "40:1:3 40:3:5 41:1:1", true, { 40, 0.75f, 5.0f }, { 41, 0.25f, 1.0f } },
        { "runs of blanks", "  40:1:3    41:1:3 ", true, { 40, 0.5f, 3.0f }, { 41, 0.5f, 3.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto state = learnedState();
        state.setProperty (vx9::keys::makeupHist, c.text, nullptr);
        const auto p = readLoudnessProfile (state);
        EXPECT_EQ (p.valid, c.profileValid);
        if (! c.profileValid)
        {
            EXPECT_TRUE (isInvalidProfile (p));
            continue;
        }
        EXPECT_TRUE (p.makeupHist.valid);
        for (const auto& bin : { c.a, c.b })
        {
            // A bin of -1 marks a slot the case does not check.
            if (bin.bin < 0)
                continue;
            EXPECT_FLOAT_EQ (p.makeupHist.weight[(size_t) bin.bin], bin.weight) << "bin " << bin.bin;
            EXPECT_FLOAT_EQ (p.makeupHist.crestDb[(size_t) bin.bin], bin.crestDb) << "bin " << bin.bin;
        }
        // Whatever tokens survive, the normalised weights must add up to 1.
        float sum = 0.0f;
        for (const float w : p.makeupHist.weight)
            sum += w;
        EXPECT_NEAR (sum, 1.0f, 1e-6);
    }
}

TEST (LoudnessProfileReader, CurveSets)
{
    const auto a = rampCurveText (0.1f), b = rampCurveText (0.2f), c = rampCurveText (0.3f);
    struct Case
    {
        const char* name;
        std::string text;
        bool valid;
        float expectedLast[3]; // correction at 12 dB of OPTO, FET, VCA
    };
    // The text must hold either one curve, which serves all three types, or exactly three. Any
    // other count, an empty or malformed part, or a first breakpoint other than (0, 0) fails the
    // profile. The last case swaps the first 13 characters of a, "0.0000:0.0000", for
    // "0.0000:0.5000".
    const Case cases[] = {
        { "one curve serves all three", a, true, { 1.2f, 1.2f, 1.2f } },
        { "three curves in order", a + "|" + b + "|" + c, true, { 1.2f, 2.4f, 3.6f } },
        { "two curves", a + "|" + b, false, {} },
        { "four curves", a + "|" + b + "|" + c + "|" + a, false, {} },
        { "an empty part", a + "||" + c, false, {} },
        { "a trailing bar", a + "|" + b + "|", false, {} },
        { "one part malformed", a + "|" + b + "|" + c.substr (0, c.size() - 1) + "x", false, {} },
        { "a curve not starting at (0, 0)", "0.0000:0.5000" + a.substr (13), false, {} },
        { "empty text", "", false, {} },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        auto state = learnedState();
        state.setProperty (vx9::keys::makeupCurve, juce::String (k.text), nullptr);
        const auto p = readLoudnessProfile (state);
        EXPECT_EQ (p.valid, k.valid);
        if (! k.valid)
        {
            EXPECT_TRUE (isInvalidProfile (p));
            continue;
        }
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_TRUE (p.makeupCurves[i].valid);
            EXPECT_NEAR (p.makeupCurves[i].correctionDb[12], k.expectedLast[i], 1e-4) << "curve " << i;
        }
    }

    // No curve property at all.
    auto state = learnedState();
    // Without the curve property the profile fails as well, so the curves are required just as the
    // histogram is.
    state.removeProperty (vx9::keys::makeupCurve, nullptr);
    EXPECT_TRUE (isInvalidProfile (readLoudnessProfile (state)));
}

TEST (LoudnessProfileReader, CorrectionsAreLimitedTo12Db)
{
    auto state = learnedState();
    state.setProperty (vx9::keys::makeupCurve,
                       juce::String (curveText ({ 0.0f, 15.0f, 12.0f, 11.5f, -3.0f, -12.0f, -15.0f, -40.0f, 0.0f, 1.0f,
                                                  2.0f, 3.0f, 99.0f })),
                       nullptr);
    const auto p = readLoudnessProfile (state);
    ASSERT_TRUE (p.valid);
    // Corrections are clamped to -12..12 dB: 15 and 99 read as 12, and -15 and -40 read as -12.
    // Values of 11.5 and -12 pass unchanged. The single curve fills all three slots.
    const float expected[] = {
        0.0f, 12.0f, 12.0f, 11.5f, -3.0f, -12.0f, -12.0f, -12.0f, 0.0f, 1.0f, 2.0f, 3.0f, 12.0f
    };
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < 13; ++i)
        {
            EXPECT_EQ (p.makeupCurves[c].correctionDb[i], expected[i]) << "curve " << c << ", point " << i;
            // Clamping touches only the corrections, and the breakpoints stay at 0, 1, ..., 12 dB.
            EXPECT_EQ (p.makeupCurves[c].grDb[i], (float) i) << "curve " << c << ", point " << i;
        }
}

TEST (LoudnessProfileReader, DriveEqTokens)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool tableValid;
    };
    // A table needs each type 0 to 3 exactly once, in any order. Each type takes exactly four
    // plain decimals, with signs and a leading '.' allowed but no exponent. One bad token, even
    // after four good ones, fails the table.
    const Case cases[] = {
        { "types in any order", "3=1,2,3,4 0=1,2,3,4 2=1,2,3,4 1=1,2,3,4", true },
        { "signs and decimals", "0=+1.5,-2.25,.5,-0 1=1,2,3,4 2=1,2,3,4 3=1,2,3,4", true },
        { "type 2 twice", "0=1,2,3,4 1=1,2,3,4 2=1,2,3,4 2=1,2,3,4 3=1,2,3,4", false },
        { "three numbers for a type", "0=1,2,3 1=1,2,3,4 2=1,2,3,4 3=1,2,3,4", false },
        { "five numbers for a type", "0=1,2,3,4,5 1=1,2,3,4 2=1,2,3,4 3=1,2,3,4", false },
        { "type 4", "0=1,2,3,4 1=1,2,3,4 2=1,2,3,4 3=1,2,3,4 4=1,2,3,4", false },
        { "type missing", "0=1,2,3,4 2=1,2,3,4 3=1,2,3,4", false },
        { "an exponent", "0=1e1,2,3,4 1=1,2,3,4 2=1,2,3,4 3=1,2,3,4", false },
        { "an empty number", "0=1,,3,4 1=1,2,3,4 2=1,2,3,4 3=1,2,3,4", false },
        { "two '='", "0=1,2,3,4=5 1=1,2,3,4 2=1,2,3,4 3=1,2,3,4", false },
        { "type without digits", "=1,2,3,4 1=1,2,3,4 2=1,2,3,4 3=1,2,3,4", false },
        { "a malformed token after four good ones", "0=1,2,3,4 1=1,2,3,4 2=1,2,3,4 3=1,2,3,4 x", false },
        { "empty text", "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto state = learnedState();
        state.setProperty (vx9::keys::driveEq, c.text, nullptr);
        const auto p = readLoudnessProfile (state);
        EXPECT_TRUE (p.valid); // the table never fails the profile
        EXPECT_TRUE (p.makeupHist.valid);
        EXPECT_EQ (p.driveEq.valid, c.tableValid);
        if (! c.tableValid)
        {
            // A failed table is left all zero, so every type and amount gets no makeup.
            EXPECT_TRUE (allZero (p.driveEq));
        }
        // Amount 0 stays at 0 dB whether the table was read or failed.
        for (const auto& row : p.driveEq.makeupDb)
            EXPECT_EQ (row[0], 0.0f);
    }

    // Gains are limited to -24..24 dB.
    auto state = learnedState();
    // Out-of-range gains are clamped rather than rejected: 30 reads as 24 and -99 as -24, while 24
    // and -24 are kept.
    state.setProperty (vx9::keys::driveEq, "0=30,-99,24,-24 1=1,2,3,4 2=1,2,3,4 3=1,2,3,4", nullptr);
    const auto p = readLoudnessProfile (state);
    ASSERT_TRUE (p.driveEq.valid);
    EXPECT_EQ (p.driveEq.makeupDb[0][1], 24.0f);
    EXPECT_EQ (p.driveEq.makeupDb[0][2], -24.0f);
    EXPECT_EQ (p.driveEq.makeupDb[0][3], 24.0f);
    EXPECT_EQ (p.driveEq.makeupDb[0][4], -24.0f);
}
