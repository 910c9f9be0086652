/*
 * Checks the Learn makeup models against measurement: the level histogram of short blocks, the
 * dynamic makeup model built from a level trace, and the fitted makeup curves. The makeup each
 * curve predicts is compared with the loudness that a real render through CompressorCore loses.
 * Helpers build a Learn result per character, copy it together with a histogram into
 * CompressorSettings, and render mono audio through the core in 512-sample blocks. Auto makeup is
 * off during the render, and integrated loudness is measured before and after.
 */
#include "learn/MakeupModel.h"
#include "learn/ThresholdModel.h"

#include "dsp/CompressorCore.h"
#include "dsp/Loudness.h"

#include "../common/Program.h"
#include "../common/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kRate = 48000.0;

// Builds a valid result with ratio 4, a 6 dB knee and full mix. Attack depends on the character:
// FET 2 ms, OPTO 25 ms, any other 10 ms. OPTO releases in 200 ms, the rest in 120 ms.
vx9::LearnResult learned (int character, float thresholdDb)
{
    vx9::LearnResult r;
    r.valid = true;
    r.character = character;
    r.thresholdDb = thresholdDb;
    r.ratio = 4.0f;
    r.kneeDb = 6.0f;
    r.attackMs = character == vx9::kCharacterFet ? 2.0f : character == vx9::kCharacterOpto ? 25.0f : 10.0f;
    r.releaseMs = character == vx9::kCharacterOpto ? 200.0f : 120.0f;
    r.mixPct = 100.0f;
    return r;
}

vx9::CompressorSettings settingsOf (const vx9::LearnResult& r, const vx9::LevelHistogram& h)
{
    vx9::CompressorSettings s;
    s.thresholdDb = r.thresholdDb;
    s.ratio = r.ratio;
    s.kneeDb = r.kneeDb;
    s.attackMs = r.attackMs;
    s.releaseMs = r.releaseMs;
    // Mix is a percentage in the result and a fraction in the settings: 100 becomes 1.0.
    s.mix = r.mixPct * 0.01f;
    s.autoRelease = r.autoRelease;
    s.character = r.character;
    // The histogram travels inside the settings, because the prediction calls below take only the
    // settings.
    s.levelHistValid = h.valid;
    s.levelHistWeight = h.weight;
    s.levelHistCrestDb = h.crestDb;
    return s;
}

/** Integrated loudness lost when the mono audio goes through the core without makeup. */
float renderedLossDb (const std::vector<float>& mono, vx9::CompressorSettings s)
{
    // With makeup off, the output level carries only the gain reduction, and the difference below
    // is the loss that makeup must give back.
    s.autoMakeup = false;
    juce::AudioBuffer<float> buffer (1, (int) mono.size());
    buffer.copyFrom (0, 0, mono.data(), (int) mono.size());
    vx9::CompressorCore core;
    core.prepare (kRate, 1);
    core.reset();
    for (int at = 0; at < buffer.getNumSamples(); at += 512)
    {
        // The block is a view on buffer at offset at, so processing writes into buffer in place.
        // The last block holds only what is left.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 1, at,
                                        std::min (512, buffer.getNumSamples() - at));
        core.process (block, 1, s);
    }
    const float* in[] = { mono.data() };
    const float* out[] = { buffer.getReadPointer (0) };
    // Input loudness minus output loudness, which is positive when the render comes out quieter.
    return vx9::measureLkfsMulti (in, 1, (int) mono.size(), kRate)
           - vx9::measureLkfsMulti (out, 1, (int) mono.size(), kRate);
}
} // namespace

TEST (LevelHistogram, BinsWeightsAndCrest)
{
    // 20 ms of silence, then 20 ms of a -20 dBFS 1 kHz sine (a whole number of cycles), then a
    // tail shorter than a block that is ignored.
    std::vector<float> audio (960, 0.0f);
    const auto tone = vx9test::sineSamples (960, kRate, 1000.0, -20.0);
    audio.insert (audio.end(), tone.begin(), tone.end());
    // This tail is loud at 0.9, so if it were counted it would put weight in a high bin.
    // weight[56] being 1 shows that it is not.
    audio.insert (audio.end(), 500, 0.9f);

    const auto h = vx9::computeLevelHistogram (audio, kRate);
    ASSERT_TRUE (h.valid);
    // Mean square of the sine: -20 - 3.01 = -23.01 dB, so bin -24 + 80 = 56, crest 3.01 dB.
    EXPECT_NEAR (h.weight[56], 1.0f, 1e-6);
    EXPECT_NEAR (h.crestDb[56], 3.0103f, 0.01f);
    // The silent first block adds no weight, so the sine block carries the whole weight of 1.
    EXPECT_EQ (h.weight[0], 0.0f);
    EXPECT_EQ (h.crestDb[0], 0.0f);

    // Empty audio, 100 ms of silence alone, and a zero sample rate each give an invalid histogram.
    EXPECT_FALSE (vx9::computeLevelHistogram ({}, kRate).valid);
    EXPECT_FALSE (vx9::computeLevelHistogram (std::vector<float> (4800, 0.0f), kRate).valid);
    EXPECT_FALSE (vx9::computeLevelHistogram (tone, 0.0).valid);
}

TEST (MakeupDynamicModel, SteadyToneNeedsTheStaticReduction)
{
    const auto audio = vx9test::sineSamples ((int) (3 * kRate), kRate, 1000.0, -10.0);
    const auto trace = vx9::makeLevelTrace (audio.data(), audio.size(), kRate);
    const auto model = vx9::MakeupDynamicModel::build (trace, audio, kRate, vx9::kCharacterVca);
    ASSERT_TRUE (model.valid());

    vx9::CompressorSettings s;
    s.character = vx9::kCharacterVca;
    s.thresholdDb = -30.0f;
    s.ratio = 4.0f;
    // With no knee, the reduction is (1 - 1/4) × (level - threshold), which is exact above -30 dB.
    s.kneeDb = 0.0f;
    s.attackMs = 1.0f;
    // VCA reads halfway between the peak code (-10 dB) and the mean-square code (-13 dB):
    // 0.75 x (-11.5 + 30) dB of reduction, all of which the makeup has to give back.
    EXPECT_NEAR (model.makeupDb (s), 0.75f * 18.5f, 0.05f);

    auto dry = s;
    dry.mix = 0.0f;
    // A fully dry mix has no reduction to make up.
    EXPECT_EQ (model.makeupDb (dry), 0.0f);
    auto half = s;
    half.mix = 0.5f;
    // At half mix the dry and compressed signals add linearly: 0.5 + 0.5 × 10^(-13.875/20) ≈
    // 0.601, so the makeup is about 4.4 dB.
    EXPECT_NEAR (model.makeupDb (half), -20.0f * std::log10 (0.5f + 0.5f * std::pow (10.0f, -0.75f * 18.5f / 20.0f)),
                 0.05f);
    auto other = s;
    other.character = vx9::kCharacterFet;
    // A model built for VCA returns 0 for settings of another character.
    EXPECT_EQ (model.makeupDb (other), 0.0f);

    // An empty trace, or a capture of only 0.1 s (4800 samples), gives no model.
    EXPECT_FALSE (vx9::MakeupDynamicModel::build (vx9::LevelTrace {}, audio, kRate, vx9::kCharacterVca).valid());
    const std::vector<float> shortCapture (audio.begin(), audio.begin() + 4800);
    EXPECT_FALSE (vx9::MakeupDynamicModel::build (trace, shortCapture, kRate, vx9::kCharacterVca).valid());
}

TEST (MakeupCurve, FallbacksAndShape)
{
    const auto audio = vx9test::programMaterial (vx9test::Material::mixed, kRate, 3.0);
    const auto trace = vx9::makeLevelTrace (audio.data(), audio.size(), kRate);
    const auto hist = vx9::computeLevelHistogram (audio, kRate);
    ASSERT_TRUE (hist.valid);

    {
        SCOPED_TRACE ("less than a second: fitted to the static prediction alone");
        const std::vector<float> shortAudio (audio.begin(), audio.begin() + (long) (0.9 * kRate));
        const auto shortTrace = vx9::makeLevelTrace (shortAudio.data(), shortAudio.size(), kRate);
        const auto r = learned (3, -30.0f);
        auto s = settingsOf (r, hist);
        const float predicted = vx9::CompressorCore::loudnessWeightedGrDb (s);
        s.hasProfile = true;
        s.makeupCurve = vx9::fitMakeupCurve (3, r, shortAudio, shortTrace, hist, kRate);
        ASSERT_TRUE (s.makeupCurve.valid);
        // With less than a second of audio, the curve returns the static prediction unchanged.
        EXPECT_NEAR (vx9::CompressorCore::makeupTargetDb (s), predicted, 1e-3);
    }
    {
        SCOPED_TRACE ("unusable trace: a straight line to the rendered loss");
        const auto r = learned (2, -30.0f);
        const auto s = settingsOf (r, hist);
        const float predicted = vx9::CompressorCore::loudnessWeightedGrDb (s);
        const float measured = renderedLossDb (audio, s);
        // An empty LevelTrace forces the straight-line fallback.
        const auto curve = vx9::fitMakeupCurve (2, r, audio, vx9::LevelTrace {}, hist, kRate);
        ASSERT_TRUE (curve.valid);
        for (int i = 0; i < vx9::kMakeupCurvePoints; ++i)
        {
            // The line runs from 0 at point 0 to the full prediction at point 12. The correction
            // scales the measured-minus-predicted gap in the same way, so point 6 holds half of
            // each.
            EXPECT_NEAR (curve.grDb[(size_t) i], predicted * (float) i / 12.0f, 1e-4);
            EXPECT_NEAR (curve.correctionDb[(size_t) i], (measured - predicted) * (float) i / 12.0f, 1e-4);
        }
    }
    {
        SCOPED_TRACE ("thresholds clamped at -60 dB and points above the material at 0 dB");
        const auto r = learned (1, -55.0f);
        const auto curve = vx9::fitMakeupCurve (1, r, audio, trace, hist, kRate);
        ASSERT_TRUE (curve.valid);
        // Point 0 is pinned at (0, 0), and no later point reduces less than the one before it.
        EXPECT_EQ (curve.grDb[0], 0.0f);
        EXPECT_EQ (curve.correctionDb[0], 0.0f);
        for (int i = 1; i < vx9::kMakeupCurvePoints; ++i)
            EXPECT_GE (curve.grDb[(size_t) i], curve.grDb[(size_t) i - 1]);
        // Offsets -18, -12, -9 and -6 all land on -60 dB: the four deepest points coincide.
        for (size_t i = 10; i < 13; ++i)
        {
            EXPECT_EQ (curve.grDb[i], curve.grDb[9]);
            EXPECT_EQ (curve.correctionDb[i], curve.correctionDb[9]);
        }
    }
    {
        SCOPED_TRACE ("a threshold far above the material: every point at 0 dB, (0, 0) first");
        const auto quiet = learned (3, -1.0f);
        std::vector<float> soft (audio);
        for (auto& x : soft)
            x *= 0.01f; // about -40 dB
        const auto softTrace = vx9::makeLevelTrace (soft.data(), soft.size(), kRate);
        const auto softHist = vx9::computeLevelHistogram (soft, kRate);
        // The threshold sits about 39 dB above the softened material, so nothing is compressed at
        // any point.
        const auto curve = vx9::fitMakeupCurve (3, quiet, soft, softTrace, softHist, kRate);
        EXPECT_EQ (curve.grDb[0], 0.0f);
        EXPECT_EQ (curve.correctionDb[0], 0.0f);
        EXPECT_EQ (curve.grDb[12], 0.0f);
    }
}

TEST (MakeupCurve, PredictsTheLoudnessOfARealRender)
{
    // Learn-like settings for 6 dB of gain reduction on program material, per character: the
    // makeup the fitted curve gives must match what a render through the core actually loses.
    const auto audio = vx9test::programMaterial (vx9test::Material::mixed, kRate, 8.0, 11);
    vx9::LearnMeasurements m;
    m.valid = true;
    m.trace = vx9::makeLevelTrace (audio.data(), audio.size(), kRate);
    const auto hist = vx9::computeLevelHistogram (audio, kRate);

    for (int character : { vx9::kCharacterOpto, vx9::kCharacterFet, vx9::kCharacterVca })
    {
        SCOPED_TRACE (testing::Message() << "character " << character);
        auto r = learned (character, 0.0f);
        // The threshold is chosen from the measurements so that this ratio and knee give 6 dB of
        // gain reduction.
        r.thresholdDb = vx9::modelThresholdFor (m, r, 6.0f, r.ratio, r.kneeDb);
        // Three curves come back, one per character, all fitted from the same result.
        const auto curves = vx9::computeMakeupCurves (r, audio, m.trace, hist, kRate);
        for (const auto& c : curves)
            ASSERT_TRUE (c.valid);

        // The threads fill the slots exactly as a fit on this thread does.
        const auto direct = vx9::fitMakeupCurve (character, r, audio, m.trace, hist, kRate);
        // The curves are in the order OPTO, FET, VCA.
        const auto slot = (size_t) (character - vx9::kCharacterOpto);
        EXPECT_EQ (direct.grDb, curves[slot].grDb);
        EXPECT_EQ (direct.correctionDb, curves[slot].correctionDb);

        auto s = settingsOf (r, hist);
        s.hasProfile = true;
        s.makeupCurve = curves[slot];
        const float actual = renderedLossDb (audio, s);
        const float predicted = vx9::CompressorCore::makeupTargetDb (s);
        // More than 1 dB must be lost, so the render really compresses and the comparison has
        // something to check.
        EXPECT_GT (actual, 1.0f);
        EXPECT_NEAR (predicted, actual, 0.5f);
        // Predicted and actual values are written into the test report.
        RecordProperty ("learned_c" + std::to_string (character),
                        std::to_string (predicted) + " vs " + std::to_string (actual));

        // Away from the learned threshold (as TARGET moves it) the curve still follows the render.
        for (float shift : { -4.0f, 4.0f })
        {
            auto moved = s;
            // The curve stays as fitted while the threshold moves ±4 dB, and makeupTargetDb must
            // still track the new render.
            moved.thresholdDb += shift;
            const float movedActual = renderedLossDb (audio, moved);
            const float movedPredicted = vx9::CompressorCore::makeupTargetDb (moved);
            EXPECT_NEAR (movedPredicted, movedActual, 0.5f) << "shift " << shift;
            RecordProperty ("shift" + std::to_string ((int) shift) + "_c" + std::to_string (character),
                            std::to_string (movedPredicted) + " vs " + std::to_string (movedActual));
        }
    }
}
