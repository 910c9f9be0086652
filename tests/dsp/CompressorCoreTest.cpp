#include "common/ParameterContract.h"
#include "common/Signals.h"
#include "dsp/CompressorCore.h"
#include "dsp/GainLaw.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vx9test;

namespace
{
constexpr double kRate = 48000.0;

vx9::CompressorSettings plainVca (float thresholdDb, float ratio, float kneeDb)
{
    vx9::CompressorSettings s;
    s.thresholdDb = thresholdDb;
    s.ratio = ratio;
    s.kneeDb = kneeDb;
    s.autoMakeup = false;
    s.character = vx9::kCharacterVca;
    return s;
}

int latencyAt (double rate)
{
    vx9::CompressorCore core;
    core.prepare (rate, 2);
    return core.latency;
}

/** Run a whole buffer through a fresh core in blocks of the given sizes (cycled). */
juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const vx9::CompressorSettings& s,
                                 std::vector<int> blockSizes, double rate = kRate, float wetTarget = 1.0f)
{
    vx9::CompressorCore core;
    core.prepare (rate, input.getNumChannels());
    core.setWetTarget (wetTarget);
    juce::AudioBuffer<float> out (input);
    size_t k = 0;
    for (int start = 0; start < out.getNumSamples();)
    {
        const int n = std::min (blockSizes[k++ % blockSizes.size()], out.getNumSamples() - start);
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), start, n);
        core.process (view, out.getNumChannels(), s);
        start += n;
    }
    return out;
}
} // namespace

TEST (CompressorCore, SteadySineComesOutAtTheStaticLaw)
{
    for (const auto& c : staticLawCases())
    {
        SCOPED_TRACE (c.name());
        const auto in = sine (2, (int) (1.5 * kRate), kRate, 1000.0, c.peakDb);
        const auto out = render (in, plainVca ((float) c.thresholdDb, (float) c.ratio, 0.0f), { 512 });
        const int from = (int) kRate, count = (int) (0.5 * kRate);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (rmsDb (in, ch, from, count) - rmsDb (out, ch, from, count), c.dropDb(),
                         StaticLawCase::toleranceDb);
    }
}

TEST (CompressorCore, OutputDoesNotDependOnHowTheAudioIsSplit)
{
    auto s = plainVca (-30.0f, 6.0f, 6.0f);
    s.autoMakeup = true;
    s.autoRelease = true;
    s.mix = 0.7f;
    s.outputDb = -2.0f;

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto in = noise (2, (int) rate, 0.5f);
        in.applyGainRamp (0, in.getNumSamples(), 0.05f, 1.0f);
        const auto reference = render (in, s, { in.getNumSamples() }, rate);
        const std::vector<std::vector<int>> splits {
            { 1 }, { 64 }, { 512 }, { 4096 }, { 8192, 8192, 3616 }, { 7, 300, 1, 2048, 513, 31 }
        };
        for (const auto& split : splits)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, first block " + juce::String (split.front()));
            EXPECT_EQ (maxDifference (render (in, s, split, rate), reference), 0.0f);
        }
    }
}

TEST (CompressorCore, SilenceGivesSilenceAndNoReduction)
{
    vx9::CompressorCore core;
    core.prepare (kRate, 2);
    juce::AudioBuffer<float> buffer (2, 4800);
    buffer.clear();
    core.process (buffer, 2, plainVca (-60.0f, 20.0f, 0.0f));
    EXPECT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);
    EXPECT_EQ (core.gainReductionMeterDb, 0.0f);
}

TEST (CompressorCore, MixZeroIsDryTimesMakeupTimesOutput)
{
    auto s = plainVca (-50.0f, 10.0f, 0.0f);
    s.mix = 0.0f;
    s.outputDb = 6.0f;
    const auto in = noise (2, 9600, 0.8f);
    const auto out = render (in, s, { 512 });
    const float gain = std::pow (10.0f, 6.0f / 20.0f);
    const int latency = latencyAt (kRate);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < in.getNumSamples(); ++i)
            ASSERT_NEAR (out.getSample (ch, i), i < latency ? 0.0f : in.getSample (ch, i - latency) * gain, 1.0e-6f);
}

TEST (CompressorCore, WetRampReachesTheExactDryInputWithin10ms)
{
    vx9::CompressorCore core;
    core.prepare (kRate, 2);
    auto s = plainVca (-50.0f, 10.0f, 0.0f);
    s.outputDb = 3.0f;
    auto in = noise (2, 24000, 0.8f);
    auto buffer = in;

    juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 2, 0, 4800);
    core.process (first, 2, s);
    EXPECT_GT (core.gainReductionMeterDb, 10.0f);

    core.setWetTarget (0.0f);
    const int rampEnd = 4800 + (int) (0.01 * kRate);
    juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), 2, 4800, 24000 - 4800);
    core.process (rest, 2, s);
    EXPECT_EQ (core.gainReductionMeterDb, 0.0f);

    // From the end of the ramp on, the output is exactly the input delayed by the latency.
    const int latency = core.latency;
    ASSERT_GT (latency, 0);
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = rampEnd + latency; i < 24000; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), in.getSample (ch, i - latency)) << "sample " << i;
        // And before its end the output is still (partly) compressed.
        EXPECT_NE (buffer.getSample (ch, rampEnd - 100), in.getSample (ch, rampEnd - 100 - latency));
    }
}

TEST (CompressorCore, NonFiniteInputBecomesSilence)
{
    auto in = sine (2, 4800, kRate, 440.0, -6.0);
    auto expected = in;
    const int spots[] = { 0, 17, 1000, 4799 };
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
    for (int k = 0; k < 4; ++k)
    {
        in.setSample (k % 2, spots[k], bad[k]);
        expected.setSample (k % 2, spots[k], 0.0f);
    }
    auto s = plainVca (-30.0f, 4.0f, 6.0f);
    s.character = vx9::kCharacterFet;
    const auto out = render (in, s, { 512 });
    EXPECT_TRUE (allFinite (out));
    EXPECT_EQ (maxDifference (out, render (expected, s, { 512 })), 0.0f);
}

TEST (CompressorCore, ReleaseChoiceByCharacterAndAutoRelease)
{
    // A burst then quiet: the release decides how fast the reduction recovers.
    auto in = sine (1, (int) (1.0 * kRate), kRate, 500.0, -6.0);
    in.applyGain (0, (int) (0.5 * kRate), (int) (0.5 * kRate), 0.05f);

    struct Case
    {
        const char* name;
        int character;
        bool autoRelease;
        bool releaseMatters;
    };
    const Case cases[] = {
        { "VCA uses the user's release", vx9::kCharacterVca, false, true },
        { "VCA auto release ignores it", vx9::kCharacterVca, true, false },
        { "FET auto release ignores it", vx9::kCharacterFet, true, false },
        { "OPTO auto release ignores it", vx9::kCharacterOpto, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = plainVca (-40.0f, 4.0f, 6.0f);
        s.character = c.character;
        s.autoRelease = c.autoRelease;
        s.releaseMs = 50.0f;
        const auto fast = render (in, s, { 512 });
        s.releaseMs = 1500.0f;
        const auto slow = render (in, s, { 512 });
        EXPECT_EQ (maxDifference (fast, slow) > 1.0e-3f, c.releaseMatters);
    }
}

TEST (CompressorCore, ProgramDependentReleaseHoldsAfterLongCompression)
{
    // Three seconds of heavy compression, then the signal falls far below the threshold. With the
    // same 100 ms release, the fast branch has let go half a second later; only the slow
    // (program-dependent) branch still holds several dB. OPTO always has it, VCA only with
    // auto release (whose VCA release time is also 100 ms).
    auto in = sine (1, (int) (4.0 * kRate), kRate, 500.0, -3.0);
    in.applyGain (0, (int) (3.0 * kRate), (int) (1.0 * kRate), 0.001f);
    const int probe = (int) (3.5 * kRate);

    auto reductionAt = [&] (int character, bool autoRelease) {
        auto s = plainVca (-40.0f, 4.0f, 0.0f);
        s.character = character;
        s.autoRelease = autoRelease;
        s.releaseMs = 100.0f;
        const auto out = render (in, s, { 512 });
        return rmsDb (in, 0, probe, 4800) - rmsDb (out, 0, probe, 4800);
    };
    EXPECT_LT (reductionAt (vx9::kCharacterVca, false), 1.0);
    EXPECT_GT (reductionAt (vx9::kCharacterVca, true), 3.0);
    EXPECT_GT (reductionAt (vx9::kCharacterOpto, false), 3.0);
}

TEST (CompressorCore, FetColourAddsEvenHarmonicsThatMakeWayForTheDrive)
{
    // The detector's gain ripple at twice the signal frequency only makes odd products, so the
    // second harmonic of a compressed 1 kHz sine measures the colour's square term.
    const auto in = sine (1, (int) kRate, kRate, 1000.0, -3.0);
    auto secondHarmonicDb = [&] (int character, float drive) {
        auto s = plainVca (-40.0f, 4.0f, 0.0f);
        s.character = character;
        s.driveOn = drive > 0.0f;
        s.drive = drive;
        s.driveType = vx9::kDriveFet; // odd-symmetric: no even products of its own
        const auto out = render (in, s, { 512 });
        const int from = (int) (0.5 * kRate), count = (int) (0.25 * kRate);
        return toneDb (out, 0, from, count, 2000.0, kRate) - toneDb (out, 0, from, count, 1000.0, kRate);
    };
    const double fet = secondHarmonicDb (vx9::kCharacterFet, 0.0f);
    EXPECT_GT (fet, -75.0);
    EXPECT_LT (fet, -40.0);
    EXPECT_LT (secondHarmonicDb (vx9::kCharacterVca, 0.0f), fet - 30.0);
    // Full drive takes the colour away entirely.
    EXPECT_LT (secondHarmonicDb (vx9::kCharacterFet, 100.0f), fet - 30.0);
}

TEST (CompressorCore, AutoMakeupEstimateWithoutProfile)
{
    auto s = plainVca (-30.0f, 4.0f, 6.0f);
    s.autoMakeup = true;
    // -10 dBFS reference is 20 dB over: 0.75 x 20 = 15 dB, scaled by the mix.
    EXPECT_NEAR (vx9::CompressorCore::makeupTargetDb (s), 15.0f, 1.0e-4f);
    s.mix = 0.5f;
    EXPECT_NEAR (vx9::CompressorCore::makeupTargetDb (s), 7.5f, 1.0e-4f);
    // A threshold more than half a knee above -10 dBFS leaves the reference uncompressed.
    s.thresholdDb = -6.9f;
    EXPECT_EQ (vx9::CompressorCore::makeupTargetDb (s), 0.0f);
    s.autoMakeup = false;
    s.thresholdDb = -60.0f;
    EXPECT_EQ (vx9::CompressorCore::makeupTargetDb (s), 0.0f);
}

TEST (CompressorCore, AutoMakeupFollowsTheLearnedProfile)
{
    auto s = plainVca (-30.0f, 4.0f, 0.0f);
    s.autoMakeup = true;
    s.hasProfile = true;
    s.levelHistValid = true;
    // All material in the -10.5 dBFS bin with a 3 dB crest; VCA sees half the crest.
    s.levelHistWeight[70] = 1.0f;
    s.levelHistCrestDb[70] = 3.0f;
    const float over = -10.0f + 0.5f + 1.5f + 30.0f;
    const float grDb = 0.75f * over;
    EXPECT_NEAR (vx9::CompressorCore::loudnessWeightedGrDb (s), grDb, 1.0e-3f);
    EXPECT_NEAR (vx9::CompressorCore::makeupTargetDb (s), grDb, 1.0e-3f);

    // Half wet: the mix of 1 and the reduced gain, as power.
    auto half = s;
    half.mix = 0.5f;
    const double g = 0.5 + 0.5 * std::pow (10.0, -grDb / 20.0);
    EXPECT_NEAR (vx9::CompressorCore::loudnessWeightedGrDb (half), -20.0 * std::log10 (g), 1.0e-3);

    // The learned correction is interpolated at the weighted reduction.
    s.makeupCurve.valid = true;
    for (int i = 0; i < vx9::kMakeupCurvePoints; ++i)
    {
        s.makeupCurve.grDb[(size_t) i] = 2.0f * (float) i;          // 0, 2, ..., 24 dB
        s.makeupCurve.correctionDb[(size_t) i] = -0.5f * (float) i; // -0.25 dB per dB
    }
    EXPECT_NEAR (vx9::CompressorCore::makeupTargetDb (s), grDb - 0.25f * grDb, 1.0e-3f);
    // Beyond the last breakpoint the last correction holds.
    s.thresholdDb = -60.0f;
    const float bigGr = vx9::CompressorCore::loudnessWeightedGrDb (s);
    ASSERT_GT (bigGr, 24.0f);
    EXPECT_NEAR (vx9::CompressorCore::makeupTargetDb (s), bigGr - 6.0f, 1.0e-3f);
}

TEST (CompressorCore, AutoMakeupFollowsEachOfItsInputsFromBlockToBlock)
{
    // A core that changes one input of the makeup target mid-stream ends at the level of a core
    // that had the new settings from the start: the target is not held over from the old ones.
    constexpr double kTolDb = 0.05;
    constexpr float kMeaningfulChangeDb = 0.5f;
    auto base = plainVca (-30.0f, 4.0f, 6.0f);
    base.autoMakeup = true;
    base.releaseMs = 50.0f;
    base.hasProfile = true;
    base.levelHistValid = true;
    base.levelHistWeight[60] = 0.5f;
    base.levelHistWeight[70] = 0.5f;
    base.levelHistCrestDb[60] = 4.0f;
    base.levelHistCrestDb[70] = 6.0f;
    base.makeupCurve.valid = true;
    for (int i = 0; i < vx9::kMakeupCurvePoints; ++i)
    {
        base.makeupCurve.grDb[(size_t) i] = 2.0f * (float) i;
        base.makeupCurve.correctionDb[(size_t) i] = -0.25f * (float) i;
    }

    struct Case
    {
        const char* name;
        std::function<void (vx9::CompressorSettings&)> change;
    };
    const Case cases[] = {
        { "threshold", [] (auto& s) { s.thresholdDb = -20.0f; } },
        { "ratio", [] (auto& s) { s.ratio = 8.0f; } },
        { "knee", [] (auto& s) { s.thresholdDb = -10.0f; s.kneeDb = 24.0f; } },
        { "mix", [] (auto& s) { s.mix = 0.6f; } },
        { "character", [] (auto& s) { s.character = vx9::kCharacterFet; } },
        { "histogram weights", [] (auto& s) { s.levelHistWeight[60] = 0.0f; s.levelHistWeight[75] = 0.5f; } },
        { "histogram crest", [] (auto& s) { s.levelHistCrestDb[60] = s.levelHistCrestDb[70] = 20.0f; } },
        { "curve corrections", [] (auto& s) { s.makeupCurve.correctionDb.fill (-3.0f); s.makeupCurve.correctionDb[0] = 0.0f; } },
        { "curve breakpoints", [] (auto& s) { for (auto& x : s.makeupCurve.grDb) x *= 0.25f; } },
        { "curve validity", [] (auto& s) { s.makeupCurve.valid = false; } },
        { "histogram validity", [] (auto& s) { s.levelHistValid = false; } },
        { "profile", [] (auto& s) { s.hasProfile = false; } },
        { "automatic makeup", [] (auto& s) { s.autoMakeup = false; } },
    };

    const auto in = noise (2, (int) (2.0 * kRate), 0.3f, 99);
    const int changeAt = (int) (0.5 * kRate), tailFrom = (int) (1.75 * kRate), tail = (int) (0.25 * kRate);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto changed = base;
        c.change (changed);
        ASSERT_GT (
            std::abs (vx9::CompressorCore::makeupTargetDb (changed) - vx9::CompressorCore::makeupTargetDb (base)),
            kMeaningfulChangeDb);

        vx9::CompressorCore switching, fresh;
        switching.prepare (kRate, 2);
        fresh.prepare (kRate, 2);
        auto a = in, b = in;
        for (int start = 0; start < in.getNumSamples(); start += 512)
        {
            const int n = std::min (512, in.getNumSamples() - start);
            juce::AudioBuffer<float> viewA (a.getArrayOfWritePointers(), 2, start, n);
            juce::AudioBuffer<float> viewB (b.getArrayOfWritePointers(), 2, start, n);
            switching.process (viewA, 2, start < changeAt ? base : changed);
            fresh.process (viewB, 2, changed);
        }
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (rmsDb (a, ch, tailFrom, tail), rmsDb (b, ch, tailFrom, tail), kTolDb);
    }
}

TEST (CompressorCore, RepeatedPrepareKeepsStateAndResetJumpsToTargets)
{
    const auto in = noise (2, 4800, 0.9f);
    const auto s = plainVca (-40.0f, 8.0f, 0.0f);

    vx9::CompressorCore a, b;
    a.prepare (kRate, 2);
    b.prepare (kRate, 2);
    auto x = in, y = in;
    a.process (x, 2, s);
    b.process (y, 2, s);
    b.prepare (kRate, 2); // same configuration: nothing happens
    auto x2 = in, y2 = in;
    a.process (x2, 2, s);
    b.process (y2, 2, s);
    EXPECT_EQ (maxDifference (x2, y2), 0.0f);

    // After reset the core behaves exactly like a fresh one.
    a.reset();
    auto fresh = in, again = in;
    vx9::CompressorCore c;
    c.prepare (kRate, 2);
    c.process (fresh, 2, s);
    a.process (again, 2, s);
    EXPECT_EQ (maxDifference (fresh, again), 0.0f);
}

TEST (CompressorCore, RecoversFromAnyBurstOfBrokenInputWithinTheReleaseTime)
{
    // One upstream glitch must never leave the compressor silent, stuck or non-finite: after a
    // burst of NaN, infinities, absurd magnitudes or denormals the output is back to what the
    // clean signal gives within the release time.
    constexpr double rate = 16000.0;
    constexpr float kTolDb = 0.2f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float fltMax = std::numeric_limits<float>::max();
    struct Burst
    {
        const char* name;
        float value;
        int length;
    };
    const Burst bursts[] = {
        { "one NaN", nan, 1 },
        { "50 ms of NaN", nan, 800 },
        { "one +inf", inf, 1 },
        { "50 ms of -inf", -inf, 800 },
        { "one sample at 1e4 (+80 dBFS)", 1.0e4f, 1 },
        { "one sample at 1e20", 1.0e20f, 1 },
        { "one sample at 1e25", 1.0e25f, 1 },
        { "50 ms at -1e30", -1.0e30f, 800 },
        { "50 ms at the largest float", fltMax, 800 },
        { "50 ms of denormals", 1.0e-40f, 800 },
    };

    const int burstStart = (int) (0.4 * rate);
    const auto clean = sine (2, (int) (0.8 * rate), rate, 440.0, -12.0);
    for (int character : { vx9::kCharacterOpto, vx9::kCharacterFet, vx9::kCharacterVca })
    {
        for (bool driveOn : { false, true })
        {
            auto s = plainVca (-30.0f, 4.0f, 6.0f);
            s.character = character;
            s.releaseMs = 100.0f;
            s.autoMakeup = true;
            s.driveOn = driveOn;
            s.drive = 60.0f;
            s.driveType = vx9::kDriveTape; // hysteresis, the stage with the longest memory
            const auto reference = render (clean, s, { 256 }, rate);

            for (const auto& burst : bursts)
            {
                SCOPED_TRACE (juce::String (burst.name) + ", character " + juce::String (character)
                              + (driveOn ? ", drive on" : ", drive off"));
                auto in = clean;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = burstStart; i < burstStart + burst.length; ++i)
                        in.setSample (ch, i, burst.value);
                const auto out = render (in, s, { 256 }, rate);
                ASSERT_TRUE (allFinite (out));

                // From one release time after the burst (and the latency) on, the level is the
                // clean signal's.
                const int from = burstStart + burst.length + (int) (0.001 * s.releaseMs * rate) + latencyAt (rate);
                const int count = (int) (0.1 * rate);
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_NEAR (rmsDb (out, ch, from, count), rmsDb (reference, ch, from, count), kTolDb);
            }
        }
    }
}

TEST (CompressorCore, MakeupCurveAtARepeatedBreakpointTakesTheSegmentsUpperValue)
{
    // Strictly below the first breakpoint the first value holds; exactly at a repeated
    // breakpoint the first segment reaching it (zero width) gives its upper value.
    auto s = plainVca (-30.0f, 4.0f, 0.0f);
    s.autoMakeup = true;
    s.hasProfile = true;
    s.levelHistValid = true;
    s.levelHistWeight[10] = 1.0f; // -69.5 dBFS: far below the threshold, no reduction at all
    ASSERT_EQ (vx9::CompressorCore::loudnessWeightedGrDb (s), 0.0f);

    s.makeupCurve.valid = true;
    const std::array<float, vx9::kMakeupCurvePoints> grDb { 0, 0, 0, 2, 4, 6, 8, 10, 12, 14, 16, 16, 16 };
    const std::array<float, vx9::kMakeupCurvePoints> corr { 0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 5.5f, 6 };
    s.makeupCurve.grDb = grDb;
    s.makeupCurve.correctionDb = corr;
    EXPECT_EQ (vx9::CompressorCore::makeupTargetDb (s), 0.5f);

    // At a repeated last breakpoint likewise: the first segment ending there.
    s.makeupCurve.grDb = { -16, -14, -12, -10, -8, -6, -4, -2, 0, 0, 0, 0, 0 };
    EXPECT_EQ (vx9::CompressorCore::makeupTargetDb (s), 4.0f);
}
