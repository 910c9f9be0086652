#pragma once

#include "dsp/CompressorSettings.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <vector>

namespace vx9
{
/** The audio and settings of one drive EQ measurement, moved into the worker. */
struct DriveEqJob
{
    /** Rate of the captured audio in Hz. */
    double sampleRate = 44100.0;
    /** The Learn run the job belongs to. */
    int learnId = 0;
    /** The compressor settings of the freshly learned parameters and profile. */
    CompressorSettings settings {};
    /** The analyzer's captured mono input; used when channelAudio is empty. */
    std::vector<float> monoAudio;
    /** The captured channels 0 and 1, or empty. */
    std::vector<std::vector<float>> channelAudio;
};

/** Threads that render a drive EQ table: one per core (std::thread::hardware_concurrency, at
    least one). The helpers run at background priority, below the host's audio and interface
    threads, so none of the cores needs to be left to those. Any thread. */
int driveEqThreadCount() noexcept;

/** One entry of the drive EQ table in dB, from the reference render (drive off: loudness
    referenceLkfs, linear sample peak referencePeak) and a driven render (drivenLkfs, drivenPeak).

    0 when the driven render is silent (drivenLkfs <= -99). Otherwise the gain that restores the
    reference loudness, referenceLkfs - drivenLkfs, but never more than lets the driven peak rise
    1 dB above the reference peak: when both peaks are above 0 the entry is at most
    Pref - Pdriven + 1, with each peak in dB floored at -120 dB. Pure; any thread. */
float driveEqEntryDb (float referenceLkfs, float referencePeak, float drivenLkfs, float drivenPeak) noexcept;

/** Measures the drive EQ table of a job: a reference render through the core with the drive off,
    then one render per drive type (TUBE to FET) and amount (10, 25, 50, 100 %), every one with the
    job's settings at 100 % wet, 0 dB output, automatic makeup on and no drive compensation. The
    table is valid only when the reference is not silent (above -99 LKFS) and all sixteen renders
    completed; an invalid table is all zero. cancel (may be empty) is asked by every render and
    must be safe to call from any of the threads.

    The renders run block by block on `threads` threads, the caller's and threads - 1 more at
    background priority (fewer when no more can be started), all joined before this returns;
    the renders of a drive type with hysteresis share its magnetisation where it does not depend
    on the amount (see DriveEqRenders). The table does not depend on the number of threads, and
    is the one separate runThroughCore renders measure, bit for bit. Offline use; any thread. */
DriveEqTable computeDriveEqTable (const DriveEqJob& job, const std::function<bool()>& cancel,
                                  int threads = driveEqThreadCount());

/** The background thread "VX9 drive eq table" that measures the drive EQ table of a Learn run.

    The message thread starts a job (startJob), stops it (stop) and collects the result
    (takeResult, or result and resultReady under resultLock). The worker thread touches only its
    job, its own renders and, under resultLock, the result. */
class DriveEqWorker : public juce::Thread
{
public:
    /** Longest wait of stop() for the thread to end, in ms. */
    static constexpr int kStopTimeoutMs = 30000;

    DriveEqWorker();
    /** Asks a running job to stop and waits for the thread to end however long it takes (the
        renders look for the request between blocks): the thread uses the job and the result,
        which go with this object. */
    ~DriveEqWorker() override;

    /** The thread body: computes the table of the current job and, unless the thread was asked
        to exit meanwhile, stores it in result and sets resultReady. */
    void run() override;

    /** Asks the thread to exit and waits for it (at most kStopTimeoutMs); then releases the job
        (its settings back to the defaults) and clears result and resultReady under resultLock.
        Blocks the caller until the thread has ended. Message thread. */
    void stop();

    /** Stops any running job, clears the result, takes over the job and starts the thread at
        background priority; true when it started. False, with the job dropped, when the
        previous thread overran the stop wait and still runs (a starved background thread): no
        result will come for it. The caller keeps its own bookkeeping (the processor's
        driveEqPending and pendingLearnId). Message thread. */
    bool startJob (DriveEqJob newJob);

    /** When a result is ready: copies it to table, clears result and resultReady and returns
        true; otherwise returns false and leaves table alone. Takes resultLock. Any thread. */
    bool takeResult (DriveEqTable& table);
    /** The same, also giving the learn identifier of the job that measured the table. */
    bool takeResult (DriveEqTable& table, int& learnId);

    /** The wait of stop() in ms; kStopTimeoutMs unless a test shortens it. Message thread. */
    int stopTimeoutMs = kStopTimeoutMs;
    /** Render threads of the jobs started from now on; 0 for driveEqThreadCount(), another
        number where a benchmark compares them. Message thread, while no job runs. */
    int threads = 0;

    /** The current job; read only while the thread is not running. Message thread. */
    const DriveEqJob& currentJob() const noexcept { return job; }

    /** Guards result and resultReady. Never taken while the processor's stateLock is held. */
    std::mutex resultLock;
    /** The last table measured; guarded by resultLock. */
    DriveEqTable result {};
    /** The learn identifier of the job that measured result; guarded by resultLock. */
    int resultLearnId = 0;
    /** result holds a table that has not been collected; guarded by resultLock. */
    bool resultReady = false;

private:
    DriveEqJob job;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DriveEqWorker)
};
} // namespace vx9
