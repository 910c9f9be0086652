#pragma once

#include <algorithm>
#include <cmath>

namespace vx9
{
/** Jiles-Atherton shape (a), coupling (alpha), pinning (k) and reversibility (c). */
struct HysteresisParams
{
    float a = 1.0f;
    float alpha = 0.0f;
    float k = 1.0f;
    float c = 1.0f;

    bool operator== (const HysteresisParams& o) const noexcept
    {
        return a == o.a && alpha == o.alpha && k == o.k && c == o.c;
    }
    bool operator!= (const HysteresisParams& o) const noexcept { return ! operator== (o); }
};

/** What a hysteresis step needs of its parameters, worked out once for many steps. */
struct HysteresisConstants
{
    explicit HysteresisConstants (const HysteresisParams& p) noexcept
        : params (p), shape (std::max (p.a, 0.00001f)), twiceCoupling (2.0f * p.alpha), irreversible (1.0f - p.c)
    {
    }

    HysteresisParams params;
    float shape;         ///< a, kept away from 0
    float twiceCoupling; ///< 2 alpha
    float irreversible;  ///< 1 - c, the irreversible share
};

/** Magnetisation of a Jiles-Atherton hysteresis with saturation 1. */
struct HysteresisState
{
    float magnetisation = 0.0f; ///< M, -1 to 1
    float previousInput = 0.0f; ///< H of the previous call
    float averageStep = 0.0f;   ///< running mean of |dH|

    /** Advance by the new field H; returns the new magnetisation. A non-finite or unchanged H
        leaves it as it is. */
    float process (float h, const HysteresisParams& p) noexcept { return step (h, HysteresisConstants (p)); }
    /** The same with the constants worked out beforehand. */
    float step (float h, const HysteresisConstants& k) noexcept;
};

inline float HysteresisState::step (float h, const HysteresisConstants& k) noexcept
{
    if (! std::isfinite (h) || h == previousInput)
        return magnetisation;

    const auto& p = k.params;
    const float a = k.shape;
    const float dH = h - previousInput;
    previousInput = h;
    averageStep += (std::abs (dH) - averageStep) * 0.001f;

    // Each new magnetisation waits for the previous one through q, the Langevin function and the
    // update below, one operation after the other, so that chain is kept short: what does not
    // depend on M is left off it, and 2q comes straight from M (the factor 2 changes no
    // rounding) rather than after q.
    const float m = magnetisation;
    const float q = (p.alpha * m + h - 0.5f * dH) / a;

    // Langevin function L(q) = coth q - 1/q and its slope; a series near 0, where both terms of
    // the closed form cancel.
    float langevin, slope;
    if (std::abs (q) < 0.2f)
    {
        const float q2 = q * q;
        langevin = q * (1.0f / 3.0f - q2 * (1.0f / 45.0f - q2 * (2.0f / 945.0f - q2 / 4725.0f)));
        slope = 1.0f / 3.0f - q2 * (1.0f / 15.0f - q2 * (2.0f / 189.0f - q2 / 675.0f));
    }
    else
    {
        // coth q = 1 + 2 / (e^2q - 1): one exp instead of tanh, which costs about twice as much
        // here. |q| >= 0.2 keeps the denominator away from 0; at the extremes it goes to +-1.
        const float twiceQ = (k.twiceCoupling * m + 2.0f * h - dH) / a;
        const float coth = 1.0f + 2.0f / (std::exp (twiceQ) - 1.0f);
        langevin = coth - 1.0f / q;
        slope = 1.0f / (q * q) - (coth * coth - 1.0f); // 1/sinh^2 = coth^2 - 1
    }

    // A smooth sign of the field's direction.
    const float direction = dH / std::sqrt (0.25f * averageStep * averageStep + dH * dH + 1e-30f);
    const float diff = langevin - m;
    float denominator = direction * k.irreversible * p.k - p.alpha * diff;
    if (std::abs (denominator) < 0.00001f)
        denominator = denominator < 0.0f ? -0.00001f : 0.00001f;

    // The reversible part always moves M; the irreversible part only while the field pulls M
    // towards the Langevin curve.
    const float reversible = p.c * slope / a;
    const float rate = direction * diff > 0.0f ? reversible + k.irreversible * diff / denominator : reversible;
    const float next = m + dH * rate;
    magnetisation = std::isfinite (next) ? std::clamp (next, -1.0f, 1.0f) : 0.0f;
    return magnetisation;
}
} // namespace vx9
