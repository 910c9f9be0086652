#include "dsp/AntialiasedCurve.h"

#include "dsp/DriveCurve.h"

#include <algorithm>
#include <cmath>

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
} // namespace

void applyAntialiasedCurve (CurveHistory& history, float* signal, float* delta, const float* scale,
                            const float* inverse, int count, const DriveTraits& traits, CurveScratch& scratch) noexcept
{
    count = std::clamp (count, 0, CurveScratch::kMaxRun);
    if (count == 0)
        return;
    if (traits.symmetry > 0.0f)
        applyCurve<true> (history, signal, delta, scale, inverse, count, traits, scratch);
    else
        applyCurve<false> (history, signal, delta, scale, inverse, count, traits, scratch);
}
} // namespace vx9
