#include "dsp/AntialiasedCurve.h"

#include "dsp/DriveCurve.h"

#include <algorithm>
#include <cmath>

// x86 compilers that build single functions for another instruction set build the curve a
// second time for AVX2, and it runs where the processor has it.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VX9_CURVE_EIGHT_WIDE 1
#else
#define VX9_CURVE_EIGHT_WIDE 0
#endif

namespace vx9
{
namespace
{
/** A step below this share of the square of the larger end is too small to divide by: the
    difference of antiderivatives would be mostly rounding. */
constexpr float kSmallStepShare = 0.024f;
/** And so is any step below this, whatever the level. */
constexpr float kSmallestStep = 0.00001f;

template <bool pushPull>
void applyCurve (CurveHistory& history, float* signal, float* delta, const float* scale, const float* inverse,
                 int count, const DriveTraits t, CurveScratch& scratch) noexcept
{
    float* in = scratch.input.data();
    float* antiderivative = scratch.antiderivative.data();
    int* smallStep = scratch.smallStep.data();
    in[0] = history.input;
    antiderivative[0] = history.value;
    smallStep[0] = history.valid ? 0 : 1;
    std::copy (signal, signal + count, in + 1);

    // The antiderivative at every input, and which steps are too small to divide by.
    for (int i = 0; i < count; ++i)
    {
        const float x = in[i + 1];
        const float p = in[i];
        const float step = x - p;
        const float big = std::max (std::abs (x), std::abs (p));
        smallStep[i + 1] = std::abs (step) < std::max (kSmallStepShare * big * big, kSmallestStep) ? 1 : 0;
        const detail::OperatingPoint op { scale[i], inverse[i] };
        antiderivative[i + 1] = detail::nonlinearAntiderivative<pushPull> (x, t, op);
    }

    // The few samples that need more than the divided difference of two antiderivatives at hand:
    // after a small step the previous antiderivative is recomputed at this sample's operating
    // point, and a small step takes the residual at its midpoint. They are listed, then worked
    // out one by one.
    int* smallList = scratch.smallList.data();
    int* restartList = scratch.restartList.data();
    int smallCount = 0, restartCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const int small = smallStep[i + 1];
        smallList[smallCount] = i;
        smallCount += small;
        restartList[restartCount] = i;
        restartCount += smallStep[i] & (small ^ 1);
    }
    float* midpoint = scratch.midpoint.data();
    float* restarted = scratch.restarted.data();
    for (int k = 0; k < smallCount; ++k)
    {
        const int i = smallList[k];
        const detail::OperatingPoint op { scale[i], inverse[i] };
        midpoint[i] = detail::residual<pushPull> (0.5f * (in[i + 1] + in[i]), t, op);
    }
    for (int k = 0; k < restartCount; ++k)
    {
        const int i = restartList[k];
        const detail::OperatingPoint op { scale[i], inverse[i] };
        restarted[i] = detail::nonlinearAntiderivative<pushPull> (in[i], t, op);
    }

    // Every sample's residual: the divided difference or, after a small step, the midpoint's.
    for (int i = 0; i < count; ++i)
    {
        // Every value is read whether it is selected or not: the samples do not branch.
        const float x = in[i + 1];
        const float p = in[i];
        const float kept = antiderivative[i];
        const float again = restarted[i];
        const float atMidpoint = midpoint[i];
        const float previous = smallStep[i] != 0 ? again : kept;
        const float divided = (antiderivative[i + 1] - previous) / (x - p);
        const float r = smallStep[i + 1] != 0 ? atMidpoint : divided;
        signal[i] = x + r;
        delta[i] += r;
    }

    history.input = in[count];
    history.valid = smallStep[count] == 0;
    if (history.valid)
        history.value = antiderivative[count];
}

/** Either form of the curve, as wide as the instruction set the function is built for. */
inline void applyEitherCurve (CurveHistory& history, float* signal, float* delta, const float* scale,
                              const float* inverse, int count, const DriveTraits& traits,
                              CurveScratch& scratch) noexcept
{
    if (traits.symmetry > 0.0f)
        applyCurve<true> (history, signal, delta, scale, inverse, count, traits, scratch);
    else
        applyCurve<false> (history, signal, delta, scale, inverse, count, traits, scratch);
}

#if VX9_CURVE_EIGHT_WIDE
/** The same code built for AVX2, everything it calls built into it. AVX2 brings no fused
    multiply-add of its own, so every product and sum rounds as in the baseline build. */
__attribute__ ((target ("avx2"), flatten)) void applyEightWide (CurveHistory& history, float* signal, float* delta,
                                                                const float* scale, const float* inverse, int count,
                                                                const DriveTraits& traits,
                                                                CurveScratch& scratch) noexcept
{
    applyEitherCurve (history, signal, delta, scale, inverse, count, traits, scratch);
}

CurveWidth detectWidest() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") ? CurveWidth::eight : CurveWidth::four;
}
#else
CurveWidth detectWidest() noexcept
{
    return CurveWidth::four;
}
#endif

/** Found once when the code is loaded, so that the audio thread only reads it. */
const CurveWidth kWidest = detectWidest();
} // namespace

CurveWidth widestCurveWidth() noexcept
{
    return kWidest;
}

void applyAntialiasedCurve (CurveHistory& history, float* signal, float* delta, const float* scale,
                            const float* inverse, int count, const DriveTraits& traits, CurveScratch& scratch,
                            [[maybe_unused]] CurveWidth width) noexcept
{
    count = std::clamp (count, 0, CurveScratch::kMaxRun);
    if (count == 0)
        return;
#if VX9_CURVE_EIGHT_WIDE
    if (width == CurveWidth::eight && kWidest == CurveWidth::eight)
    {
        applyEightWide (history, signal, delta, scale, inverse, count, traits, scratch);
        return;
    }
#endif
    applyEitherCurve (history, signal, delta, scale, inverse, count, traits, scratch);
}
} // namespace vx9
