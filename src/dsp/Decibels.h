#pragma once

#include <algorithm>
#include <cmath>

namespace vx9
{
/** The level the system calls silence, dB: levels are never reported below it, and gains at or
    below it are 0. */
inline constexpr float kSilenceDb = -100.0f;

/** 20 log10 of a linear amplitude, never below floorDb; floorDb for 0, a negative value or NaN. */
inline double amplitudeToDb (double amplitude, double floorDb = kSilenceDb) noexcept
{
    return amplitude > 0.0 ? std::max (floorDb, 20.0 * std::log10 (amplitude)) : floorDb;
}

/** The same in single precision. */
inline float amplitudeToDb (float amplitude, float floorDb = kSilenceDb) noexcept
{
    return amplitude > 0.0f ? std::max (floorDb, 20.0f * std::log10 (amplitude)) : floorDb;
}

/** dB to linear gain; 0 at kSilenceDb or below. */
inline float dbToGain (float db) noexcept
{
    return db <= kSilenceDb ? 0.0f : std::pow (10.0f, db / 20.0f);
}
} // namespace vx9
