#pragma once

#include "dsp/CompressorSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vx9
{
/** The saturation path between the compressed signal and the mix, driven by the compressor
    core at fixed points of its block. While no drive stage is built in, the path is transparent:
    no latency, the wet samples are the delayed compressed samples, and the only thing it takes
    from the settings is the drive amount that also scales the core's FET colour. */
class DrivePath
{
public:
    /** Configure for a rate; sets latency(). Message or audio thread, before processing. */
    void prepare (double sampleRate);
    /** Clear all signal state. */
    void reset() noexcept;

    /** Latency the path adds, in samples. */
    int latency() const noexcept { return latencySamples; }

    /** Block set-up: the drive targets of these settings. Returns the drive amount A (0 to 1,
        0 while the drive is switched off), which the core's FET colour also uses. */
    float setUpBlock (const CompressorSettings& settings) noexcept;
    /** First block after reset: jump to the targets. */
    void jumpToTargets() noexcept;
    /** Hand this block's drive amount to the stages. */
    void advanceBlockAmount (int numSamples) noexcept;
    /** Turn the compressed wet buffer (channels 0 and 1) into the path's working form before the
        core delays it. */
    void prepareWet (juce::AudioBuffer<float>& wet, int numChannels, int numSamples) noexcept;
    /** Per sample: turn the delayed compressed samples into the wet samples, in place. */
    void wetSample (int index, float* channelSamples, int numChannels) noexcept;
    /** After the block. */
    void finishBlock (int numSamples) noexcept;

private:
    int latencySamples = 0;
    float amountTarget = 0.0f;
};
} // namespace vx9
