#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx9
{
/** Learn's captured mono audio reduced to one peak code and one mean-square code per 1 ms hop.

    A level code c stands for c * 0.5 - 100 dB (0.5 dB steps from -100 dB to +27.5 dB); code 0
    stands for silence (-100 dB or below). */
struct LevelTrace
{
    /** Rate of the analyzed audio in Hz; 0 when there is no trace. */
    double sampleRate = 0.0;
    /** Samples per hop: 1 ms of samples, rounded, at least 1. */
    int hopSamples = 0;
    /** Per hop, the largest magnitude as a level code. */
    std::vector<std::uint8_t> peakCodes;
    /** Per hop, the mean square as a level code. */
    std::vector<std::uint8_t> meanSquareCodes;

    /** True when the trace can be read: a rate and hop above 0 and two non-empty code lists of
        equal length. Every consumer checks this first. */
    bool usable() const noexcept
    {
        return sampleRate > 0.0 && hopSamples > 0 && ! peakCodes.empty() && peakCodes.size() == meanSquareCodes.size();
    }

    /** Linear peak amplitude of a peak code: 10^((c * 0.5 - 100) / 20), 0 for code 0. */
    static double amplitudeOf (std::uint8_t code) noexcept
    {
        return code == 0 ? 0.0 : std::pow (10.0, (code * 0.5 - 100.0) / 20.0);
    }

    /** Power (mean square) of a mean-square code: 10^((c * 0.5 - 100) / 10), 0 for code 0. */
    static double powerOf (std::uint8_t code) noexcept
    {
        return code == 0 ? 0.0 : std::pow (10.0, (code * 0.5 - 100.0) / 10.0);
    }
};

/** The level trace of `count` mono samples at `sampleRate` (Hz, above 0): hops of 1 ms (the last
    may be shorter); per hop the peak code round(2 * (max(-100, peak dB) + 100)), 0 for a silent
    hop, and the mean-square code round(2 * (10 * log10(max(1e-12, mean square)) + 100)); halves
    round away from zero, codes are clamped to 0..255. An empty input gives an empty trace
    (sampleRate 0). Allocates; any thread. */
LevelTrace makeLevelTrace (const float* samples, std::size_t count, double sampleRate);
} // namespace vx9
