#pragma once

#include <cmath>

namespace vx9
{
/** The largest sample magnitude taken as audio: +60 dBFS, a thousand times full scale. Floating
    point mixes run hot, but nothing a musician feeds a compressor comes near it; a sample beyond
    it (or NaN, or infinite) is a fault upstream, such as an overflowing plug-in or a damaged
    file. Such a sample would push the mean-square detector beyond the float range, or hold it
    hundreds of dB over the threshold for seconds, so it becomes silence before anything
    measures or processes it. */
inline constexpr float kMaxAudioMagnitude = 1000.0f;

/** True for a sample that counts as audio: finite and within +-kMaxAudioMagnitude. */
inline bool isAudioSample (float x) noexcept
{
    return std::abs (x) <= kMaxAudioMagnitude; // false for NaN
}

/** Replaces every sample that is not audio (see kMaxAudioMagnitude) by 0. Never allocates.
    Every sample is written back (itself or 0), so the loop vectorises. */
inline void silenceFaultySamples (float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        samples[i] = isAudioSample (samples[i]) ? samples[i] : 0.0f;
}
} // namespace vx9
