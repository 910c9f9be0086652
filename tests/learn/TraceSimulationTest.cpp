#include "learn/ThresholdModel.h"
#include "learn/TraceSimulation.h"

#include "../common/NamedValues.h"
#include "../common/Program.h"

#include "dsp/CompressorCore.h"
#include "dsp/GainLaw.h"
#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kRate = 48000.0;

/** A trace of `hops` identical 1 ms hops at the given peak and mean-square levels (dB). */
vx9::LevelTrace constantTrace (size_t hops, double peakDb, double meanSquareDb)
{
    vx9::LevelTrace t;
    t.sampleRate = kRate;
    t.hopSamples = 48;
    t.peakCodes.assign (hops, (std::uint8_t) std::lround (2.0 * (peakDb + 100.0)));
    t.meanSquareCodes.assign (hops, (std::uint8_t) std::lround (2.0 * (meanSquareDb + 100.0)));
    return t;
}

vx9::TraceGainSettings vcaSettings (float thresholdDb, float ratio, float kneeDb)
{
    vx9::TraceGainSettings s;
    s.thresholdDb = thresholdDb;
    s.ratio = ratio;
    s.kneeDb = kneeDb;
    s.attackMs = 1.0f;
    s.releaseMs = 50.0f;
    s.character = kCharacterVca;
    return s;
}
} // namespace

TEST (TraceDetector, SettlesOnEachCharactersLevel)
{
    // A steady tone 3 dB between peak and RMS: FET reads the peak, OPTO the RMS, VCA halfway.
    const auto trace = constantTrace (2000, -10.0, -13.0);
    struct Case
    {
        const char* name;
        int character;
        float expectedDb;
    } cases[] { { "OPTO", kCharacterOpto, -13.0f },
                { "FET", kCharacterFet, -10.0f },
                { "VCA", kCharacterVca, -11.5f },
                { "other as VCA", 7, -11.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto levels = vx9::traceDetectorDb (trace, c.character);
        ASSERT_EQ (levels.size(), trace.peakCodes.size());
        EXPECT_NEAR (levels.back(), c.expectedDb, 1e-3);
        for (float v : levels)
            ASSERT_GE (v, -100.0f);
    }
}

TEST (TraceDetector, SilenceAndUnusableTraces)
{
    const auto silent = constantTrace (100, -100.0, -100.0);
    for (auto& code : const_cast<std::vector<std::uint8_t>&> (silent.peakCodes))
        code = 0;
    for (float v : vx9::traceDetectorDb (silent, kCharacterVca))
        EXPECT_EQ (v, -100.0f);

    auto unequal = constantTrace (100, -10.0, -13.0);
    unequal.meanSquareCodes.pop_back();
    auto noRate = constantTrace (100, -10.0, -13.0);
    noRate.sampleRate = 0.0;
    EXPECT_TRUE (vx9::traceDetectorDb (unequal, kCharacterFet).empty());
    EXPECT_TRUE (vx9::traceDetectorDb (noRate, kCharacterFet).empty());
    EXPECT_TRUE (vx9::traceDetectorDb (vx9::LevelTrace {}, kCharacterFet).empty());
}

TEST (TraceGrStats, ReadTheSortedBlockMaximaOfTheSimulation)
{
    // The statistics as defined: the hop-by-hop simulation, each 512-sample block's largest
    // reduction (a hop in the block that holds its centre), the blocks above 0.05 dB sorted and
    // read at (n - 1) q. Traces of every length class, hops shorter and longer than a block,
    // each character.
    const auto referenceStats =
        [] (const std::vector<float>& levels, const vx9::LevelTrace& t, const vx9::TraceGainSettings& s) {
        std::vector<float> gr;
        vx9::traceGainReduction (levels, t, s, gr);
        std::vector<float> maxima;
        float largest = 0.0f;
        for (size_t i = 0; i < gr.size();)
        {
            const auto block = [&] (size_t k) { return (long long) std::floor (t.hopSamples * (k + 0.5) / 512.0); };
            float m = gr[i];
            size_t j = i + 1;
            for (; j < gr.size() && block (j) == block (i); ++j)
                m = std::max (m, gr[j]);
            largest = std::max (largest, m);
            if (m > 0.05f)
                maxima.push_back (m);
            i = j;
        }
        std::sort (maxima.begin(), maxima.end());
        const auto at = [&maxima] (double q) {
            if (maxima.empty())
                return 0.0f;
            const double pos = (double) (maxima.size() - 1) * q;
            const auto lo = (size_t) std::floor (pos);
            const auto hi = std::min (lo + 1, maxima.size() - 1);
            return (float) (maxima[lo] + (maxima[hi] - maxima[lo]) * (pos - (double) lo));
        };
        vx9::TraceGrStats r;
        r.p50Db = at (0.5);
        r.p95Db = at (0.95);
        r.maxDb = largest;
        r.blocks = (int) maxima.size();
        return r;
    };

    struct Case
    {
        const char* name;
        size_t hops;
        int hopSamples, character;
        bool autoRelease;
    };
    const Case cases[] = {
        { "a few blocks", 60, 48, kCharacterVca, false },
        { "just under the sort limit", 160, 48, kCharacterFet, false },
        { "thousands of blocks", 40000, 48, kCharacterVca, true },
        { "FET", 20000, 48, kCharacterFet, false },
        { "OPTO", 20000, 44, kCharacterOpto, false },
        { "hops longer than a block", 3000, 1100, kCharacterVca, false },
        { "odd hop", 9000, 37, kCharacterOpto, true },
    };
    juce::Random rng (17);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A level that wanders in steps, with quiet stretches the reduction decays through.
        vx9::LevelTrace t;
        t.sampleRate = kRate;
        t.hopSamples = c.hopSamples;
        int level = 150;
        for (size_t i = 0; i < c.hops; ++i)
        {
            if (rng.nextInt (40) == 0)
                level = rng.nextInt ({ 40, 220 });
            t.peakCodes.push_back ((std::uint8_t) std::clamp (level + rng.nextInt ({ -6, 7 }), 0, 255));
            t.meanSquareCodes.push_back ((std::uint8_t) std::clamp (level - rng.nextInt (12), 0, 255));
        }
        const auto levels = vx9::traceDetectorDb (t, c.character);
        for (float thresholdDb : { -50.0f, -30.0f, -12.0f })
        {
            SCOPED_TRACE (thresholdDb);
            auto s = vcaSettings (thresholdDb, 4.0f, 6.0f);
            s.character = c.character;
            s.autoRelease = c.autoRelease;
            const auto expected = referenceStats (levels, t, s);
            const auto stats = vx9::traceGrStats (levels, t, s);
            EXPECT_EQ (stats.p50Db, expected.p50Db);
            EXPECT_EQ (stats.p95Db, expected.p95Db);
            EXPECT_EQ (stats.maxDb, expected.maxDb);
            EXPECT_EQ (stats.blocks, expected.blocks);
        }
    }
}

TEST (TraceGrStats, SteadyLevelGivesTheStaticLaw)
{
    // Hard-knee VCA on a steady level L: every block holds (1 - 1/ratio)(L - T) once settled.
    const auto trace = constantTrace (4000, -10.0, -10.0);
    const auto levels = vx9::traceDetectorDb (trace, kCharacterVca);
    struct Case
    {
        float thresholdDb, ratio, kneeDb, expectedDb;
    } cases[] { { -30.0f, 4.0f, 0.0f, 15.0f },
                { -20.0f, 2.0f, 1.0f, 5.0f },
                { -10.0f, 4.0f, 0.0f, 0.0f },
                { -10.0f, 4.0f, 8.0f, 0.75f * 16.0f / 16.0f },
                { 0.0f, 10.0f, 6.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "T " << c.thresholdDb << " ratio " << c.ratio << " knee " << c.kneeDb);
        const auto stats = vx9::traceGrStats (levels, trace, vcaSettings (c.thresholdDb, c.ratio, c.kneeDb));
        EXPECT_TRUE (std::isfinite (stats.p95Db));
        EXPECT_NEAR (stats.p95Db, c.expectedDb, 0.01);
        EXPECT_NEAR (stats.maxDb, c.expectedDb, 0.01);
        if (c.expectedDb > 0.05f)
            EXPECT_NEAR (stats.p50Db, c.expectedDb, 0.01);
        else
            EXPECT_EQ (stats.blocks, 0);
    }
}

TEST (TraceGrStats, SimulationsStaticLawIsTheAudioPaths)
{
    // Learn decides on the double-precision simulation of the law the audio path runs in float:
    // the two must agree at every corner of the controls and of OPTO's held reduction. The one
    // allowed difference is the audio path's softening of a 0 dB knee to 0.01 dB.
    constexpr double kRoundingDb = 1.0e-5, kSoftenedHardKneeDb = 2.0e-3;
    const int characters[] { vx9::kCharacterAuto, vx9::kCharacterOpto, vx9::kCharacterFet, vx9::kCharacterVca };
    for (int character : characters)
        for (float kneeDb : { 0.0f, 1.0f, 6.0f, 24.0f })
            for (float ratio : { 1.0f, 1.5f, 4.0f, 20.0f })
                for (float heldDb : { 0.0f, 5.0f, 10.0f, 30.0f })
                {
                    SCOPED_TRACE (testing::Message() << "character " << character << " knee " << kneeDb << " ratio "
                                                     << ratio << " held " << heldDb);
                    const auto traits = vx9::characterTraits (character);
                    double worst = 0.0, worstOver = 0.0;
                    for (float overDb = -30.0f; overDb <= 40.0f; overDb += 0.125f)
                    {
                        const double audio = vx9::staticGainReductionDb (overDb, kneeDb, ratio, traits.fet, traits.opto,
                                                                         heldDb);
                        const double simulated = vx9::traceStaticGainReductionDb (overDb, kneeDb, ratio, character,
                                                                                  heldDb);
                        const double allowed = (kneeDb == 0.0f ? kSoftenedHardKneeDb : 0.0)
                                               + kRoundingDb * (1.0 + audio);
                        if (std::abs (simulated - audio) - allowed > worst)
                        {
                            worst = std::abs (simulated - audio) - allowed;
                            worstOver = overDb;
                        }
                    }
                    EXPECT_EQ (worst, 0.0)
                        << "the simulation leaves the audio path's law at " << worstOver << " dB over the threshold";
                }
}

TEST (TraceGrStats, PercentilesOverBlocks)
{
    // 30 blocks of 512 samples with FET at ratio 2 and a hard knee on a peak trace: the first
    // third 10 dB over the threshold, then 20 dB over, then below. Attack and release
    // (50 us and 1 ms) are short against the 10.7 ms hops, so each block holds its own level's
    // reduction.
    vx9::LevelTrace t;
    t.sampleRate = kRate;
    t.hopSamples = 512;
    for (int b = 0; b < 30; ++b)
    {
        const double db = b < 10 ? -30.0 : b < 20 ? -20.0 : -60.0;
        t.peakCodes.push_back ((std::uint8_t) std::lround (2.0 * (db + 100.0)));
        t.meanSquareCodes.push_back (t.peakCodes.back());
    }
    std::vector<float> levels;
    for (auto c : t.peakCodes)
        levels.push_back ((float) (c * 0.5 - 100.0));
    auto s = vcaSettings (-40.0f, 2.0f, 0.0f);
    s.attackMs = 0.0f;
    s.releaseMs = 0.0f;
    const auto stats = vx9::traceGrStats (levels, t, s);
    EXPECT_EQ (stats.blocks, 20);
    EXPECT_NEAR (stats.maxDb, 10.0f, 1e-3);
    // Sorted: ten 5 dB blocks then ten 10 dB; position 9.5 lies halfway, position 18.05 in the top.
    EXPECT_NEAR (stats.p50Db, 7.5f, 1e-3);
    EXPECT_NEAR (stats.p95Db, 10.0f, 1e-3);

    levels.pop_back();
    const auto mismatched = vx9::traceGrStats (levels, t, s);
    EXPECT_EQ (mismatched.blocks, 0);
    EXPECT_EQ (mismatched.p95Db, 0.0f);
}

namespace
{
vx9::LearnMeasurements measurementsOf (const std::vector<float>& mono)
{
    vx9::LearnMeasurements m;
    m.valid = true;
    m.trace = vx9::makeLevelTrace (mono.data(), mono.size(), kRate);
    return m;
}

vx9::LearnResult resultFor (int character)
{
    vx9::LearnResult r;
    r.valid = true;
    r.character = character;
    r.attackMs = character == kCharacterFet ? 2.0f : character == kCharacterOpto ? 25.0f : 10.0f;
    r.releaseMs = character == kCharacterOpto ? 200.0f : 120.0f;
    r.autoRelease = false;
    return r;
}
} // namespace

TEST (ThresholdModel, ClosedFormOnASteadyLevel)
{
    // VCA on a steady level with the knee well below: target = 0.75 x (L - T) at ratio 4.
    const auto trace = constantTrace (4000, -10.0, -13.0);
    vx9::LearnMeasurements m;
    m.valid = true;
    m.trace = trace;
    const auto detector = vx9::traceDetectorDb (trace, kCharacterVca).back();
    const float threshold = vx9::modelThresholdFor (m, resultFor (3), 6.0f, 4.0f, 1.0f);
    EXPECT_NEAR (threshold, detector - 8.0f, 0.002);
}

TEST (ThresholdModel, Limits)
{
    const auto steady = constantTrace (4000, -10.0, -13.0);
    vx9::LearnMeasurements m;
    m.valid = true;
    m.trace = steady;
    const auto r = resultFor (3);

    // No usable trace: practically no compression.
    EXPECT_EQ (vx9::modelThresholdFor (vx9::LearnMeasurements {}, r, 6.0f, 4.0f, 6.0f), -1.0f);

    // Out of reach even at -60 dBFS: 0.75 x (-11.5 + 60) is about 36 dB.
    EXPECT_EQ (vx9::modelThresholdFor (m, r, 40.0f, 4.0f, 1.0f), -60.0f);

    // A target equal to the reduction at -60 dBFS still bisects (the answer is just above -60).
    auto model = vx9::ThresholdModel (m, r);
    model.settings.thresholdDb = -60.0f;
    model.settings.ratio = 4.0f;
    model.settings.kneeDb = 1.0f;
    const float atLowest = vx9::traceGrStats (model.detectorDb, model.trace, model.settings).p95Db;
    const float equal = vx9::modelThresholdFor (m, r, atLowest, 4.0f, 1.0f);
    EXPECT_GT (equal, -60.0f);
    EXPECT_LT (equal, -59.99f);

    // A target smaller than the reduction at -1 dBFS ends just under -1, never above it.
    const auto hot = constantTrace (4000, 6.0, 3.0);
    m.trace = hot;
    const float tiny = vx9::modelThresholdFor (m, r, 0.01f, 4.0f, 1.0f);
    EXPECT_LE (tiny, -1.0f);
    EXPECT_NEAR (tiny, -1.0f, 0.0002);
}

TEST (ThresholdModel, TargetHoldsWhenRenderedThroughTheCore)
{
    // The threshold found for 6 dB, rendered through the real compressor, gives a 95th-percentile
    // block gain reduction of 6 dB within 1 dB, for each character.
    const auto mono = vx9test::programMaterial (vx9test::Material::mixed, kRate, 8.0);
    const auto m = measurementsOf (mono);
    for (int character : { kCharacterOpto, kCharacterFet, kCharacterVca })
    {
        SCOPED_TRACE (testing::Message() << "character " << character);
        const auto r = resultFor (character);
        const float ratio = 4.0f, knee = 6.0f;
        const float threshold = vx9::modelThresholdFor (m, r, 6.0f, ratio, knee);
        ASSERT_GT (threshold, -60.0f);
        ASSERT_LT (threshold, -1.0f);

        vx9::CompressorSettings s;
        s.thresholdDb = threshold;
        s.ratio = ratio;
        s.kneeDb = knee;
        s.attackMs = r.attackMs;
        s.releaseMs = r.releaseMs;
        s.character = character;
        s.autoRelease = r.autoRelease;
        s.autoMakeup = false;
        vx9::CompressorCore core;
        core.prepare (kRate, 1);
        core.reset();
        juce::AudioBuffer<float> block (1, 512);
        std::vector<float> maxima;
        for (size_t at = 0; at + 512 <= mono.size(); at += 512)
        {
            block.copyFrom (0, 0, mono.data() + at, 512);
            core.process (block, 1, s);
            if (core.gainReductionMeterDb > 0.05f)
                maxima.push_back (core.gainReductionMeterDb);
        }
        ASSERT_GT (maxima.size(), 10u);
        std::sort (maxima.begin(), maxima.end());
        const double pos = (double) (maxima.size() - 1) * 0.95;
        const auto lo = (size_t) pos;
        const double p95 = maxima[lo]
                           + (maxima[std::min (lo + 1, maxima.size() - 1)] - maxima[lo]) * (pos - (double) lo);
        EXPECT_NEAR (p95, 6.0, 1.0) << "threshold " << threshold;
        RecordProperty ("p95_character_" + std::to_string (character), std::to_string (p95));
    }
}
