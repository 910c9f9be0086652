#include "cli/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace vx9::cli
{
LevelMeter::LevelMeter (int numChannels, double sampleRate)
    : channels (std::max (0, numChannels)),
      // 400 ms blocks overlapping by 75 %: a new block every 100 ms, as the library measures.
      blockLength (std::max (1, (int) (0.4 * sampleRate))),
      hop (std::max (1, blockLength / 4)),
      filters ((size_t) channels),
      ring ((size_t) blockLength, 0.0),
      detectors ((size_t) channels)
{
    const auto design = kWeightingCoefficients (sampleRate);
    for (auto& f : filters)
    {
        f[0].c = design[0];
        f[1].c = design[1];
    }
}

void LevelMeter::add (const float* const* data, int numSamples)
{
    for (int ch = 0; ch < channels; ++ch)
    {
        auto& detector = detectors[(size_t) ch];
        for (int i = 0; i < numSamples; ++i)
        {
            samplePeakValue = std::max (samplePeakValue, std::abs (data[ch][i]));
            truePeakValue = std::max (truePeakValue, detector.process (data[ch][i]));
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        double power = 0.0;
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& f = filters[(size_t) ch];
            const double y = f[1].process (f[0].process ((double) data[ch][i]));
            power += y * y;
        }
        ring[(size_t) ringPos] = power;
        ringPos = ringPos + 1 == blockLength ? 0 : ringPos + 1;

        // Summing the whole window at each block end keeps every block exact (no running sum
        // to drift), in the same order as the library, so the two agree to the last bit.
        const juce::int64 seen = ++samplesSeen;
        if (seen >= blockLength && (seen - blockLength) % hop == 0)
        {
            double sum = 0.0;
            for (double p : ring)
                sum += p;
            blockPowers.push_back (sum / blockLength);
        }
    }
}

double LevelMeter::integratedLkfs() const
{
    if (channels == 0 || blockPowers.empty())
        return kUnmeasurable;
    return (double) lkfsFromBlockPowers (blockPowers);
}

float LevelMeter::truePeak() const
{
    // The detectors lag by a few samples: run copies out against silence so that a peak
    // between the last samples and the end counts.
    float peak = truePeakValue;
    for (auto detector : detectors)
        for (int i = 0; i < TruePeakDetector::kTaps; ++i)
            peak = std::max (peak, detector.process (0.0f));
    return peak;
}

//==============================================================================
namespace
{
/** The figure the summaries show, to two decimals. */
juce::String twoDecimals (double value)
{
    return juce::String (value, 2);
}
} // namespace

juce::String formatLoudness (const LevelMeter& meter)
{
    if (meter.isTooShort())
        return "unmeasurable (shorter than 0.4 s)";
    const double lkfs = meter.integratedLkfs();
    if (lkfs <= LevelMeter::kUnmeasurable)
        return "unmeasurable (silent: nothing above -70 LKFS)";
    return twoDecimals (lkfs) + " LKFS";
}

juce::var loudnessValue (const LevelMeter& meter)
{
    const double lkfs = meter.integratedLkfs();
    if (lkfs <= LevelMeter::kUnmeasurable)
        return {};
    return twoDecimals (lkfs).getDoubleValue();
}

juce::var peakDbfsValue (double linearPeak)
{
    if (! (linearPeak > 0.0))
        return {};
    return twoDecimals (20.0 * std::log10 (linearPeak)).getDoubleValue();
}
} // namespace vx9::cli
