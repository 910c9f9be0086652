#pragma once

#include "OfflineHost.h"

#include "plugin/OfflineLearn.h"

#include <functional>

namespace vx9test
{
/** The most ticks waitForDriveEqTable waits for a table: about 5 minutes of 10 ms naps. */
constexpr int kMostDriveEqTicks = 30000;

/** Ticks the timer until the drive EQ table of the last Learn has been collected (at most about
    5 minutes). */
inline void waitForDriveEqTable (VX9AudioProcessor& p)
{
    vx9::OfflineLearn (p).waitForDriveEqTable (kMostDriveEqTicks);
}

/** Runs Learn on a processor as a host and its message thread would, all on the calling thread
    (vx9::OfflineLearn::run): LEARN is pressed, the timer ticks, and blocks of `material` (looped
    when it is shorter than the run needs) go through processBlock in the host's block size, at
    most half the capture's capacity between two ticks, so that nothing captured is dropped.
    Returns true when the run completed (the processor ended it by itself) within `maxSeconds`
    of audio; beforeTick hears the seconds played before each tick. With waitForTable, then
    ticks until the drive EQ table of the run has been collected. The processed audio is
    discarded. */
inline bool learn (OfflineHost& host, const juce::AudioBuffer<float>& material, bool waitForTable = true,
                   double maxSeconds = 60.0, const std::function<void (double secondsFed)>& beforeTick = {})
{
    vx9::OfflineLearn driver (host.processor);
    const bool completed = driver.run (material, host.block, maxSeconds, beforeTick);
    if (completed && waitForTable)
        driver.waitForDriveEqTable (kMostDriveEqTicks);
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
