#pragma once

#include "dsp/Loudness.h"
#include "dsp/TruePeakDetector.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace vx9::cli
{
/** Integrated loudness, sample peak and true peak of a signal fed block by block, as the tool
    reads and writes its files. The loudness is the library's (K-weighting, 400 ms blocks every
    100 ms, absolute and relative gates, every channel weighted 1) and reads exactly as
    vx9::measureLkfsMulti on the whole signal at once; the true peak uses the library's
    four-phase detector. Memory stays small however long the signal: one 400 ms window of sample
    powers and one number per 100 ms block (about 300 kB for an hour). */
class LevelMeter
{
public:
    /** What integratedLkfs() returns when the loudness cannot be measured. */
    static constexpr double kUnmeasurable = -100.0;

    LevelMeter (int numChannels, double sampleRate);

    /** Appends numSamples samples of every channel (numChannels pointers). */
    void add (const float* const* channels, int numSamples);

    /** Integrated loudness in LKFS of everything added, or kUnmeasurable when the signal is
        shorter than one 400 ms block or no block passes the gates (silence). */
    double integratedLkfs() const;
    /** The signal is shorter than one 400 ms block (the reason it has no loudness). */
    bool isTooShort() const { return loudness.blockPowers().empty(); }

    /** Largest sample magnitude (linear). */
    float samplePeak() const { return samplePeakValue; }
    /** Largest magnitude between and at the samples (linear), the end of the signal included:
        the detectors' last samples are run out against silence. */
    float truePeak() const;

    juce::int64 numSamples() const { return samplesSeen; }

private:
    int channels;
    LoudnessBlocks loudness;
    std::vector<TruePeakDetector> detectors;
    float samplePeakValue = 0.0f, truePeakValue = 0.0f;
    juce::int64 samplesSeen = 0;
};

/** A loudness for the summaries: "-23.05 LKFS", or why there is none. */
juce::String formatLoudness (const LevelMeter& meter);
/** The loudness as the summaries show it (two decimals), or a void var when there is none;
    for JSON. */
juce::var loudnessValue (const LevelMeter& meter);
/** A linear peak in dBFS as the summaries show it (two decimals), or a void var for silence;
    for JSON. */
juce::var peakDbfsValue (double linearPeak);
} // namespace vx9::cli
