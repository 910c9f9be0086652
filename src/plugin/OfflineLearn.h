#pragma once

#include "plugin/LearnRun.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <limits>

class VX9AudioProcessor;

namespace vx9
{
/** Carries a Learn run for an offline host (the command-line tool, tests, benchmarks) the way
    a host and its message thread do: LEARN is pressed, the processor's timer ticks and starts
    the run, blocks go through processBlock, and each tick hands the captured audio to the
    analyzer until the processor, having counted its 8 s, finishes the run by itself. The run
    is over when the processor says so: neither requested nor running, whether it decided,
    decided nothing or was cancelled.

    The pieces (press, tick, isOver, progress) serve hosts with their own clock or their own
    audio thread; run() is the whole loop on the calling thread. The processor must be prepared
    and not learning. Message thread, except press(), cancel(), isOver() and progress(), which
    any thread may call. */
class OfflineLearn
{
public:
    explicit OfflineLearn (VX9AudioProcessor& processor) noexcept;

    /** Presses LEARN; the processor's next timer tick starts the run. */
    void press() noexcept;
    /** Presses LEARN again: the request is withdrawn, and the next tick cancels the run. */
    void cancel() noexcept;
    /** One tick of the processor's housekeeping timer. */
    void tick();

    /** A run is under way (started by the timer, not ended). */
    bool isActive() const noexcept;
    /** The processor ended the run (or never had one): neither requested nor running. */
    bool isOver() const noexcept;
    /** The run is over and Learn decided settings. */
    bool decided() const noexcept;

    /** What the editor shows of the run: counted share 0..1, seconds heard, too quiet. */
    struct Progress
    {
        float counted = 0.0f;
        float elapsedSeconds = 0.0f;
        bool lowSignal = false;
    };
    Progress progress() const noexcept;
    /** The analyzer's counts (counted and analyzed samples, level window). */
    LearnRun::Counts counts() const;

    /** Playing `samples` more before the next tick could overflow the capture: the samples
        waiting for the timer and those would not fit in it. */
    bool captureNeedsTick (int samples) const noexcept;

    /** The whole run on the calling thread: presses LEARN and ticks, then, while the run is
        under way and less than maxSeconds of audio went in, plays `material` (looped from its
        start when shorter than the run needs) in blocks of blockSize samples, at most half the
        capture's capacity (at least one block) between two ticks so that nothing captured is
        dropped, calls afterChunk with the seconds played so far, and ticks. Returns true when
        the processor ended the run; the processed audio is discarded. */
    bool run (const juce::AudioBuffer<float>& material, int blockSize, double maxSeconds,
              const std::function<void (double secondsPlayed)>& afterChunk = {});

    /** Ticks, napping kDriveEqNapMs between ticks, until the drive EQ table of the last run has
        been collected or maxTicks ticks went by. Returns true when no table is pending. */
    bool waitForDriveEqTable (int maxTicks = std::numeric_limits<int>::max());

    /** The nap between two ticks while the drive EQ table is measured on its worker, ms. */
    static constexpr int kDriveEqNapMs = 10;

private:
    VX9AudioProcessor& processor;
};
} // namespace vx9
