/*
 * Runs one input through a caller's core one block at a time, and measures the output as it goes.
 * The constructor prepares and resets the core, and sizes the optional output buffer. Each of the
 * three public block methods hands a different core call to the shared renderWith, which loads the
 * block, processes it, and adds its samples to the running peak and the loudness blocks. result()
 * can be read at any point and turns what has been gathered so far into a peak and, once there is
 * enough audio, a loudness.
 */
#include "learn/SteppedRender.h"

#include <algorithm>
#include <cmath>

namespace vx9
{
// Negative counts are clamped to 0, but the core always gets at least one channel. The block count
// rounds up, so with blocks of B samples, B + 1 samples make two blocks, and the second holds one
// sample.
SteppedRender::SteppedRender (CompressorCore& coreToUse, const float* const* inputChannels, int numChannels,
                              int numSamples, double sampleRate, const CompressorSettings& renderSettings,
                              const CompressorCore* calibrated, juce::AudioBuffer<float>* outputBuffer)
    : core (coreToUse), input (inputChannels), channels (std::max (0, numChannels)), samples (std::max (0, numSamples)),
      coreChannels (std::max (1, channels)), settings (renderSettings), output (outputBuffer),
      work (coreChannels, kOfflineRenderBlock), blocks ((samples + kOfflineRenderBlock - 1) / kOfflineRenderBlock),
      loudness (channels, sampleRate)
{
    // Preparation comes before the reset, so the reset clears the state sized for this rate and
    // channel count.
    core.prepare (sampleRate, coreChannels, calibrated);
    core.reset();
    if (output != nullptr)
        output->setSize (channels, samples, false, false, true);
}

template <typename Process>
void SteppedRender::renderWith (Process&& process)
{
    // Calls after the last block do nothing, so rendered never passes blocks.
    if (finished())
        return;
    const juce::ScopedNoDenormals noDenormals;
    const int start = rendered * kOfflineRenderBlock;
    // count is the number of real input samples in this block. It can be less than a full block at
    // the end, and start is where those samples go in the output.
    const int count = loadRenderBlock (work, input, channels, samples, rendered);
    process (work, coreChannels);
    ++rendered;

    // The measurement runThroughCore takes of its whole output, taken block by block: the
    // largest magnitude, and the loudness blocks, which do not depend on how the samples come.
    for (int ch = 0; ch < channels; ++ch)
    {
        // Only the real channels and the first count samples are measured and copied. An extra
        // core channel, or padding past the end, never reaches the peak, the output or the
        // loudness.
        const float* y = work.getReadPointer (ch);
        for (int i = 0; i < count; ++i)
            peak = std::max (peak, std::abs (y[i]));
        if (output != nullptr)
            output->copyFrom (ch, start, work, ch, 0, count);
    }
    loudness.push (work.getArrayOfReadPointers(), count);
}

void SteppedRender::renderBlock()
{
    renderWith (
        [this] (juce::AudioBuffer<float>& block, int numChannels) { core.process (block, numChannels, settings); });
}

bool SteppedRender::renderBlockRecording (MagnetisationTape& tape)
{
    // Stays true when the render has already finished, because the lambda is then never called.
    bool recorded = true;
    renderWith ([&] (juce::AudioBuffer<float>& block, int numChannels) {
        recorded = core.processRecordingMagnetisation (block, numChannels, settings, tape);
    });
    return recorded;
}

bool SteppedRender::renderBlockReplaying (const MagnetisationTape& tape)
{
    bool held = true;
    renderWith ([&] (juce::AudioBuffer<float>& block, int numChannels) {
        held = core.processReplayingMagnetisation (block, numChannels, settings, tape);
    });
    return held;
}

OfflineRenderResult SteppedRender::result() const
{
    // As measureLkfsMulti: nothing is measured without channels or a whole loudness block.
    OfflineRenderResult r;
    r.peak = peak;
    const auto& powers = loudness.blockPowers();
    // With no channels, or fewer samples than one loudness block, r keeps its default loudness.
    if (channels > 0 && loudness.blockLength() > 0 && samples >= loudness.blockLength() && ! powers.empty())
        r.loudnessLkfs = lkfsFromBlockPowers (powers);
    return r;
}
} // namespace vx9
