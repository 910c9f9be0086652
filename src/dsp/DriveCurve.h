#pragma once

#include "dsp/DriveTraits.h"

#include <algorithm>
#include <cmath>

namespace vx9::detail
{
/** The operating point of the curve: its scale D and 1/D. */
struct OperatingPoint
{
    float scale = kRestingDriveScale;
    float inverse = 1.0f / kRestingDriveScale;

    void set (float d) noexcept
    {
        scale = d;
        inverse = 1.0f / d;
    }
};

/** The transfer characteristic g(u): a small linear slope below cut-off (u <= 0), u^1.5 up to
    the upper knee t, a quadratic knee over one unit, then a straight tail; value and slope are
    continuous at t and at t + 1. */
inline float curve (float u, const DriveTraits& t) noexcept
{
    // Every piece is evaluated and the right one selected, without branches: the pieces change
    // from sample to sample on real signals, and a mispredicted branch costs more than the
    // arithmetic. Each piece is the same expression as on its own, so the values are too.
    const float inside = std::clamp (u, 0.0f, t.upperKnee);
    const float power = inside * std::sqrt (inside);
    const float v = u - t.upperKnee;
    const float knee = t.c + t.dPrime * v - t.e * v * v;
    const float tail = t.cdE + t.tailSlope * (v - 1.0f);
    float g = u <= 0.0f ? 0.06f * u : power;
    g = v > 0.0f ? knee : g;
    return v >= 1.0f ? tail : g;
}

/** Antiderivative G(u) of the curve, with G(0) = 0. */
inline float curveAntiderivative (float u, const DriveTraits& t) noexcept
{
    const float inside = std::clamp (u, 0.0f, t.upperKnee);
    const float power = 0.4f * inside * inside * std::sqrt (inside);
    const float v = u - t.upperKnee;
    const float knee = t.b + t.c * v + 0.5f * t.dPrime * v * v - t.e * v * v * v / 3.0f;
    const float w = v - 1.0f;
    const float tail = t.cdE * w + t.bTail + 0.5f * t.tailSlope * w * w;
    float g = u <= 0.0f ? 0.03f * u * u : power;
    g = v > 0.0f ? knee : g;
    return v >= 1.0f ? tail : g;
}

/** y(x) = (2D/3) (g(1 + x/D) - 1): unity gain for small x, compressing upward swings and
    cutting off downward swings beyond -D. */
inline float singleEnded (float x, const DriveTraits& t, const OperatingPoint& op) noexcept
{
    return (2.0f / 3.0f) * op.scale * (curve (1.0f + x * op.inverse, t) - 1.0f);
}

/** The amount below which the stage is silent: no residual, no antiderivative. */
constexpr float kLeastDrive = 0.0001f;

/** The operating point's scale D at a level env (linear, >= 0): it sags as the level rises, by
    half the sag depth at the knee level. */
inline float saggedScale (float env, const DriveTraits& t) noexcept
{
    return t.driveScale * (1.0f - t.sagDepth * t.amount * env / (env + t.sagKnee));
}

/** The shaped signal: the single-ended curve blended with its odd-symmetric (push-pull) part.
    pushPull says whether t.symmetry > 0, so that loops over many samples decide it once. */
template <bool pushPull>
inline float shape (float x, const DriveTraits& t, const OperatingPoint& op) noexcept
{
    const float y = singleEnded (x, t, op);
    if constexpr (! pushPull)
        return y;
    const float odd = 0.5f * (y - singleEnded (-x, t, op));
    return y + t.symmetry * (odd - y);
}

inline float shape (float x, const DriveTraits& t, const OperatingPoint& op) noexcept
{
    return t.symmetry > 0.0f ? shape<true> (x, t, op) : shape<false> (x, t, op);
}

/** The residual f(x) - x that the stage adds; 0 without drive. */
template <bool pushPull>
inline float residual (float x, const DriveTraits& t, const OperatingPoint& op) noexcept
{
    return t.amount < kLeastDrive ? 0.0f : shape<pushPull> (x, t, op) - x;
}

/** Antiderivative of the residual, 0 at x = 0 (and everywhere without drive). */
template <bool pushPull>
inline float nonlinearAntiderivative (float x, const DriveTraits& t, const OperatingPoint& op) noexcept
{
    if (t.amount < kLeastDrive)
        return 0.0f;
    const float d = op.scale;
    const float k = d / 1.5f;
    const float h = (d * curveAntiderivative (1.0f + x * op.inverse, t) - x) * k;
    const float c0 = DriveTraits::kAntiderivativeAtOne * d * d * (2.0f / 3.0f);
    float l = h - c0;
    if constexpr (pushPull)
    {
        const float mirrored = (d * curveAntiderivative (1.0f - x * op.inverse, t) + x) * k;
        l += t.symmetry * (0.5f * (h + mirrored) - c0 - l);
    }
    return l - 0.5f * x * x;
}

inline float nonlinearAntiderivative (float x, const DriveTraits& t, const OperatingPoint& op) noexcept
{
    return t.symmetry > 0.0f ? nonlinearAntiderivative<true> (x, t, op) : nonlinearAntiderivative<false> (x, t, op);
}
} // namespace vx9::detail
