#include "dsp/Loudness.h"

#include <algorithm>
#include <cmath>

namespace vx9
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kAbsoluteGateLkfs = -70.0;
constexpr double kRelativeGateLu = 10.0;
constexpr double kPowerFloor = 1.0e-15; // -150 dB: silence never reaches the logarithm as 0

/** Loudness of a mean block power: -0.691 dB calibrates a 997 Hz sine, whose K-weighted gain is
    +0.691 dB, to read its own RMS level. */
double levelOf (double power) noexcept
{
    return 10.0 * std::log10 (std::max (power, kPowerFloor)) - 0.691;
}

} // namespace

std::array<BiquadCoefficients, 2> kWeightingCoefficients (double sampleRate) noexcept
{
    std::array<BiquadCoefficients, 2> stages;

    {
        // High shelf: +3.9998 dB (Vh) above 1681.97 Hz; Vb sets the shelf's midpoint gain.
        const double k = std::tan (kPi * 1681.974450955533 / sampleRate);
        const double vh = 1.5848647011308556;
        const double vb = std::pow (vh, 0.4996667741545416);
        const double q = 0.7071752369554196;
        const double a0 = 1.0 + k / q + k * k;
        auto& s = stages[0];
        s.b0 = (vh + vb * k / q + k * k) / a0;
        s.b1 = 2.0 * (k * k - vh) / a0;
        s.b2 = (vh - vb * k / q + k * k) / a0;
        s.a1 = 2.0 * (k * k - 1.0) / a0;
        s.a2 = (1.0 - k / q + k * k) / a0;
    }
    {
        // Second-order high-pass at 38.14 Hz, Q 0.5003; its numerator stays (1, -2, 1).
        const double k = std::tan (kPi * 38.13547087602444 / sampleRate);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        auto& s = stages[1];
        s.b0 = 1.0;
        s.b1 = -2.0;
        s.b2 = 1.0;
        s.a1 = 2.0 * (k * k - 1.0) / a0;
        s.a2 = (1.0 - k / q + k * k) / a0;
    }
    return stages;
}

LoudnessBlocks::LoudnessBlocks (int channelCount, double sampleRate)
    : numChannels (std::max (0, channelCount)),
      // 400 ms blocks overlapping by 75 %: a new block every 100 ms.
      length (sampleRate > 0.0 ? (int) (0.4 * sampleRate) : 0), hop (std::max (1, length / 4)),
      filters ((size_t) numChannels, KWeightingFilter (sampleRate > 0.0 ? sampleRate : 48000.0)),
      ring ((size_t) std::max (0, length), 0.0)
{
}

void LoudnessBlocks::push (const float* const* channels, int numSamples)
{
    if (length <= 0)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        double power = 0.0;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const double y = filters[(size_t) ch].process ((double) channels[ch][i]);
            power += y * y;
        }
        ring[(size_t) ringPos] = power;
        ringPos = ringPos + 1 == length ? 0 : ringPos + 1;

        // Summing the whole window at each block end keeps every block exact, without a
        // running sum's drift.
        ++seen;
        if (seen >= length && (seen - length) % hop == 0)
        {
            double sum = 0.0;
            for (double p : ring)
                sum += p;
            powers.push_back (sum / length);
        }
    }
}

float measureLkfsMulti (const float* const* channels, int numChannels, int numSamples, double sampleRate)
{
    if (numSamples <= 0 || numChannels <= 0 || channels == nullptr || ! (sampleRate > 0.0))
        return -100.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        if (channels[ch] == nullptr)
            return -100.0f;

    LoudnessBlocks blocks (numChannels, sampleRate);
    if (blocks.blockLength() <= 0 || numSamples < blocks.blockLength())
        return -100.0f;
    blocks.push (channels, numSamples);
    const auto& blockPowers = blocks.blockPowers();
    if (blockPowers.empty())
        return -100.0f;
    return lkfsFromBlockPowers (blockPowers);
}

float lkfsFromBlockPowers (const std::vector<double>& blockPowers)
{
    // Absolute gate: blocks above -70 LKFS.
    double keptSum = 0.0;
    int kept = 0;
    for (double p : blockPowers)
    {
        if (levelOf (p) > kAbsoluteGateLkfs)
        {
            keptSum += p;
            ++kept;
        }
    }
    if (kept == 0)
        return -100.0f;

    // Relative gate: 10 LU below the level of the blocks that passed the absolute gate.
    const double ungated = levelOf (keptSum / kept);
    const double relativeGate = ungated - kRelativeGateLu;
    double gatedSum = 0.0;
    int gated = 0;
    for (double p : blockPowers)
    {
        const double level = levelOf (p);
        if (level > kAbsoluteGateLkfs && level > relativeGate)
        {
            gatedSum += p;
            ++gated;
        }
    }
    return (float) (gated > 0 ? levelOf (gatedSum / gated) : ungated);
}
} // namespace vx9
