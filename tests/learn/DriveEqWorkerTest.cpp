#include "common/Sanitizers.h"
#include "common/SeparateRenders.h"
#include "common/Signals.h"
#include "learn/DriveEqWorker.h"
#include "learn/OfflineRender.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>

#if defined(VX9_TEST_ASAN) || defined(VX9_TEST_TSAN)
// The sanitizers' allocator count (declared here: not every compiler ships its header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace vx9test;

namespace
{
constexpr double kRate = 48000.0;
/** How long a test waits for a job that should finish. */
constexpr int kJobTimeoutMs = 120000;
/** "Well under a second" for stop() while a render runs. */
constexpr double kPromptStopMs = 500.0;

/** A job over stereo noise of the given length, with settings the worker must override. */
vx9::DriveEqJob noiseJob (double seconds, int learnId, juce::int64 seed = 2024)
{
    vx9::DriveEqJob job;
    job.sampleRate = kRate;
    job.learnId = learnId;
    job.settings.thresholdDb = -24.0f;
    job.settings.ratio = 4.0f;
    // Measuring uses the plain wet path: these four must not reach the renders.
    job.settings.mix = 0.4f;
    job.settings.outputDb = -9.0f;
    job.settings.autoMakeup = false;
    job.settings.driveEq.valid = true;
    job.settings.driveEq.makeupDb[1][3] = 12.0f;
    job.settings.driveOn = true;
    job.settings.drive = 80.0f;

    const auto audio = noise (2, (int) (seconds * kRate), 0.5f, seed);
    for (int ch = 0; ch < 2; ++ch)
        job.channelAudio.push_back (channelSamples (audio, ch));
    return job;
}

double millisecondsOf (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

/** Waits for the worker's thread to end and takes its result. */
bool finishAndTake (vx9::DriveEqWorker& worker, vx9::DriveEqTable& table)
{
    EXPECT_TRUE (worker.waitForThreadToExit (kJobTimeoutMs));
    return worker.takeResult (table);
}

/** Starts a long job and returns once its thread is rendering. */
void startLongJob (vx9::DriveEqWorker& worker)
{
    worker.startJob (noiseJob (40.0, 9));
    juce::Thread::sleep (100);
    ASSERT_TRUE (worker.isThreadRunning());
}
} // namespace

TEST (DriveEqEntry, RestoresLoudnessWithinOneDecibelOfPeakRise)
{
    struct Case
    {
        const char* name;
        float refLkfs, refPeakDb, lkfs, peakDb; ///< peaks in dBFS, -inf for a zero peak
        float entryDb;
    };
    constexpr float kZero = -INFINITY;
    const Case cases[] = {
        { "3 dB quieter, peak 5 dB hotter: the peak limit wins", -20.0f, -6.0f, -23.0f, -1.0f, -4.0f },
        { "3 dB quieter, same peak: at most 1 dB above the reference peak", -20.0f, -6.0f, -23.0f, -6.0f, 1.0f },
        { "3 dB quieter, peak 4 dB lower: loudness restored", -20.0f, -6.0f, -23.0f, -10.0f, 3.0f },
        { "2 dB louder, peak 1 dB lower", -20.0f, -6.0f, -18.0f, -7.0f, -2.0f },
        { "silent driven render", -20.0f, -6.0f, -99.0f, -40.0f, 0.0f },
        { "reference without a peak: no limit", -20.0f, kZero, -26.0f, -1.0f, 6.0f },
        { "driven render without a peak: no limit", -20.0f, -6.0f, -26.0f, kZero, 6.0f },
        { "driven peak below -120 dB counts as -120", -20.0f, -110.0f, -26.0f, -150.0f, 6.0f },
        { "reference peak below -120 dB counts as -120", -50.0f, -130.0f, -56.0f, -118.0f, -1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const float refPeak = std::isinf (c.refPeakDb) ? 0.0f : dbToLinear (c.refPeakDb);
        const float peak = std::isinf (c.peakDb) ? 0.0f : dbToLinear (c.peakDb);
        EXPECT_NEAR (vx9::driveEqEntryDb (c.refLkfs, refPeak, c.lkfs, peak), c.entryDb, 1e-4f);
    }
}

TEST (DriveEqWorker, IsTheNamedThreadAndStartsIdle)
{
    vx9::DriveEqWorker worker;
    EXPECT_EQ (worker.getThreadName(), "VX9 drive eq table");
    EXPECT_FALSE (worker.isThreadRunning());
    vx9::DriveEqTable table;
    EXPECT_FALSE (worker.takeResult (table));
    // Stopping an idle worker returns at once.
    EXPECT_LT (millisecondsOf ([&] { worker.stop(); }), kPromptStopMs);
}

namespace
{
/** Bytes allocated and not yet freed, as the allocator in use counts them. */
std::size_t heapInUse()
{
#if defined(VX9_TEST_ASAN) || defined(VX9_TEST_TSAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

/** The sanitizers fold a finished thread's frees into their count only after the thread has
    been torn down, a moment after it reports that it has ended; this gives the count that moment. */
constexpr int kHeapCountSettleMs = 2000;

/** The bytes in use once they have fallen below limit, or after the settling time if they never do. */
std::size_t heapInUseOnceBelow (std::size_t limit)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) kHeapCountSettleMs;
    auto inUse = heapInUse();
    while (inUse >= limit && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::Thread::sleep (10);
        inUse = heapInUse();
    }
    return inUse;
}
} // namespace

TEST (DriveEqWorker, LetsTheCapturedAudioGoWhenTheJobEnds)
{
    // 40 s of stereo capture, silent so that the job ends after its reference render: once the
    // thread has ended, the worker holds none of it until the next Learn.
    constexpr double kSeconds = 40.0;
    const auto captureBytes = (std::size_t) (2 * kSeconds * kRate * sizeof (float));
    vx9::DriveEqWorker worker;
    const auto before = heapInUse();
    {
        vx9::DriveEqJob job;
        job.sampleRate = kRate;
        job.channelAudio.assign (2, std::vector<float> ((std::size_t) (kSeconds * kRate), 0.0f));
        worker.startJob (std::move (job));
    }
    EXPECT_GE (heapInUse(), before + captureBytes) << "the worker holds the capture while it works";
    vx9::DriveEqTable table;
    ASSERT_TRUE (finishAndTake (worker, table));
    const auto limit = before + captureBytes / 10;
    EXPECT_LT (heapInUseOnceBelow (limit), limit);
}

TEST (DriveEqWorker, SilentCaptureGivesNoTable)
{
    struct Case
    {
        const char* name;
        vx9::DriveEqJob job;
    };
    vx9::DriveEqJob stereo, mono, empty;
    stereo.sampleRate = mono.sampleRate = kRate;
    stereo.channelAudio.assign (2, std::vector<float> ((size_t) (2 * kRate), 0.0f));
    mono.monoAudio.assign ((size_t) (2 * kRate), 0.0f);
    const Case cases[] = { { "stereo silence", stereo }, { "mono silence", mono }, { "no audio", empty } };

    vx9::DriveEqWorker worker;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        worker.startJob (c.job);
        vx9::DriveEqTable table;
        table.valid = true;
        table.makeupDb[0][1] = 5.0f;
        ASSERT_TRUE (finishAndTake (worker, table));
        EXPECT_FALSE (table.valid);
        for (const auto& type : table.makeupDb)
            for (float entry : type)
                EXPECT_EQ (entry, 0.0f);
    }
}

TEST (DriveEqWorker, RealJobPublishesAValidTableInTypeAndAmountOrder)
{
    vx9::DriveEqWorker worker;
    const auto job = noiseJob (2.0, 4);
    worker.startJob (job);
    vx9::DriveEqTable table;
    ASSERT_TRUE (finishAndTake (worker, table));
    ASSERT_TRUE (table.valid);
    EXPECT_EQ (worker.currentJob().learnId, 4);

    float largest = 0.0f;
    for (size_t t = 0; t < table.makeupDb.size(); ++t)
    {
        SCOPED_TRACE ("drive type " + std::to_string (t));
        EXPECT_EQ (table.makeupDb[t][0], 0.0f);
        for (float entry : table.makeupDb[t])
        {
            EXPECT_TRUE (std::isfinite (entry));
            largest = std::max (largest, std::abs (entry));
        }
    }
    // Full drive changes the level audibly somewhere.
    EXPECT_GT (largest, 0.1f);

    // Two entries remeasured by hand, each render on its own.
    SeparateRenders separate (job);
    struct Probe
    {
        int type;
        size_t amountIndex;
    };
    for (const auto probe : { Probe { vx9::kDriveTransformer, 3 }, Probe { vx9::kDriveFet, 4 } })
    {
        SCOPED_TRACE ("type " + std::to_string (probe.type) + ", amount " + std::to_string (probe.amountIndex));
        EXPECT_EQ (table.makeupDb[(size_t) probe.type][probe.amountIndex],
                   separate.entry (probe.type, probe.amountIndex));
    }

    // Collected once only.
    EXPECT_FALSE (worker.takeResult (table));
}

TEST (DriveEqWorker, AnyNumberOfThreadsGivesTheSequentialTable)
{
    // The renders are shared out among the threads in whatever order they finish; the table is
    // the one a single thread measures, bit for bit.
    const auto job = noiseJob (0.5, 3);
    const auto sequential = vx9::computeDriveEqTable (job, {}, 1);
    ASSERT_TRUE (sequential.valid);
    for (int threads : { 2, 3 })
    {
        SCOPED_TRACE (threads);
        const auto shared = vx9::computeDriveEqTable (job, {}, threads);
        ASSERT_TRUE (shared.valid);
        EXPECT_EQ (shared.makeupDb, sequential.makeupDb);
    }
}

TEST (DriveEqWorker, ACancelSeenByAnyThreadStopsThemAll)
{
    // The cancel callback answers true from its n-th call on, whichever thread asks; the table
    // is then invalid and all zero, however many threads were rendering.
    const auto job = noiseJob (8.0, 5);
    for (int callsBeforeCancel : { 1, 3, 12 })
    {
        for (int threads : { 1, 2, 4 })
        {
            SCOPED_TRACE (testing::Message() << callsBeforeCancel << " calls, " << threads << " threads");
            std::atomic<int> calls { 0 };
            const auto table = vx9::computeDriveEqTable (
                job, [&] { return ++calls >= callsBeforeCancel; }, threads);
            EXPECT_FALSE (table.valid);
            for (const auto& type : table.makeupDb)
                for (float entry : type)
                    EXPECT_EQ (entry, 0.0f);
        }
    }
}

TEST (DriveEqWorker, MonoCaptureIsMeasuredWhenThereAreNoChannels)
{
    auto job = noiseJob (0.5, 6);
    job.monoAudio = job.channelAudio[0];
    job.channelAudio.clear();
    vx9::DriveEqWorker worker;
    worker.startJob (std::move (job));
    vx9::DriveEqTable table;
    ASSERT_TRUE (finishAndTake (worker, table));
    EXPECT_TRUE (table.valid);
}

TEST (DriveEqWorker, StopIsPromptWhileRenderingAndPublishesNothing)
{
    vx9::DriveEqWorker worker;
    startLongJob (worker);

    EXPECT_LT (millisecondsOf ([&] { worker.stop(); }), kPromptStopMs);
    EXPECT_FALSE (worker.isThreadRunning());
    // The job is released and its settings are back to the defaults.
    EXPECT_TRUE (worker.currentJob().channelAudio.empty());
    EXPECT_TRUE (worker.currentJob().monoAudio.empty());
    EXPECT_EQ (worker.currentJob().settings.thresholdDb, vx9::CompressorSettings {}.thresholdDb);
    EXPECT_FALSE (worker.currentJob().settings.driveOn);

    juce::Thread::sleep (50);
    vx9::DriveEqTable table;
    EXPECT_FALSE (worker.takeResult (table));
    const std::lock_guard<std::mutex> lock (worker.resultLock);
    EXPECT_FALSE (worker.resultReady);
    EXPECT_FALSE (worker.result.valid);
}

TEST (DriveEqWorker, StopClearsAnUncollectedResult)
{
    vx9::DriveEqWorker worker;
    worker.startJob (noiseJob (0.5, 2));
    ASSERT_TRUE (worker.waitForThreadToExit (kJobTimeoutMs));
    {
        const std::lock_guard<std::mutex> lock (worker.resultLock);
        ASSERT_TRUE (worker.resultReady);
    }
    worker.stop();
    vx9::DriveEqTable table;
    EXPECT_FALSE (worker.takeResult (table));
}

TEST (DriveEqWorker, NewJobReplacesARunningOne)
{
    vx9::DriveEqWorker worker;
    startLongJob (worker);
    auto next = noiseJob (0.5, 10);
    EXPECT_LT (millisecondsOf ([&] { worker.startJob (std::move (next)); }), kPromptStopMs);
    vx9::DriveEqTable table;
    ASSERT_TRUE (finishAndTake (worker, table));
    EXPECT_TRUE (table.valid);
    EXPECT_EQ (worker.currentJob().learnId, 10);
}

TEST (DriveEqWorker, ProcessorOwnsAnIdleWorkerAndStopsItOnDestruction)
{
    auto processor = std::make_unique<VX9AudioProcessor>();
    EXPECT_FALSE (processor->driveEqWorker.isThreadRunning());
    EXPECT_FALSE (processor->driveEqPending.load());
    EXPECT_EQ (processor->pendingLearnId.load(), 0);

    // Destroyed while its worker renders: the destructor stops the job promptly.
    startLongJob (processor->driveEqWorker);
    EXPECT_LT (millisecondsOf ([&] { processor.reset(); }), kPromptStopMs);

    // And constructed and destroyed without ever starting it.
    EXPECT_NO_THROW (VX9AudioProcessor {});
}

TEST (DriveEqWorker, AThreadOverrunningItsStopWaitIsNeverAbandoned)
{
    // A starved background thread can overrun stop()'s wait (here shortened to nothing). The
    // next job is then refused, so that its owner does not wait for a table that will never
    // come, and destruction still waits for the thread, which uses the job it holds.
    // On a busy machine the signalled thread may still end within the zero wait, so it takes a
    // few attempts; a start refused because the previous attempt's thread is still ending is
    // the same case. Whether the thread still runs right after a refusal is a race, not checked.
    constexpr int kAttempts = 20;
    auto worker = std::make_unique<vx9::DriveEqWorker>();
    worker->stopTimeoutMs = 0;
    bool refused = false;
    for (int attempt = 0; attempt < kAttempts && ! refused; ++attempt)
    {
        refused = ! worker->startJob (noiseJob (40.0, 9));
        if (! refused)
        {
            juce::Thread::sleep (100);
            refused = ! worker->startJob (noiseJob (0.5, 11));
        }
    }
    ASSERT_TRUE (refused);
    // The thread still holds its job: destruction must wait for it (the sanitizer build sees a
    // job freed under a running thread).
    worker.reset();
}
