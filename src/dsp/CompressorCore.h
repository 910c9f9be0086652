#pragma once

#include "dsp/CompressorSettings.h"
#include "dsp/DrivePath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vx9
{
/** Feed-forward, stereo-linked, single-band compressor with three characters (OPTO, FET, VCA),
    program-dependent release, automatic makeup, parallel mix, output gain, the drive path and a
    wet ramp that fades to the time-aligned dry input.

    One thread at a time: prepare() allocates, reset() clears signal state, process() never
    allocates. Calls longer than 8192 samples are split. */
class CompressorCore
{
public:
    static constexpr int kMaxBlock = 8192;

    /** Fixed-length delay of all channels of a buffer, sized for blocks of up to kMaxBlock. */
    class SampleDelay
    {
    public:
        void prepare (int numChannels, int delaySamples);
        void clear() noexcept;
        void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    private:
        juce::AudioBuffer<float> line;
        int delay = 0;
        int writePos = 0;
    };

    /** Allocate for a sample rate (floored at 8000 Hz) and channel count; a repeated call with
        the same configuration does nothing. May throw std::bad_alloc. */
    void prepare (double sampleRate, int numChannels);
    /** Clear all signal state; the next block jumps every ramp to its target. */
    void reset() noexcept;
    /** Process the first numChannels channels (mono or stereo) of the buffer in place. */
    void process (juce::AudioBuffer<float>& buffer, int numChannels, const CompressorSettings& settings) noexcept;

    /** Target of the wet ramp: 1 compresses, 0 fades (10 ms) to the latency-aligned dry input. */
    void setWetTarget (float target) noexcept { wetRamp.setTargetValue (target); }

    /** Level-histogram-weighted gain reduction in dB that these settings would produce on the
        learned material; 0 without a usable histogram. Pure. */
    static float loudnessWeightedGrDb (const CompressorSettings& settings) noexcept;

    /** Makeup in dB that the settings call for (automatic makeup; 0 when it is off). */
    static float makeupTargetDb (const CompressorSettings& settings) noexcept;

    /** The drive path, for inspection. */
    const DrivePath& drive() const noexcept { return drivePath; }

    /** Latency in samples (the drive path's). */
    int latency = 0;
    /** Largest gain reduction (dB) of the last block, 0 while the wet ramp is below one half. */
    float gainReductionMeterDb = 0.0f;

private:
    void processPiece (juce::AudioBuffer<float>& buffer, int numChannels, const CompressorSettings& settings) noexcept;

    double sampleRate = 44100.0;
    int channels = 0;
    bool prepared = false;
    double preparedRate = 0.0;
    int preparedChannels = 0;

    juce::AudioBuffer<float> dryBuffer, wetBuffer, makeupTrack;
    SampleDelay wetDelay, dryDelay, makeupDelay;

    float meanSquare = 0.0f, peakEnvelope = 0.0f, fastGr = 0.0f, slowGr = 0.0f, lastGr = 0.0f;

    std::vector<float> colourIn, colourOut, previousGained;
    /** The colour antiderivative's two terms at the previous gain-reduced sample. */
    std::vector<float> previousTermsA, previousTermsB;
    bool colourTermsValid = false;

    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Ramp outputGain, makeupGain, mixAmount, wetRamp, thresholdRamp, ratioRamp, kneeRamp, detectorBlend, fetAmount,
        optoAmount, programRelease, fetColourAmount;

    DrivePath drivePath;
    bool initialised = false;
};
} // namespace vx9
