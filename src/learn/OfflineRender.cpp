/*
 * Feeds a multichannel capture through a CompressorCore block by block, then measures the loudness
 * and peak of the result. runThroughCore prepares and resets the core and sizes the output. Then,
 * for each 512-sample block, loadRenderBlock fills a work buffer padded with silence, the core
 * processes it, and the valid part is copied out, with cancel checked at a fixed interval.
 */
#include "learn/OfflineRender.h"

#include "dsp/Loudness.h"

#include <algorithm>

namespace vx9
{
int loadRenderBlock (juce::AudioBuffer<float>& work, const float* const* input, int numChannels, int numSamples,
                     int block) noexcept
{
    const int start = block * kOfflineRenderBlock;
    // The samples of this block that come from the input, 0..512: with 1300 samples, block 2 gets
    // 276 and block 3 gets 0.
    const int count = std::clamp (numSamples - start, 0, kOfflineRenderBlock);
    for (int ch = 0; ch < work.getNumChannels(); ++ch)
    {
        const float* source = (input != nullptr && ch < numChannels) ? input[ch] : nullptr;
        if (source != nullptr && count > 0)
        {
            work.copyFrom (ch, 0, source + start, count);
            // The tail past the input is zeroed so the core never sees samples left over from the
            // previous block.
            if (count < kOfflineRenderBlock)
                work.clear (ch, count, kOfflineRenderBlock - count);
        }
        else
        {
            work.clear (ch, 0, kOfflineRenderBlock);
        }
    }
    return count;
}

OfflineRenderResult runThroughCore (const float* const* input, int numChannels, int numSamples, double sampleRate,
                                    const CompressorSettings& settings, juce::AudioBuffer<float>& output,
                                    const std::function<bool()>& cancel)
{
    CompressorCore core;
    return runThroughCore (core, input, numChannels, numSamples, sampleRate, settings, output, cancel);
}

OfflineRenderResult runThroughCore (CompressorCore& core, const float* const* input, int numChannels, int numSamples,
                                    double sampleRate, const CompressorSettings& settings,
                                    juce::AudioBuffer<float>& output, const std::function<bool()>& cancel,
                                    int cancelInterval)
{
    const juce::ScopedNoDenormals noDenormals;
    // An interval of 0 or below means every block.
    const int interval = std::max (1, cancelInterval);

    const int channels = std::max (0, numChannels);
    const int samples = std::max (0, numSamples);
    // The core gets at least one channel even for zero input channels, and then renders only
    // silence.
    const int coreChannels = std::max (1, channels);

    core.prepare (sampleRate, coreChannels);
    core.reset();
    // An unchanged shape keeps the buffer (and whatever it holds until overwritten).
    output.setSize (channels, samples, false, false, true);

    juce::AudioBuffer<float> work (coreChannels, kOfflineRenderBlock);
    // Ceiling division: 1300 samples give 3 blocks.
    const int blocks = (samples + kOfflineRenderBlock - 1) / kOfflineRenderBlock;

    for (int block = 0; block < blocks; ++block)
    {
        // With interval 64, cancel is asked before blocks 63, 127 and so on; the output already
        // holds the blocks rendered before it.
        if (cancel && block % interval == interval - 1 && cancel())
            return { -100.0f, 0.0f, true };

        const int start = block * kOfflineRenderBlock;
        const int count = loadRenderBlock (work, input, channels, samples, block);
        core.process (work, coreChannels, settings);

        // Only count samples are copied out, so padding never reaches the output, and core
        // channels beyond channels are dropped.
        for (int ch = 0; ch < channels; ++ch)
            output.copyFrom (ch, start, work, ch, 0, count);
    }

    OfflineRenderResult result;
    for (int ch = 0; ch < channels; ++ch)
        result.peak = std::max (result.peak, output.getMagnitude (ch, 0, samples));
    // Loudness over all output channels together, measured once the whole render is done.
    result.loudnessLkfs = measureLkfsMulti (output.getArrayOfReadPointers(), channels, samples, sampleRate);
    return result;
}
} // namespace vx9
