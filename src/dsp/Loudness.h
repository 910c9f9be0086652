#pragma once

#include <array>
#include <vector>

namespace vx9
{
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
    struct Biquad
    {
        BiquadCoefficients c;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

        double process (double x) noexcept
        {
            const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    int numChannels;
    int length;
    int hop;
    std::vector<std::array<Biquad, 2>> filters;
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
