#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace vx9
{
/** Loudness (LKFS) at or below which a measurement counts as silent; the measures below give
    -100 for silence. */
inline constexpr float kSilentLkfs = -99.0f;

/** One biquad section, normalised so that a0 = 1: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The K-weighting of BS.1770 for a sample rate (Hz, > 0): a high-frequency shelf of about
    +4 dB above 1.5 kHz, then a second-order high-pass near 38 Hz. Both are designed for the
    actual rate by the bilinear transform, so they match the published 48 kHz coefficients at
    48 kHz and keep the same analogue response at other rates. Pure; any thread. */
std::array<BiquadCoefficients, 2> kWeightingCoefficients (double sampleRate) noexcept;

/** The K-weighting of one channel as two direct-form-I biquads in double precision; the state
    runs on across calls and starts from zero. Offline use; one thread. */
class KWeightingFilter
{
public:
    explicit KWeightingFilter (double sampleRate) : stages (kWeightingCoefficients (sampleRate)) {}

    /** The next K-weighted sample. */
    double process (double x) noexcept
    {
        for (std::size_t k = 0; k < stages.size(); ++k)
        {
            const auto& c = stages[k];
            auto& z = memory[k]; // x1, x2, y1, y2
            const double y = c.b0 * x + c.b1 * z[0] + c.b2 * z[1] - c.a1 * z[2] - c.a2 * z[3];
            z = { x, z[0], y, z[2] };
            x = y;
        }
        return x;
    }

private:
    std::array<BiquadCoefficients, 2> stages;
    std::array<std::array<double, 4>, 2> memory {};
};

/** The K-weighted block powers of a multichannel signal fed in chunks of any size: once 400 ms
    have been seen, and every 100 ms after that, the mean power (summed over the channels, every
    channel weighted 1) of the last 400 ms is appended. The filters start from zero. Memory: one
    400 ms window of sample powers and one number per block. Offline use; one thread. */
class LoudnessBlocks
{
public:
    LoudnessBlocks (int numChannels, double sampleRate);

    /** Feeds numSamples samples of every channel (numChannels pointers, none null). */
    void push (const float* const* channels, int numSamples);

    /** The powers of the blocks completed so far. */
    const std::vector<double>& blockPowers() const noexcept { return powers; }
    /** Samples of one block (the integer part of 0.4 x the rate; 0 for a rate too low). */
    int blockLength() const noexcept { return length; }

private:
    int numChannels;
    int length;
    int hop;
    std::vector<KWeightingFilter> filters;
    std::vector<double> ring;
    int ringPos = 0;
    long long seen = 0;
    std::vector<double> powers;
};

/** Integrated loudness in LKFS of a multichannel signal (every channel weighted 1): K-weighting,
    400 ms blocks every 100 ms, absolute gate at -70 LKFS, relative gate 10 LU below.
    Returns -100 when the audio is shorter than one block, a channel pointer is null, there are
    no channels or nothing passes the gates. Allocates its block list: offline use (Learn's
    workers), never the audio thread. Pure and thread-safe. */
float measureLkfsMulti (const float* const* channels, int numChannels, int numSamples, double sampleRate);

/** Gated loudness in LKFS of a list of mean K-weighted block powers (linear, summed over the
    channels): the absolute gate keeps blocks above -70 LKFS, the relative gate those above the
    level of the kept blocks minus 10 LU. -100 when no block passes. Pure; any thread. */
float lkfsFromBlockPowers (const std::vector<double>& blockPowers);
} // namespace vx9
