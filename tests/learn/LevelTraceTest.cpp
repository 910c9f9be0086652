#include "common/Signals.h"
#include "learn/LevelTrace.h"

#include <gtest/gtest.h>

#include <vector>

using vx9::makeLevelTrace;

TEST (LevelTrace, FullScaleSineGivesPeakCode200AndMeanSquareCode194)
{
    // A sine of amplitude 1: peak 0 dB (code 2 x 100), mean square -3.01 dB (code 193.98 -> 194).
    struct Case
    {
        double rate, hz;
        int hopSamples;
    };
    const Case cases[] = {
        { 48000.0, 1000.0, 48 }, { 44100.0, 1000.0, 44 }, { 96000.0, 997.0, 96 }, { 22050.0, 22050.0 / 22.0, 22 }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const int hops = 500;
        const auto buffer = vx9test::sine (1, hops * c.hopSamples, c.rate, c.hz, 0.0);
        const auto trace = makeLevelTrace (buffer.getReadPointer (0), (size_t) buffer.getNumSamples(), c.rate);
        ASSERT_TRUE (trace.usable());
        EXPECT_EQ (trace.hopSamples, c.hopSamples);
        EXPECT_EQ (trace.sampleRate, c.rate);
        ASSERT_EQ (trace.peakCodes.size(), (size_t) hops);
        // Every hop holds about one period.
        for (int h = 0; h < hops; ++h)
        {
            ASSERT_EQ (trace.peakCodes[(size_t) h], 200) << "hop " << h;
            ASSERT_EQ (trace.meanSquareCodes[(size_t) h], 194) << "hop " << h;
        }
    }
}

TEST (LevelTrace, CodesOfKnownLevels)
{
    // One 48-sample hop (48 kHz) of a flat level each: code = round(2 x (dB + 100)), halves away
    // from zero, clamped to 0..255; silence is 0.
    struct Case
    {
        const char* name;
        float amplitude;
        int peakCode, meanSquareCode;
    };
    const Case cases[] = {
        { "silence", 0.0f, 0, 0 },
        { "-6.02 dB", 0.5f, 188, 188 },
        { "-40 dB", 0.01f, 120, 120 },
        { "-99.9 dB", vx9test::dbToLinear (-99.9), 0, 0 },
        { "-140 dB", 1.0e-7f, 0, 0 },
        { "+20 dB", 10.0f, 240, 240 },
        { "+40 dB, clamped", 100.0f, 255, 255 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto x = vx9test::alternatingSamples (c.amplitude, 48);
        const auto trace = makeLevelTrace (x.data(), x.size(), 48000.0);
        ASSERT_EQ (trace.peakCodes.size(), 1u);
        EXPECT_EQ (trace.peakCodes[0], c.peakCode);
        EXPECT_EQ (trace.meanSquareCodes[0], c.meanSquareCode);
    }
}

TEST (LevelTrace, SilentHopsBetweenLoudOnesAndAShortLastHop)
{
    // 48 kHz: hop 48. Hop 0 loud, hop 1 silent, then a last hop of 4 samples at 0.5.
    std::vector<float> x (48 + 48 + 4, 0.0f);
    for (int i = 0; i < 48; ++i)
        x[(size_t) i] = 1.0f;
    for (int i = 96; i < 100; ++i)
        x[(size_t) i] = -0.5f;
    const auto trace = makeLevelTrace (x.data(), x.size(), 48000.0);
    ASSERT_EQ (trace.peakCodes.size(), 3u);
    EXPECT_EQ (trace.peakCodes, (std::vector<std::uint8_t> { 200, 0, 188 }));
    EXPECT_EQ (trace.meanSquareCodes, (std::vector<std::uint8_t> { 200, 0, 188 }))
        << "the short hop averages over its own 4 samples";

    // Decoding gives the levels back to within half a code step.
    EXPECT_NEAR (vx9::LevelTrace::amplitudeOf (trace.peakCodes[2]), 0.5, 0.5 * 0.03);
    EXPECT_NEAR (vx9::LevelTrace::powerOf (trace.meanSquareCodes[2]), 0.25, 0.25 * 0.06);
    EXPECT_EQ (vx9::LevelTrace::amplitudeOf (0), 0.0);
    EXPECT_EQ (vx9::LevelTrace::powerOf (0), 0.0);
}

TEST (LevelTrace, NoAudioGivesAnUnusableTrace)
{
    const auto trace = makeLevelTrace (nullptr, 0, 48000.0);
    EXPECT_FALSE (trace.usable());
    EXPECT_EQ (trace.sampleRate, 0.0);
    EXPECT_TRUE (trace.peakCodes.empty());
}
