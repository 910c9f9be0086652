#pragma once

#include "cli/LearnPlayback.h"
#include "cli/StatusLine.h"
#include "plugin/OfflineLearn.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <exception>

class VX9AudioProcessor;

namespace vx9::cli
{
/** What one Learn run of the tool took. */
struct LearnOutcome
{
    /** Samples the analyzer took from the playback until the run completed. */
    juce::int64 analyzedSamples = 0;
    /** The run needed more than one pass of the file. */
    bool looped = false;
    /** Wall-clock seconds from LEARN to the end of the run (the decision made). */
    double listenSeconds = 0.0;
    /** Wall-clock seconds from the end of the run until the drive EQ table was collected. */
    double driveEqSeconds = 0.0;
    /** The state now holds the drive EQ table of this run. */
    bool driveEqTable = false;
};

/** One Learn run of a sound file, the way a host and its message thread carry it out: the
    calling thread becomes the framework's message thread and runs its dispatch loop, so that
    the processor's own 40 ms timer starts, feeds and finishes the run and later collects the
    drive EQ table, while a LearnPlayback thread plays the file through processBlock.

    The session presses LEARN (vx9::OfflineLearn), watches the processor every 33 ms as the editor
    does, and shows Learn's own hints on a StatusLine: "Waiting for audio - start playback",
    "Signal too low - Learn only counts audio above -60 dBFS", "Listening... 6.5 s left", then a
    line while the drive EQ table is measured. A file shorter than the run needs is played
    again from its start, and a note says so once.

    It fails (and cancels the run) with a one-line Failure when a whole pass of the file (plus
    one 50 ms level window) brings no audio above -60 dBFS, when reading fails, when the run
    makes no decision, or on SIGINT/SIGTERM (exit 130) if an InterruptGuard is in place.

    The framework's dispatch loop can be left only once per process (the quit message stays
    posted), so a process runs at most one session. */
class LearnSession : private juce::Timer
{
public:
    /** The processor must be prepared for the reader's rate and channel count (with a largest
        block of at least kBlockSize) and not be learning. path is the input's name as the user
        typed it, for messages; progress enables the status line. */
    LearnSession (VX9AudioProcessor& processor, juce::AudioFormatReader& reader, const juce::String& path,
                  bool progress);
    ~LearnSession() override;

    /** Runs Learn to its end and waits for the drive EQ table. Returns what it took; throws
        Failure as described above. Call on the thread that created the message manager. */
    LearnOutcome run();

    /** Block size of the playback, samples. */
    static constexpr int kBlockSize = 512;

private:
    void timerCallback() override;
    /** One look at the processor; throws Failure to end the session. */
    void poll();
    void pollRun();
    void pollDriveEq();
    /** Leaves the dispatch loop. */
    void finish();

    enum class Phase
    {
        listening,
        driveEq,
        done
    };

    VX9AudioProcessor& processor;
    OfflineLearn learn;
    const juce::String path;
    const juce::int64 fileLength;
    LearnPlayback playback;
    StatusLine status;

    Phase phase = Phase::listening;
    std::exception_ptr failure;
    LearnOutcome outcome;
    bool loopNoted = false;
    /** Counted samples at the last look, and the analyzed samples when they last grew. */
    juce::int64 countedSeen = -1, analyzedWhenCountGrew = 0;
    double startMs = 0.0, runEndMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (LearnSession)
};
} // namespace vx9::cli
