#pragma once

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

/** Magnetisation of a Jiles-Atherton hysteresis with saturation 1. */
struct HysteresisState
{
    float magnetisation = 0.0f; ///< M, -1 to 1
    float previousInput = 0.0f; ///< H of the previous call
    float averageStep = 0.0f;   ///< running mean of |dH|

    /** Advance by the new field H; returns the new magnetisation. A non-finite or unchanged H
        leaves it as it is. */
    float process (float h, const HysteresisParams& p) noexcept;
};
} // namespace vx9
