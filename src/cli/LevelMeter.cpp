/*
 * Measures a stream of audio blocks: the highest absolute sample, a true peak from one detector
 * per channel, and integrated loudness from the block powers the loudness stage collects. The free
 * functions turn the results into report text or JSON values, giving null when nothing can be
 * measured.
 */
#include "cli/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace vx9::cli
{
// A negative channel count is treated as zero.
LevelMeter::LevelMeter (int numChannels, double sampleRate)
    : channels (std::max (0, numChannels)), loudness (channels, sampleRate), detectors ((size_t) channels)
{
}

// data must hold one pointer per channel, each with numSamples samples. Both peaks are kept as the
// maximum over all channels.
void LevelMeter::add (const float* const* data, int numSamples)
{
    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < numSamples; ++i)
            samplePeakValue = std::max (samplePeakValue, std::abs (data[ch][i]));
        truePeakValue = std::max (truePeakValue, detectors[(size_t) ch].process (data[ch], numSamples));
    }
    loudness.push (data, numSamples);
    samplesSeen += numSamples;
}

// Returns kUnmeasurable when there are no channels or no block powers have been collected yet.
double LevelMeter::integratedLkfs() const
{
    if (channels == 0 || loudness.blockPowers().empty())
        return kUnmeasurable;
    return (double) lkfsFromBlockPowers (loudness.blockPowers());
}

float LevelMeter::truePeak() const
{
    // The detectors lag by a few samples: run copies out against silence so that a peak
    // between the last samples and the end counts.
    float peak = truePeakValue;
    // Each detector is copied by value, so feeding it kTaps zeros leaves the stored detectors free
    // to continue with later add calls.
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
    // Too-short input is checked first, so short silence reports its length rather than silence.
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
    // This also rejects NaN. For example, 0.5 gives -6.02 and 1.0 gives 0.
    if (! (linearPeak > 0.0))
        return {};
    return twoDecimals (20.0 * std::log10 (linearPeak)).getDoubleValue();
}
} // namespace vx9::cli
