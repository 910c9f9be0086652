#include "dsp/TruePeakDetector.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace vx9
{
TruePeakDetector::Coefficients TruePeakDetector::designCoefficients() noexcept
{
    constexpr int kLength = kTaps * kPhases; // 48 taps at four times the rate
    constexpr double kPi = 3.14159265358979323846;

    // Prototype: sinc at a quarter of the upsampled rate (the original Nyquist), Hann window
    // over the 48 taps, centred at 23.5 so that the four phases fall at 1/8, 3/8, 5/8 and 7/8
    // of a sample between the input samples.
    double prototype[kLength];
    for (int i = 0; i < kLength; ++i)
    {
        const double x = ((double) i - 23.5) * 0.25;
        const double sinc = std::abs (x) < 1.0e-9 ? 1.0 : std::sin (kPi * x) / (kPi * x);
        const double window = 0.5 - 0.5 * std::cos (2.0 * kPi * (double) i / (double) (kLength - 1));
        prototype[i] = sinc * window;
    }

    Coefficients result {};
    for (int k = 0; k < kPhases; ++k)
    {
        // Unity gain at DC for every phase, so a constant reads as itself.
        double sum = 0.0;
        for (int m = 0; m < kTaps; ++m)
            sum += prototype[kPhases * m + k];
        const double scale = std::abs (sum) < 1.0e-12 ? 1.0 : 1.0 / sum;
        for (int m = 0; m < kTaps; ++m)
            result[(size_t) k][(size_t) m] = (float) (prototype[kPhases * m + k] * scale);
    }
    return result;
}

TruePeakDetector::TruePeakDetector() noexcept : coefficients (designCoefficients()) {}

float TruePeakDetector::process (const float* samples, int numSamples) noexcept
{
    constexpr int kChunk = 64;
    constexpr int kPast = kTaps - 1;

    // The 11 samples before the chunk, oldest first, then the chunk: each sample's 12 most
    // recent samples are then a contiguous window ending at it.
    float window[kPast + kChunk];
    for (int m = 0; m < kPast; ++m)
        window[kPast - 1 - m] = history[(size_t) ((ringIndex + kTaps - 1 - m) % kTaps)];

    float peak = 0.0f;
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        if (start > 0)
            for (int j = 0; j < kPast; ++j)
                window[j] = window[kChunk + j]; // the last 11 samples of the previous full chunk
        for (int i = 0; i < n; ++i)
            window[kPast + i] = samples[start + i];

        // Phase k at sample i: sum over j (oldest first) of coefficients[k][11 - j] * window[i + j],
        // the same order as the single-sample process(). The four phases run side by side.
        float y0[kChunk] {}, y1[kChunk] {}, y2[kChunk] {}, y3[kChunk] {};
        for (int j = 0; j < kTaps; ++j)
        {
            const auto m = (size_t) (kTaps - 1 - j);
            const float c0 = coefficients[0][m], c1 = coefficients[1][m], c2 = coefficients[2][m],
                        c3 = coefficients[3][m];
            const float* w = window + j;
            for (int i = 0; i < n; ++i)
            {
                y0[i] += c0 * w[i];
                y1[i] += c1 * w[i];
                y2[i] += c2 * w[i];
                y3[i] += c3 * w[i];
            }
        }

        for (int i = 0; i < n; ++i)
        {
            const float p = std::max (std::max (std::abs (window[kPast + i]), std::abs (y0[i])),
                                      std::max (std::max (std::abs (y1[i]), std::abs (y2[i])), std::abs (y3[i])));
            peak = std::max (peak, p);
        }
    }

    remember (samples, numSamples);
    return peak;
}

void TruePeakDetector::remember (const float* samples, int numSamples) noexcept
{
    // Leave the history as sample-by-sample processing would: the last 12 samples in the ring,
    // the ring index advanced by the sample count.
    if (numSamples <= 0)
        return;
    const int kept = std::min (numSamples, kTaps);
    int pos = (ringIndex + numSamples - kept) % kTaps;
    for (int i = numSamples - kept; i < numSamples; ++i)
    {
        history[(size_t) pos] = samples[i];
        pos = pos == kTaps - 1 ? 0 : pos + 1;
    }
    ringIndex = pos;
}

float TruePeakDetector::gainBound() const noexcept
{
    // Each estimate rounds twelve products and eleven sums, a relative error far below 1e-5.
    constexpr float kRoundingMargin = 1.0f + 1.0e-5f;
    float bound = 1.0f;
    for (const auto& phase : coefficients)
    {
        float sum = 0.0f;
        for (float c : phase)
            sum += std::abs (c);
        bound = std::max (bound, sum);
    }
    return bound * kRoundingMargin;
}

bool TruePeakDetector::reaches (const float* samples, int numSamples, float level, float largestMagnitude) noexcept
{
    // Chunks of the input are filtered only when their magnitudes (with the samples before them
    // that their estimates read) times gainBound() come to level or more; the history catches up
    // with the samples passed over before a chunk is filtered, and at the end.
    constexpr int kChunk = 64;
    const float bound = gainBound();

    float before = 0.0f; // at least the largest magnitude of the 11 samples before the chunk
    for (float h : history)
        before = std::max (before, std::abs (h));

    const auto largestOf = [samples] (int start, int count) {
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples + start, count);
        return std::max (-range.getStart(), range.getEnd());
    };

    // Written so that a NaN anywhere leads to the filter, which treats it as process() does.
    const auto mayReach = [bound, level] (float magnitude) { return ! (magnitude * bound < level); };

    // Most blocks are quiet enough as a whole.
    const float blockLargest = largestMagnitude >= 0.0f ? largestMagnitude : largestOf (0, std::max (0, numSamples));
    if (numSamples > 0 && ! mayReach (std::max (before, blockLargest)))
    {
        remember (samples, numSamples);
        return false;
    }

    bool reached = false;
    int remembered = 0; // samples before this index are in the history
    for (int start = 0; start < numSamples && ! reached; start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        const float largest = largestOf (start, n);
        if (mayReach (std::max (largest, before)))
        {
            remember (samples + remembered, start - remembered);
            reached = process (samples + start, n) >= level;
            remembered = start + n;
        }
        before = n >= kTaps - 1 ? largest : std::max (before, largest);
    }
    remember (samples + remembered, numSamples - remembered);
    return reached;
}

void TruePeakDetector::reset() noexcept
{
    history.fill (0.0f);
    ringIndex = 0;
}
} // namespace vx9
