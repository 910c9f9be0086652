/*
 * Turns samples into a level trace with one pair of byte codes per hop of about 1 ms. Each pair
 * holds the hop's peak and its mean square, both in dB and coded in 0.5 dB steps from -100 dB. The
 * last hop may be shorter than the others.
 */
#include "learn/LevelTrace.h"

#include "dsp/Decibels.h"

#include <algorithm>

namespace vx9
{
namespace
{
/** A level in dB as a code of 0.5 dB steps above -100 dB: rounded half away from zero (std::round),
    0 when not finite, clamped to one byte. */
std::uint8_t codeOf (double db) noexcept
{
    // For example, -20 dB gives 2 x 80 = 160, and -100 dB gives 0; anything above 27.5 dB clamps
    // to 255.
    const double code = std::round (2.0 * (db + 100.0));
    if (! std::isfinite (code))
        return 0;
    return (std::uint8_t) std::clamp (code, 0.0, 255.0);
}
} // namespace

LevelTrace makeLevelTrace (const float* samples, std::size_t count, double sampleRate)
{
    LevelTrace trace;
    if (samples == nullptr || count == 0 || ! (sampleRate > 0.0))
        return trace;

    trace.sampleRate = sampleRate;
    // At 44100 Hz the hop is lround(44.1) = 44 samples; below 500 Hz the rounding gives 0, which
    // the max raises to 1.
    trace.hopSamples = (int) std::max (1L, std::lround (sampleRate * 0.001));
    const auto hop = (std::size_t) trace.hopSamples;
    // Ceiling division: with 100 samples and a hop of 44 there are 3 hops, the last holding 12
    // samples.
    const std::size_t hops = (count + hop - 1) / hop;
    trace.peakCodes.reserve (hops);
    trace.meanSquareCodes.reserve (hops);

    for (std::size_t start = 0; start < count; start += hop)
    {
        const std::size_t end = std::min (count, start + hop);
        float peak = 0.0f;
        double sumSquares = 0.0;
        for (std::size_t i = start; i < end; ++i)
        {
            peak = std::max (peak, std::abs (samples[i]));
            sumSquares += (double) samples[i] * samples[i];
        }
        const double meanSquare = sumSquares / (double) (end - start);
        trace.peakCodes.push_back (peak > 0.0f ? codeOf (amplitudeToDb ((double) peak)) : 0);
        // The 1e-12 floor (-120 dB) keeps log10 finite for silence, which then clamps to code 0,
        // as a zero peak does.
        trace.meanSquareCodes.push_back (codeOf (10.0 * std::log10 (std::max (1e-12, meanSquare))));
    }
    return trace;
}
} // namespace vx9
