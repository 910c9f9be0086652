#pragma once

#include "dsp/CompressorCore.h"
#include "dsp/CompressorSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace vx9
{
/** What one offline render through the compressor core measured. */
struct OfflineRenderResult
{
    /** Integrated loudness of the rendered audio in LKFS (-100 when nothing was measured). */
    float loudnessLkfs = -100.0f;
    /** Sample peak of the rendered audio, linear (0 when nothing was measured). */
    float peak = 0.0f;
    /** The cancel callback stopped the render; the measurement fields keep their defaults. */
    bool cancelled = false;
};

/** Samples per block of an offline render. */
inline constexpr int kOfflineRenderBlock = 512;
/** The cancel callback is asked before every this-many-th block (before blocks 63, 127, ...). */
inline constexpr int kOfflineCancelInterval = 64;

/** Loads block `block` of a render's input (kOfflineRenderBlock samples from block x
    kOfflineRenderBlock) into every channel of work, which holds kOfflineRenderBlock samples per
    channel: input has numChannels pointers of numSamples samples; a null pointer, a channel of
    work beyond numChannels and the samples past numSamples read as silence. Returns the samples
    of the block that come from the input. Any thread. */
int loadRenderBlock (juce::AudioBuffer<float>& work, const float* const* input, int numChannels, int numSamples,
                     int block) noexcept;

/** Renders a captured buffer through a fresh CompressorCore, prepared for sampleRate and
    max(1, numChannels) channels, and measures the result.

    The input (numChannels pointers of numSamples samples; a null pointer reads as silence) goes
    through the core in blocks of 512 samples, the last one padded with zeros; the output buffer
    is resized to numChannels x numSamples and receives sample n of the core's output at step n
    (the core's latency is not compensated; padding beyond numSamples is dropped). Denormals are
    flushed to zero while it runs.

    When cancel is set it is asked before every 64th block; once it answers true the render
    returns at once with the cancelled flag and no measurement, and samples of the blocks not
    rendered are not written. Otherwise the result holds vx9::measureLkfsMulti over all output
    channels and the largest output magnitude.

    Allocates its core, the output buffer (unless it already has this shape) and one 512-sample
    work buffer: offline use only (Learn's workers), never the audio thread. */
OfflineRenderResult runThroughCore (const float* const* input, int numChannels, int numSamples, double sampleRate,
                                    const CompressorSettings& settings, juce::AudioBuffer<float>& output,
                                    const std::function<bool()>& cancel);

/** The same render through a core the caller keeps for a series of renders: prepared here for
    sampleRate and max(1, numChannels) channels (nothing to do when it already is) and reset
    before the first block, so that it renders as a fresh core would, sample for sample, without
    designing its filters again. cancel is asked before every cancelInterval-th block (at least
    every block). */
OfflineRenderResult runThroughCore (CompressorCore& core, const float* const* input, int numChannels, int numSamples,
                                    double sampleRate, const CompressorSettings& settings,
                                    juce::AudioBuffer<float>& output, const std::function<bool()>& cancel,
                                    int cancelInterval = kOfflineCancelInterval);
} // namespace vx9
