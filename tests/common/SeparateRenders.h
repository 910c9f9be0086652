#pragma once

#include "learn/DriveEqWorker.h"
#include "learn/OfflineRender.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vx9test
{
/** The drive EQ table's renders worked out one by one, each through its own core with
    runThroughCore, as the independent measure of the job's table: the plain wet path (100 % wet,
    0 dB output, automatic makeup, no compensation), the reference with the drive off, and any
    drive type at any amount of the table. */
class SeparateRenders
{
public:
    explicit SeparateRenders (const vx9::DriveEqJob& job)
        : channels { job.channelAudio[0].data(), job.channelAudio[1].data() },
          numSamples ((int) job.channelAudio[0].size()), sampleRate (job.sampleRate), plain (job.settings)
    {
        plain.mix = 1.0f;
        plain.outputDb = 0.0f;
        plain.autoMakeup = true;
        plain.driveEq = {};
        auto reference = plain;
        reference.driveOn = false;
        ref = render (reference);
    }

    /** The reference render, with the drive off. */
    const vx9::OfflineRenderResult& reference() const { return ref; }

    /** The table's entry for one drive type at one amount of the table. */
    float entry (int type, size_t amountIndex)
    {
        auto driven = plain;
        driven.driveOn = true;
        driven.driveType = type;
        driven.drive = vx9::kDriveEqAmountPct[amountIndex];
        const auto r = render (driven);
        return vx9::driveEqEntryDb (ref.loudnessLkfs, ref.peak, r.loudnessLkfs, r.peak);
    }

private:
    vx9::OfflineRenderResult render (const vx9::CompressorSettings& settings)
    {
        return vx9::runThroughCore (channels, 2, numSamples, sampleRate, settings, out, {});
    }

    const float* channels[2];
    int numSamples;
    double sampleRate;
    vx9::CompressorSettings plain;
    vx9::OfflineRenderResult ref {};
    juce::AudioBuffer<float> out;
};
} // namespace vx9test
