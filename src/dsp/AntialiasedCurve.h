#pragma once

#include "dsp/DriveTraits.h"

#include <array>

namespace vx9
{
/** Where one application of the curve left off: its last input, and the antiderivative there
    while valid (it is not after a step too small to divide by). */
struct CurveHistory
{
    float input = 0.0f;
    float value = 0.0f;
    bool valid = true;
};

/** Work space of applyAntialiasedCurve(), for runs of up to kMaxRun samples. */
struct CurveScratch
{
    static constexpr int kMaxRun = 256;
    /** The run's inputs and their antiderivatives, after the history's (element 0). */
    std::array<float, kMaxRun + 1> input {}, antiderivative {};
    /** 1 where the step into a sample is too small to divide by, after the history's. */
    std::array<int, kMaxRun + 1> smallStep {};
    /** The samples with a small step, and those after one: where the midpoint residual and the
        previous antiderivative at the sample's own operating point are needed, and those. */
    std::array<int, kMaxRun + 1> smallList {}, restartList {};
    std::array<float, kMaxRun> midpoint {}, restarted {};
};

/** How many samples at a time the curve runs: four on every processor the code is built for,
    eight on those with 256-bit vectors (x86 AVX2). The two give the same samples to the last bit:
    the arithmetic is the same IEEE single precision in the same order, without fused
    multiply-adds. */
enum class CurveWidth
{
    four,
    eight
};

/** The widest the processor running the code has. Any thread. */
CurveWidth widestCurveWidth() noexcept;

/** Applies the curve once to signal[0, count) with first-order antiderivative anti-aliasing:
    each sample becomes x + r, where r is the difference of the residual's antiderivative over the
    step from the previous input divided by the step, or the residual at the step's midpoint when
    the step is too small to divide by; r is also added to delta. The operating point of sample i
    is scale[i] and inverse[i]. count is at most CurveScratch::kMaxRun. The samples do not wait
    for each other: every part of the rule is worked out for a whole run, then the right one is
    selected, with the same arithmetic per sample as taking them one by one. It runs as wide as
    width says, or the widest the processor has. */
void applyAntialiasedCurve (CurveHistory& history, float* signal, float* delta, const float* scale,
                            const float* inverse, int count, const DriveTraits& traits, CurveScratch& scratch,
                            CurveWidth width = widestCurveWidth()) noexcept;
} // namespace vx9
