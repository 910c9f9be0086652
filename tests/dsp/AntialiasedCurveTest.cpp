/*
 * Checks that applyAntialiasedCurve gives bit-identical results to a plain sample-by-sample
 * reference loop. The cases cover four drive types, two amounts, five signals, three ways of
 * cutting the signal into runs, and two processing widths. Each pass starts from a fresh history
 * and scratch and cuts the signal into runs, and its output, accumulated delta and history must
 * all equal the reference's exactly. The reference is run once per signal and reused for every
 * split and width.
 */
#include "common/Signals.h"
#include "dsp/AntialiasedCurve.h"
#include "dsp/DriveCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vx9test;

namespace
{
const char* const kTypeNames[] = { "TUBE", "TRANSFORMER", "TAPE", "FET" };

/** The rule one sample after the other, as a plain loop: the divided difference of the
    residual's antiderivative over the step from the previous input, reusing the previous
    antiderivative while it is valid; the residual at the midpoint for a step too small to
    divide by. */
void curveSampleBySample (vx9::CurveHistory& history, std::vector<float>& signal, std::vector<float>& delta,
                          const std::vector<float>& scale, const std::vector<float>& inverse, const vx9::DriveTraits& t)
{
    using namespace vx9::detail;
    // Chosen once, before the loop: a positive symmetry selects the push-pull form of the
    // residual.
    const bool pushPull = t.symmetry > 0.0f;
    auto residualAt = [&] (float x, const OperatingPoint& op) {
        return pushPull ? residual<true> (x, t, op) : residual<false> (x, t, op);
    };
    // State comes from history, so one call continues the sequence where the previous one left
    // off.
    float previous = history.input, previousValue = history.value;
    bool previousValid = history.valid;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        const OperatingPoint op { scale[i], inverse[i] };
        const float x = signal[i];
        const float p = previous;
        previous = x;
        const float step = x - p;
        // The threshold scales with the square of the larger magnitude. Near 0.3 it is about 0.024
        // × 0.09 ≈ 0.0022, so a step of 0.0007 takes the midpoint branch, while steps of 0.0028 or
        // 0.0035 are divided.
        const float big = std::max (std::abs (x), std::abs (p));
        float r;
        if (std::abs (step) < std::max (0.024f * big * big, 0.00001f))
        {
            // F(x) is not computed on this branch, so the cached value no longer belongs to the
            // previous input. The next divided step therefore recomputes F(p).
            previousValid = false;
            r = residualAt (0.5f * (x + p), op);
        }
        else
        {
            const float fp = previousValid ? previousValue : nonlinearAntiderivative (p, t, op);
            const float fx = nonlinearAntiderivative (x, t, op);
            // F(x) becomes the next sample's F(p).
            previousValue = fx;
            previousValid = true;
            r = (fx - fp) / step;
        }
        signal[i] = x + r;
        // Delta accumulates with += rather than overwriting, so any earlier contents are kept.
        delta[i] += r;
    }
    history.input = previous;
    history.valid = previousValid;
    // After a midpoint step the stored value is left as it was, which is why the test compares it
    // only when valid is set.
    if (previousValid)
        history.value = previousValue;
}

/** Index of the first sample where a and b differ, or -1. */
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // Reads b at every index of a, so b must be at least as long.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return (int) i;
    return -1;
}
} // namespace

TEST (AntialiasedCurve, SameSamplesAsTheRuleTakenSampleBySample)
{
    constexpr int kLength = 2000;
    constexpr double kRate = 768000.0; // 16x 48 kHz
    struct Signal
    {
        const char* name;
        std::vector<float> samples;
    };
    const auto loudNoise = channelSamples (noise (1, kLength, 0.6f, 3));
    std::vector<float> smoothNoise (loudNoise);
    // A one-pole smoother with coefficient 0.05 turns the loud noise into mostly small steps.
    for (size_t i = 1; i < smoothNoise.size(); ++i)
        smoothNoise[i] = smoothNoise[i - 1] + 0.05f * (loudNoise[i] - smoothNoise[i - 1]);
    // Steps just below and above the smallest step the rule divides by, and none at all.
    std::vector<float> nearThreshold ((size_t) kLength);
    for (size_t i = 0; i < nearThreshold.size(); ++i)
        nearThreshold[i] = 0.3f + (i % 3 == 0 ? 0.0f : (float) (i % 7) * 0.0007f);
    const Signal signals[] = {
        { "loud noise: mostly divided differences", loudNoise },
        { "smooth noise: many small steps", smoothNoise },
        { "slow sine: runs of small steps", sineSamples (kLength, kRate, 300.0, -3.0) },
        { "steps around the threshold", nearThreshold },
        { "constant: only small steps", std::vector<float> ((size_t) kLength, -0.4f) },
    };
    // How the signal is cut into runs: whole, single samples, and lengths of every parity.
    const std::vector<std::vector<int>> splits = { { vx9::CurveScratch::kMaxRun }, { 1 }, { 7, 256, 1, 100, 33 } };

    for (int type = 0; type < 4; ++type)
        for (float amount : { 0.3f, 1.0f })
        {
            const auto traits = vx9::makeDriveTraits (type, amount);
            for (const auto& signal : signals)
            {
                // An operating point that moves from sample to sample, as the level followers
                // move it.
                std::vector<float> scale (signal.samples.size()), inverse (signal.samples.size());
                // The scale drifts slowly with the sine of the index, and its reciprocal is
                // precomputed for the curve.
                for (size_t i = 0; i < scale.size(); ++i)
                {
                    scale[i] = vx9::detail::saggedScale (0.2f + 0.1f * std::sin (0.01f * (float) i), traits);
                    inverse[i] = 1.0f / scale[i];
                }
                std::vector<float> expectedSignal (signal.samples), expectedDelta (signal.samples.size(), 0.0f);
                vx9::CurveHistory expectedHistory;
                curveSampleBySample (expectedHistory, expectedSignal, expectedDelta, scale, inverse, traits);

                for (const auto& split : splits)
                {
                    // The second width is whatever widestCurveWidth returns; the trace labels it
                    // "eight".
                    for (const auto width : { vx9::CurveWidth::four, vx9::widestCurveWidth() })
                    {
                        SCOPED_TRACE (std::string (kTypeNames[type]) + " at " + std::to_string (amount) + ", "
                                      + signal.name + ", first run " + std::to_string (split.front()) + ", "
                                      + (width == vx9::CurveWidth::four ? "four" : "eight") + " at a time");
                        std::vector<float> out (signal.samples), delta (signal.samples.size(), 0.0f);
                        // Each pass gets fresh state so that no pass leans on another's history or
                        // scratch.
                        vx9::CurveHistory history;
                        vx9::CurveScratch scratch;
                        size_t next = 0;
                        for (int start = 0; start < (int) out.size();)
                        {
                            // Run lengths cycle through the split and are clipped to what is left.
                            // For {7, 256, 1, 100, 33}, five cycles cover 1985 samples, then a 7
                            // follows and the 256 is cut to the last 8.
                            const int m = std::min (split[next++ % split.size()], (int) out.size() - start);
                            vx9::applyAntialiasedCurve (history, out.data() + start, delta.data() + start,
                                                        scale.data() + start, inverse.data() + start, m, traits,
                                                        scratch, width);
                            start += m;
                        }
                        // Exact equality, with no tolerance: any difference in operation order
                        // between the vector paths and the reference fails here.
                        EXPECT_EQ (firstDifference (out, expectedSignal), -1);
                        EXPECT_EQ (firstDifference (delta, expectedDelta), -1);
                        EXPECT_EQ (history.input, expectedHistory.input);
                        EXPECT_EQ (history.valid, expectedHistory.valid);
                        if (history.valid)
                        {
                            EXPECT_EQ (history.value, expectedHistory.value);
                        }
                    }
                }
            }
        }
}
