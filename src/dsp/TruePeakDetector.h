#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace vx9
{
/** Four-phase interpolating peak finder for one channel: between every two input samples it
    estimates the signal at 1/8, 3/8, 5/8 and 7/8 of the way with a 12-tap polyphase FIR (a
    windowed-sinc interpolator at four times the rate), and reports the largest magnitude of the
    sample and the four estimates. The estimates lag the input by about six samples; the history
    carries over between calls, so a peak that falls between two blocks is still found.

    A plain value type: copy one designed detector into each channel's slot. process() never
    allocates and is meant for the audio thread. */
class TruePeakDetector
{
public:
    static constexpr int kTaps = 12;
    static constexpr int kPhases = 4;
    using Coefficients = std::array<std::array<float, kTaps>, kPhases>;

    /** The interpolator: a 48-tap Hann-windowed sinc at four times the rate, centred between two
        taps and split into four phases of 12 taps, each scaled to unity gain at DC. Designed in
        double precision, stored as floats. */
    static Coefficients designCoefficients() noexcept;

    /** A detector with the designed coefficients and an empty (zero) history. */
    TruePeakDetector() noexcept;

    /** Store one sample in the history and return its true peak (linear): the largest of |x| and
        the four interpolated magnitudes that this sample completes. Audio thread, noexcept. */
    float process (float x) noexcept
    {
        history[(size_t) ringIndex] = x;
        ringIndex = ringIndex == kTaps - 1 ? 0 : ringIndex + 1;

        // Oldest sample first: history[ringIndex] is now the sample 11 steps back, and tap m
        // multiplies the sample m steps back. The block overload sums in the same order, so
        // both give identical results.
        float acc[kPhases] = {};
        int j = ringIndex;
        for (int m = kTaps - 1; m >= 0; --m)
        {
            const float s = history[(size_t) j];
            for (int k = 0; k < kPhases; ++k)
                acc[k] += coefficients[(size_t) k][(size_t) m] * s;
            j = j == kTaps - 1 ? 0 : j + 1;
        }

        float peak = std::abs (x);
        for (float a : acc)
            peak = std::max (peak, std::abs (a));
        return peak;
    }

    /** Run numSamples samples through the detector and return the largest of their true peaks
        (0 for none): the same values, bit for bit, as calling process() for each sample, but
        computed a chunk at a time so that the filter loops vectorise. Audio thread, noexcept. */
    float process (const float* samples, int numSamples) noexcept;

    /** True when the true peak of some sample (as process() computes it) is at or above level
        (linear); the history advances exactly as process() would advance it. Stretches of the
        input too quiet to reach level are not filtered: an estimate is a sum of 12 taps, so its
        magnitude is at most the largest sum of tap magnitudes of a phase (gainBound()) times
        the largest magnitude among its 12 samples. largestMagnitude, when not negative, is the
        largest magnitude of the samples, which the caller knows already. Audio thread,
        noexcept. */
    bool reaches (const float* samples, int numSamples, float level, float largestMagnitude = -1.0f) noexcept;

    /** The largest sum of tap magnitudes of the four phases, at least 1 (the sample itself),
        raised by a margin that covers the rounding of the filter's products and sums. */
    float gainBound() const noexcept;

    /** Forget the history (zeros); keeps the coefficients. */
    void reset() noexcept;

    /** The most recent input samples, a ring written at ringIndex. */
    std::array<float, kTaps> history {};
    /** Four phases of 12 taps; tap m multiplies the sample m steps back. */
    Coefficients coefficients {};
    /** Where the next sample goes. */
    int ringIndex = 0;

private:
    /** Stores numSamples samples in the history without filtering them. */
    void remember (const float* samples, int numSamples) noexcept;
};
} // namespace vx9
