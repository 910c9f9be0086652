/*
 * Runs a Learn run on the calling thread by reaching into the processor. press() and cancel() set
 * and clear its LearnRun request, tick() calls its timer callback, and the queries read the run's
 * atomics and the processor's last Learn result. run() presses and ticks once so the timer starts
 * the run. It then alternates chunks of looped material sent through processBlock with ticks that
 * drain the capture. waitForDriveEqTable() polls the processor's pending flag between naps and
 * ticks.
 */
#include "plugin/OfflineLearn.h"

#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vx9
{
OfflineLearn::OfflineLearn (VX9AudioProcessor& p) noexcept : processor (p) {}

void OfflineLearn::press() noexcept
{
    processor.learnRun.request();
}

void OfflineLearn::cancel() noexcept
{
    processor.learnRun.cancel();
}

void OfflineLearn::tick()
{
    processor.timerCallback();
}

bool OfflineLearn::isActive() const noexcept
{
    return processor.learnRun.isActive();
}

bool OfflineLearn::isOver() const noexcept
{
    return processor.learnRun.isOver();
}

bool OfflineLearn::decided() const noexcept
{
    // Both must hold: a run that is over while the last result is not valid counts as not decided.
    return isOver() && processor.lastLearnResult.valid;
}

OfflineLearn::Progress OfflineLearn::progress() const noexcept
{
    const auto& run = processor.learnRun;
    return { run.progress(), run.elapsedSeconds(), run.lowSignal() };
}

LearnRun::Counts OfflineLearn::counts() const
{
    return processor.learnRun.counts();
}

bool OfflineLearn::captureNeedsTick (int samples) const noexcept
{
    const auto& run = processor.learnRun;
    // Example: with capacity 48000 and 30000 samples waiting, playing 20000 more gives 50000 >
    // 48000, so a tick must come first.
    return run.captureWaiting() + samples > run.captureCapacity();
}

bool OfflineLearn::run (const juce::AudioBuffer<float>& material, int blockSize, double maxSeconds,
                        const std::function<void (double secondsPlayed)>& afterChunk)
{
    press();
    tick(); // the timer starts the run

    const double sampleRate = processor.getSampleRate();
    // The chunk is at least one block. Otherwise it is half the capture, e.g. capacity 48000 with
    // blocks of 512 gives 24000 samples between ticks. The last block of a chunk may be shorter.
    const int chunk = std::max (blockSize, processor.learnRun.captureCapacity() / 2);
    // The limit is in samples, e.g. 20 s at 48000 Hz gives 960000. It is checked before each
    // chunk, so play can pass it by up to one chunk.
    const auto limit = (juce::int64) (maxSeconds * sampleRate);
    juce::AudioBuffer<float> buffer (material.getNumChannels(), chunk);
    juce::MidiBuffer midi;
    juce::int64 played = 0;
    int at = 0;
    while (isActive() && played < limit)
    {
        for (int i = 0; i < chunk; ++i)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, material.getSample (ch, at));
            // The read position wraps to the material's start, so short material loops and the
            // next chunk goes on where this one stopped.
            at = (at + 1) % material.getNumSamples();
        }
        for (int start = 0; start < chunk;)
        {
            const int n = std::min (blockSize, chunk - start);
            // The view refers to the buffer's own channel data from start for n samples.
            // processBlock works in place, and the next chunk overwrites the result.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            processor.processBlock (view, midi);
            start += n;
        }
        played += chunk;
        if (afterChunk)
            afterChunk ((double) played / sampleRate);
        // This tick hands the chunk to the analyzer and may end the run, which stops the loop
        // through isActive().
        tick();
    }
    // Returns false when the limit was reached while the run still went on.
    return isOver();
}

bool OfflineLearn::waitForDriveEqTable (int maxTicks)
{
    // The flag is checked before each nap, so with maxTicks 0 or nothing pending the loop never
    // ticks.
    for (int i = 0; i < maxTicks && processor.driveEqPending.load(); ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (kDriveEqNapMs));
        tick();
    }
    return ! processor.driveEqPending.load();
}
} // namespace vx9
