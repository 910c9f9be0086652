#pragma once

#include "dsp/CompressorCore.h"
#include "dsp/CompressorSettings.h"
#include "dsp/Loudness.h"
#include "dsp/MagnetisationTape.h"
#include "learn/OfflineRender.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vx9
{
/** One offline render through a caller's core, a block at a time, measured as it goes: the
    blocks, samples and measurement of runThroughCore, so that several renders can run side by
    side block by block (the renders of one drive type at several amounts, which share the
    hysteresis's magnetisation through a MagnetisationTape), and without keeping the whole output
    unless asked to.

    Made for one render: the core, the input and the output (when given) must outlive it.
    Allocates when made and as the loudness blocks complete: offline use only. One thread at a
    time. */
class SteppedRender
{
public:
    /** Prepares core for sampleRate and max(1, numChannels) channels (a core prepared for the
        same rate, calibrated, may lend its calibration; null measures it) and resets it. input
        has numChannels pointers of numSamples samples, read as runThroughCore reads them. When
        output is set it is sized numChannels x numSamples and receives the rendered samples as
        runThroughCore's output does. May throw std::bad_alloc. */
    SteppedRender (CompressorCore& core, const float* const* input, int numChannels, int numSamples, double sampleRate,
                   const CompressorSettings& settings, const CompressorCore* calibrated = nullptr,
                   juce::AudioBuffer<float>* output = nullptr);

    /** Blocks of kOfflineRenderBlock samples in the render. */
    int numBlocks() const noexcept { return blocks; }
    /** Blocks rendered so far. */
    int renderedBlocks() const noexcept { return rendered; }
    bool finished() const noexcept { return rendered >= blocks; }

    /** Renders the next block through CompressorCore::process (nothing once finished). Denormals
        are flushed to zero while it runs. */
    void renderBlock();
    /** The same through CompressorCore::processRecordingMagnetisation: true when the tape holds
        the block's magnetisation. */
    bool renderBlockRecording (MagnetisationTape& tape);
    /** The same through CompressorCore::processReplayingMagnetisation: true when the replay
        held and the block is the one renderBlock would have given; otherwise the render is not
        to be used. */
    bool renderBlockReplaying (const MagnetisationTape& tape);

    /** The measurement of the blocks rendered so far; once finished, the one runThroughCore
        gives for the same render, bit for bit (never cancelled). */
    OfflineRenderResult result() const;

private:
    /** Loads the next block, runs process (work buffer, core channels) on it and measures it. */
    template <typename Process>
    void renderWith (Process&& process);

    CompressorCore& core;
    const float* const* input;
    int channels, samples, coreChannels;
    CompressorSettings settings;
    juce::AudioBuffer<float>* output;
    juce::AudioBuffer<float> work;
    int blocks = 0, rendered = 0;
    LoudnessBlocks loudness;
    float peak = 0.0f;
};
} // namespace vx9
