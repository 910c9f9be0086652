#pragma once

#include "OfflineHost.h"

#include <chrono>
#include <functional>
#include <thread>

namespace vx9test
{
/** Ticks the timer until the drive EQ table of the last Learn has been collected (at most about
    5 minutes). */
inline void waitForDriveEqTable (VX9AudioProcessor& p)
{
    for (int i = 0; i < 30000 && p.driveEqPending.load(); ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        p.timerCallback();
    }
}

/** Runs Learn on a processor as a host and its message thread would, all on the calling thread:
    LEARN is pressed, the timer ticks, and blocks of `material` (looped when it is shorter than
    the run needs) go through processBlock, at most half the capture's capacity between two
    ticks, so that nothing captured is dropped. Returns true when the run completed (the
    processor ended it by itself) within `maxSeconds` of audio. With waitForTable, then ticks
    until the drive EQ table of the run has been collected. The processed audio is discarded. */
inline bool learn (OfflineHost& host, const juce::AudioBuffer<float>& material, bool waitForTable = true,
                   double maxSeconds = 60.0, const std::function<void (double secondsFed)>& beforeTick = {})
{
    auto& p = host.processor;
    p.learnRequested.store (true);
    p.timerCallback(); // starts the run

    const int chunk = std::max (host.block, p.learnCapture.capacity() / 2);
    const auto limit = (juce::int64) (maxSeconds * host.sampleRate);
    juce::AudioBuffer<float> buffer (material.getNumChannels(), chunk);
    juce::int64 fed = 0;
    int at = 0;
    while (p.learnActive.load() && fed < limit)
    {
        for (int i = 0; i < chunk; ++i)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, material.getSample (ch, at));
            at = (at + 1) % material.getNumSamples();
        }
        host.run (buffer);
        fed += chunk;
        if (beforeTick)
            beforeTick ((double) fed / host.sampleRate);
        p.timerCallback();
    }
    const bool completed = ! p.learnActive.load() && ! p.learnRequested.load();

    if (completed && waitForTable)
        waitForDriveEqTable (p);
    return completed;
}

/** A mono vx9test::programMaterial as a buffer of `channels` identical channels. */
inline juce::AudioBuffer<float> asBuffer (const std::vector<float>& mono, int channels = 2)
{
    juce::AudioBuffer<float> b (channels, (int) mono.size());
    for (int ch = 0; ch < channels; ++ch)
        b.copyFrom (ch, 0, mono.data(), (int) mono.size());
    return b;
}
} // namespace vx9test
