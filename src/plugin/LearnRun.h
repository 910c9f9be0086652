#pragma once

#include "learn/LearnAnalyzer.h"
#include "learn/LearnCapture.h"
#include "learn/LearnResult.h"
#include "plugin/LearnCaptureState.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

class VX9AudioProcessor;

namespace vx9
{
/** One Learn run as the processor carries it: the LEARN request, the run's flags and the
    progress the editor shows, the capture that takes the input from the audio thread, and the
    analyzer that measures it on the message thread.

    Threads: the request, the flags and the progress are atomics any thread may read. The audio
    thread only writes the capture (capture()), never locks, allocates or waits. Everything that
    touches the analyzer takes learnLock, which preparation also holds while it re-sizes the
    capture and the analyzer (hosts may prepare on another thread while the timer runs); it is
    taken before the processor's state lock when both are needed. The processor (its timer,
    preparation and Learn completion) starts, feeds, cancels and ends the run. */
class LearnRun
{
public:
    /** Presses LEARN: the processor's next timer tick starts a run. Any thread. */
    void request() noexcept { learnRequested.store (true); }
    /** LEARN pressed again: withdraws the request; the next timer tick cancels a run under way.
        Any thread. */
    void cancel() noexcept { learnRequested.store (false); }

    /** LEARN is pressed: set by request(), cleared when the run ends or is cancelled. */
    bool isRequested() const noexcept { return learnRequested.load(); }
    /** A run is under way: the timer started it and it has not ended or been abandoned. */
    bool isActive() const noexcept { return learnActive.load(); }
    /** LEARN is pressed or a run still goes on: what the LEARN button shows. */
    bool isUnderWay() const noexcept { return isRequested() || isActive(); }
    /** Neither requested nor running: a run the processor finished or cancelled is over. */
    bool isOver() const noexcept { return ! isUnderWay(); }

    /** Counted share of the 8 s a run needs, 0..1. */
    float progress() const noexcept { return learnProgress.load(); }
    /** Seconds of audio the run has analyzed. */
    float elapsedSeconds() const noexcept { return learnElapsedSeconds.load(); }
    /** Less than 5 % counted after more than 3 s: the input is too quiet. */
    bool lowSignal() const noexcept { return learnLowSignal.load(); }
    /** Where the capture stands. */
    LearnCaptureState captureState() const noexcept { return learnCaptureState.load(); }

    /** The analyzer's counts: samples counted towards the 8 s, samples analyzed, and the
        samples of one level window. */
    struct Counts
    {
        std::int64_t counted = 0, analyzed = 0;
        int levelWindow = 1;
    };
    /** The analyzer's counts now. Takes learnLock; never on the audio thread. */
    Counts counts() const;

    /** Samples the capture holds (it takes one less); readable() of samples waiting for the
        timer. Consumer side: any thread but the audio thread. */
    int captureCapacity() const noexcept { return learnCapture.capacity(); }
    int captureWaiting() const noexcept { return learnCapture.readable(); }

    /** The capture and the analyzer, to look at: message thread, while no host prepares. */
    const LearnCapture& capture() const noexcept { return learnCapture; }
    const LearnAnalyzer& analyzer() const noexcept { return learnAnalyzer; }

    /** Hands everything waiting in the capture to the analyzer (all of it is marked read, also
        what a completed run no longer analyzes), then publishes the progress, the elapsed
        seconds and the low-signal flag. Does nothing while no capture runs. Returns true when
        the run has counted its 8 s. Takes learnLock; message thread. */
    bool drain();

    /** The analyzer has counted the 8 s a run needs. Takes learnLock; message thread. */
    bool isComplete() const;

    /** Feeds audio straight to the analyzer, past the capture: for offline measurements of
        completion that need a finished run without the audio thread (benchmarks). Takes
        learnLock; message thread. */
    void analyzeDirectly (const float* mono, int numSamples, const float* const* channels, int numChannels);

private:
    friend class ::VX9AudioProcessor;

    /** Sizes the capture for one second (at least 8192 samples) and the analyzer for the rate,
        and abandons a run in progress. Any thread but the audio thread. */
    void prepare (double sampleRate, bool stereo);
    /** The audio thread's part: the first block of a run restarts the capture (startRequested
        to capturing); from then on each block goes in as far as it fits and the rest is
        dropped, never waiting. */
    void captureBlock (const float* const* channels, int numChannels, int numSamples) noexcept;
    /** Starts a run: the analyzer and the progress restart, then the audio thread is asked
        to capture. */
    void start();
    /** Abandons the run under way (LEARN withdrawn): capture off, progress cleared. */
    void abandon() noexcept;
    /** Stops the capture and the run and reduces what was analyzed. Takes learnLock. */
    LearnMeasurements stopAndReduce();
    /** Moves the analyzer's captured audio out and returns its rate. Takes learnLock. */
    double takeCapture (std::vector<float>& mono, std::vector<std::vector<float>>& channels);
    /** Releases LEARN and clears the progress the editor shows: the run is over. */
    void end() noexcept;
    void clearProgress() noexcept;

    /** Set by the LEARN button; cleared when Learn ends or is cancelled. */
    std::atomic<bool> learnRequested { false };
    /** A run is under way; written by the timer, Learn completion and preparation. */
    std::atomic<bool> learnActive { false };
    /** The audio thread only moves it from startRequested to capturing. */
    std::atomic<LearnCaptureState> learnCaptureState { LearnCaptureState::off };
    std::atomic<float> learnProgress { 0.0f };
    std::atomic<bool> learnLowSignal { false };
    std::atomic<float> learnElapsedSeconds { 0.0f };

    /** Learn's input on its way from the audio thread (producer) to the timer (consumer):
        capacity max(8192, one second), stereo buffers with two or more channels. */
    LearnCapture learnCapture;
    /** Learn's measuring object; message thread, under learnLock. */
    LearnAnalyzer learnAnalyzer;
    mutable juce::CriticalSection learnLock;
    /** The rate of the audio a run captures: the host rate of the last preparation. Guarded by
        learnLock, together with the capture and the analyzer. */
    double learnCaptureRate = 44100.0;
};
} // namespace vx9
