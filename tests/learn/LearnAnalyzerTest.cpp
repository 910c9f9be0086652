#include "common/Signals.h"
#include "learn/LearnAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vx9::LearnAnalyzer;
using vx9test::dbToLinear;

namespace
{
/** Times compare to within a sample at 48 kHz plus rounding, ms. */
constexpr float kTolMs = 0.05f;
/** Levels of steady test signals, dB. */
constexpr float kTolDb = 0.01f;

/** Seconds to samples at a rate. */
int samplesOf (double seconds, double rate)
{
    return (int) std::lround (seconds * rate);
}

/** A square wave of the given level that changes sign every sample: |x| is constant, so the
    envelope stays flat and the RMS equals the amplitude. */
std::vector<float> flatSquare (double levelDb, int samples)
{
    return vx9test::alternatingSamples (dbToLinear (levelDb), samples);
}

/** Feed a signal in chunks of a timer tick's size; returns the samples analyzed. */
std::int64_t feed (LearnAnalyzer& analyzer, const std::vector<float>& x, int chunk = 1920)
{
    std::int64_t analyzed = 0;
    for (size_t start = 0; start < x.size(); start += (size_t) chunk)
    {
        const int n = (int) std::min<size_t> ((size_t) chunk, x.size() - start);
        analyzed += analyzer.processChunk (x.data() + start, n, nullptr, 0);
    }
    return analyzed;
}

/** The measurements of a fresh analyzer at the rate, fed the whole signal. */
vx9::LearnMeasurements measure (const std::vector<float>& x, double rate)
{
    LearnAnalyzer analyzer;
    analyzer.prepare (rate);
    feed (analyzer, x);
    return analyzer.reduce();
}

int onsetCount (const vx9::LearnMeasurements& m)
{
    return (int) std::lround (m.onsetRate * m.seconds);
}
} // namespace

TEST (LearnAnalyzer, CompletesAfterEightCountedSecondsAtEveryRate)
{
    // A level window is 50 ms and a run needs 8 s of counted windows: 160 windows. Rates below
    // 8000 Hz are analyzed as 8000 Hz, so their audio counts as if it ran at 8000 Hz.
    struct Case
    {
        double rate;
        int windowSamples, ringEntries;
        std::int64_t onsetGapSamples, completionSamples;
    };
    const Case cases[] = {
        { 44100.0, 2205, 13230, 1323, 352800 }, { 48000.0, 2400, 14400, 1440, 384000 },
        { 96000.0, 4800, 28800, 2880, 768000 }, { 8000.0, 400, 2400, 240, 64000 },
        { 4000.0, 400, 2400, 240, 64000 },      { 1.0, 400, 2400, 240, 64000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        LearnAnalyzer analyzer;
        analyzer.prepare (c.rate);
        EXPECT_EQ (analyzer.getRmsWindowSamples(), c.windowSamples);
        EXPECT_EQ (analyzer.getEnvelopeHistorySize(), c.ringEntries);
        EXPECT_EQ (analyzer.getMinOnsetGapSamples(), c.onsetGapSamples);

        const auto x = flatSquare (-20.0, (int) c.completionSamples + 5000);
        EXPECT_EQ (analyzer.processChunk (x.data(), (int) c.completionSamples - 1, nullptr, 0),
                   (int) c.completionSamples - 1);
        EXPECT_FALSE (analyzer.isComplete());
        EXPECT_EQ (analyzer.getActiveSamples(), 159 * c.windowSamples);

        EXPECT_EQ (analyzer.processChunk (x.data(), 1, nullptr, 0), 1);
        EXPECT_TRUE (analyzer.isComplete());
        EXPECT_EQ (analyzer.getActiveSamples(), 160 * c.windowSamples);
        const auto m = analyzer.reduce();
        EXPECT_TRUE (m.valid);
        EXPECT_EQ (m.seconds, 8.0f);
    }
}

TEST (LearnAnalyzer, CountsOnlyWindowsAboveMinus60Dbfs)
{
    struct Case
    {
        double levelDb;
        bool counts;
    };
    const Case cases[] = {
        { -60.0, false },
        { -59.9, true },
        { -75.0, false },
        { -0.5, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.levelDb);
        LearnAnalyzer analyzer;
        analyzer.prepare (48000.0);
        feed (analyzer, flatSquare (c.levelDb, samplesOf (9.0, 48000.0)));
        EXPECT_EQ (analyzer.isComplete(), c.counts);
        EXPECT_EQ (analyzer.getActiveSamples(), c.counts ? 384000 : 0);
        const auto m = analyzer.reduce();
        EXPECT_EQ (m.valid, c.counts);
        if (c.counts)
        {
            EXPECT_NEAR (m.p50, c.levelDb, kTolDb);
            EXPECT_NEAR (m.p95, c.levelDb, kTolDb);
        }
    }
}

TEST (LearnAnalyzer, EightSecondsReachedMidChunkDiscardTheRestOfTheChunk)
{
    LearnAnalyzer analyzer;
    analyzer.prepare (44100.0);
    const auto x = flatSquare (-12.0, samplesOf (10.0, 44100.0));
    EXPECT_EQ (analyzer.processChunk (x.data(), (int) x.size(), nullptr, 0), 352800);
    EXPECT_EQ (analyzer.getTotalSamples(), 352800);
    EXPECT_EQ (analyzer.getCaptureMono().size(), 352800u);

    // A complete run takes nothing more.
    EXPECT_EQ (analyzer.processChunk (x.data(), 1000, nullptr, 0), 0);
    EXPECT_EQ (analyzer.getTotalSamples(), 352800);
}

TEST (LearnAnalyzer, TooLittleCountedAudioLeavesTheRecordInvalid)
{
    // Half a second (ten windows at 48 kHz) is the least a record is made of.
    struct Case
    {
        int loudSamples;
        bool valid;
    };
    const Case cases[] = { { 24000, true }, { 21600, false }, { 0, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.loudSamples);
        auto x = flatSquare (-20.0, c.loudSamples);
        x.resize (48000, 0.0f); // then silence, which counts as fed but not as counted
        const auto m = measure (x, 48000.0);
        EXPECT_EQ (m.valid, c.valid);
        EXPECT_EQ (m.trace.usable(), c.valid);
        if (! c.valid)
        {
            EXPECT_EQ (m.peak, -100.0f);
            EXPECT_EQ (m.rise, 10.0f);
            EXPECT_EQ (m.onsetIvl, 1000.0f);
            EXPECT_EQ (m.decay, 200.0f);
        }
    }
}

TEST (LearnAnalyzer, ClickTrainGivesItsRateAndInterval)
{
    // Single-sample clicks of 1.0 over a steady floor at -40 dBFS, which keeps every window
    // counted (so counted time is real time) without starting onsets of its own. The clicks sit
    // half a period into each period, all within the 8 s the run lasts.
    struct Case
    {
        const char* name;
        double rate;
        int clicks;
        double periodSeconds;
        float onsetRate, onsetIvlMs;
    };
    const Case cases[] = {
        { "2 Hz", 44100.0, 16, 0.5, 2.0f, 500.0f },
        { "4 Hz", 48000.0, 32, 0.25, 4.0f, 250.0f },
        { "10 Hz", 44100.0, 80, 0.1, 10.0f, 100.0f },
        { "25 Hz", 48000.0, 200, 0.04, 25.0f, 40.0f },
        { "a single click", 48000.0, 1, 1.0, 0.125f, 1000.0f },
        { "no click", 48000.0, 0, 1.0, 0.0f, 1000.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int period = samplesOf (c.periodSeconds, c.rate);
        std::vector<float> x ((size_t) samplesOf (8.5, c.rate), 0.01f);
        for (int k = 0; k < c.clicks; ++k)
            x[(size_t) (period / 2 + k * period)] = 1.0f;

        LearnAnalyzer analyzer;
        analyzer.prepare (c.rate);
        feed (analyzer, x);
        ASSERT_TRUE (analyzer.isComplete());
        const auto m = analyzer.reduce();
        EXPECT_EQ (m.seconds, 8.0f);
        EXPECT_NEAR (m.onsetRate, c.onsetRate, 1e-4f);
        EXPECT_NEAR (m.onsetIvl, c.onsetIvlMs, kTolMs);
    }
}

TEST (LearnAnalyzer, RiseTimeOfAnAttackRamp)
{
    // A linear ramp from 0 to 1 over T, then an abrupt drop, over a -40 dBFS floor. Its 10 % to
    // 90 % rise is 0.8 T; the envelope follows the ramp 0.5 ms late at both ends.
    constexpr double kRate = 48000.0;
    constexpr float kRiseTolMs = 0.5f;
    for (const double rampMs : { 5.0, 10.0, 25.0 })
    {
        SCOPED_TRACE (rampMs);
        std::vector<float> x ((size_t) samplesOf (8.5, kRate), 0.01f);
        const int start = samplesOf (1.0, kRate), ramp = samplesOf (rampMs * 0.001, kRate);
        for (int i = 0; i <= ramp; ++i)
            x[(size_t) (start + i)] = std::max (0.01f, (float) i / (float) ramp);

        const auto m = measure (x, kRate);
        ASSERT_TRUE (m.valid);
        EXPECT_EQ (onsetCount (m), 1);
        EXPECT_EQ (m.riseN, 1);
        EXPECT_NEAR (m.rise, 0.8 * rampMs, kRiseTolMs);
    }
}

TEST (LearnAnalyzer, SlowRiseCountsTheOnsetButNotItsRiseTime)
{
    // A jump to 0.05 that then climbs to 1.0 over 400 ms: an onset (it more than doubles), but
    // its 10 % point lies further back than the 300 ms the envelope ring holds.
    constexpr double kRate = 48000.0;
    std::vector<float> x ((size_t) samplesOf (8.5, kRate), 0.01f);
    const int start = samplesOf (1.0, kRate), climb = samplesOf (0.4, kRate);
    for (int i = 0; i <= climb; ++i)
        x[(size_t) (start + i)] = 0.05f + 0.95f * (float) i / (float) climb;

    const auto m = measure (x, kRate);
    ASSERT_TRUE (m.valid);
    EXPECT_EQ (onsetCount (m), 1);
    EXPECT_EQ (m.riseN, 0);
    EXPECT_EQ (m.rise, 10.0f);
}

TEST (LearnAnalyzer, RejectsLevelChangesThatAreNoTransients)
{
    // From a steady floor of 0.05, a burst of ratio x the floor held for a while, then back.
    // An onset needs a peak above 1.8 x the level before it and must leave its peak (by 5 %)
    // within 20 ms.
    struct Case
    {
        const char* name;
        float ratio;
        double holdMs;
        int onsets;
    };
    const Case cases[] = {
        { "peak 1.7 x the start level", 1.7f, 5.0, 0 },
        { "peak 2 x the start level", 2.0f, 5.0, 1 },
        { "held 10 ms", 5.0f, 10.0, 1 },
        { "held 40 ms", 5.0f, 40.0, 0 },
    };
    constexpr double kRate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> x ((size_t) samplesOf (8.5, kRate), 0.05f);
        const int start = samplesOf (1.0, kRate);
        for (int i = 0; i < samplesOf (c.holdMs * 0.001, kRate); ++i)
            x[(size_t) (start + i)] = 0.05f * c.ratio;

        const auto m = measure (x, kRate);
        ASSERT_TRUE (m.valid);
        EXPECT_EQ (onsetCount (m), c.onsets) << "the step up from silence at the start is held, so never an onset";
        EXPECT_EQ (m.decayN, c.onsets);
    }
}

TEST (LearnAnalyzer, DecayRunsToOneOverEOfThePeak)
{
    // Short bursts of 0.5 into silence: the envelope falls with its own 20 ms release, from the
    // confirmation (5 % below the peak) to 36.8 % of it: 20 ms x ln(0.95 / 0.368) = 18.97 ms.
    // A burst that steps down to 0.4 and then fades with a 2 s time constant would take 1.5 s
    // to reach 36.8 % of its peak: recorded as 500 ms.
    struct Case
    {
        const char* name;
        double tailSeconds; // time constant of the burst's exponential tail; 0: abrupt stop
        int bursts;
        float decayMs;
    };
    const Case cases[] = {
        { "abrupt stops", 0.0, 12, (float) (20.0 * std::log (0.95 / 0.368)) },
        { "a 2 s tail", 2.0, 1, 500.0f },
    };
    constexpr double kRate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> x ((size_t) samplesOf (15.0, kRate), 0.0f);
        for (int b = 0; b < c.bursts; ++b)
        {
            const int start = samplesOf (0.5 + b, kRate), burst = samplesOf (0.005, kRate);
            for (int i = 0; i < burst; ++i)
                x[(size_t) (start + i)] = 0.5f;
            if (c.tailSeconds > 0.0)
                for (int i = 0; i < samplesOf (3.0, kRate); ++i)
                    x[(size_t) (start + burst + i)] = 0.4f * (float) std::exp (-i / (c.tailSeconds * kRate));
        }

        const auto m = measure (x, kRate);
        ASSERT_TRUE (m.valid);
        EXPECT_EQ (m.decayN, c.bursts);
        EXPECT_NEAR (m.decay, c.decayMs, kTolMs);
    }
}

TEST (LearnAnalyzer, ListsStopAtTheirCapsWhileCountingGoesOn)
{
    // At 8 kHz, 5100 two-sample pulses every 60 ms, each an onset with a rise and a decay but
    // too quiet (-60.4 dBFS in its window) to count; 5100 x 480 samples are 306 s, more than the
    // 40 s the capture keeps. Then 8 s of loud audio complete the run.
    constexpr double kRate = 8000.0;
    constexpr int kPulses = 5100, kPeriod = 480;
    std::vector<float> left ((size_t) kPulses * kPeriod, 0.0f);
    for (int k = 0; k < kPulses; ++k)
        left[(size_t) (k * kPeriod)] = left[(size_t) (k * kPeriod + 1)] = 0.0135f;
    std::vector<float> right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = -0.5f * left[i];

    LearnAnalyzer analyzer;
    analyzer.prepare (kRate);
    const float* channels[] { left.data(), right.data() };
    for (size_t start = 0; start < left.size(); start += 320)
    {
        const float* chunk[] { channels[0] + start, channels[1] + start };
        analyzer.processChunk (left.data() + start, 320, chunk, 2);
    }
    EXPECT_EQ (analyzer.getActiveSamples(), 0);
    EXPECT_EQ (analyzer.getTotalSamples(), (std::int64_t) left.size());
    ASSERT_EQ (analyzer.getCaptureMono().size(), 320000u);
    ASSERT_EQ (analyzer.getCaptureChannels().size(), 2u);
    EXPECT_EQ (analyzer.getCaptureChannels()[0].size(), 320000u);
    EXPECT_EQ (analyzer.getCaptureChannels()[1].size(), 320000u);
    EXPECT_EQ (analyzer.getCaptureChannels()[1][1], -0.5f * 0.0135f);

    feed (analyzer, flatSquare (-20.0, samplesOf (8.0, kRate)));
    ASSERT_TRUE (analyzer.isComplete());
    const auto m = analyzer.reduce();
    EXPECT_EQ (onsetCount (m), 5000);
    EXPECT_EQ (m.riseN, 5000);
    EXPECT_EQ (m.decayN, 5000);
    EXPECT_NEAR (m.rise, 1000.0 / kRate, 1e-4) << "one sample from 10 % to 90 %";
    EXPECT_EQ (analyzer.getTotalSamples(), (std::int64_t) left.size() + 64000);
    EXPECT_EQ (m.trace.peakCodes.size(), 40000u) << "the trace covers the 40 s captured";
}

TEST (LearnAnalyzer, SteadySineLevelsBrightnessAndSustain)
{
    // A steady sine of -6 dBFS peak: RMS 3.01 dB below, every window at that RMS, the envelope
    // always near the peak. The one-pole split at 2 kHz puts a 100 Hz tone almost entirely below
    // and a 12 kHz tone mostly above it.
    struct Case
    {
        double hz;
        float hfMin, hfMax;
    };
    const Case cases[] = { { 100.0, 0.0f, 0.01f }, { 1000.0, 0.05f, 0.5f }, { 12000.0, 0.6f, 1.0f } };
    constexpr double kRate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        const auto m = measure (vx9test::sineSamples (samplesOf (8.0, kRate), kRate, c.hz, -6.0), kRate);
        ASSERT_TRUE (m.valid);
        EXPECT_NEAR (m.peak, -6.0f, 0.05f);
        EXPECT_NEAR (m.rms, -6.0f - 3.0103f, kTolDb);
        EXPECT_NEAR (m.crest, 3.0103f, 0.05f);
        EXPECT_NEAR (m.p50, m.rms, 0.05f);
        EXPECT_NEAR (m.p95, m.rms, 0.05f);
        EXPECT_GT (m.sustain, 0.99f);
        EXPECT_GE (m.hf, c.hfMin);
        EXPECT_LE (m.hf, c.hfMax);
    }
}

TEST (LearnAnalyzer, CapturesChannelsOnlyFromStereoFeeds)
{
    constexpr int kSamples = 4800;
    std::vector<float> mono (kSamples), left (kSamples), right (kSamples);
    for (int i = 0; i < kSamples; ++i)
    {
        left[(size_t) i] = 0.001f * (float) (i % 100);
        right[(size_t) i] = -left[(size_t) i];
        mono[(size_t) i] = left[(size_t) i];
    }
    const float* channels[] { left.data(), right.data() };

    LearnAnalyzer monoFed, stereoFed;
    monoFed.processChunk (mono.data(), kSamples, nullptr, 0);
    monoFed.processChunk (mono.data(), kSamples, channels, 1); // one channel is no stereo
    stereoFed.processChunk (mono.data(), kSamples, channels, 2);

    EXPECT_TRUE (monoFed.getCaptureChannels().empty());
    EXPECT_EQ (monoFed.getCaptureMono().size(), 2u * kSamples);
    ASSERT_EQ (stereoFed.getCaptureChannels().size(), 2u);
    EXPECT_EQ (stereoFed.getCaptureChannels()[0], left);
    EXPECT_EQ (stereoFed.getCaptureChannels()[1], right);
    EXPECT_EQ (stereoFed.getCaptureMono(), mono);

    // A reset empties the capture; a null chunk is ignored.
    stereoFed.reset();
    EXPECT_TRUE (stereoFed.getCaptureMono().empty());
    EXPECT_TRUE (stereoFed.getCaptureChannels()[0].empty());
    EXPECT_EQ (stereoFed.processChunk (nullptr, kSamples, channels, 2), 0);
    EXPECT_EQ (stereoFed.getTotalSamples(), 0);
}
