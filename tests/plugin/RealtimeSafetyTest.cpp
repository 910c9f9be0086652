/*
 * Checks that processBlock neither allocates nor blocks. RealtimeGuard counts the allocations and
 * blocking calls made while it is alive. The first test shows the guard notices both kinds of
 * call. The second runs 20 guarded blocks for each of many settings, with automation and a
 * drive-type cross-fade. The third holds the processor's locks on another thread while blocks run.
 */
#include "common/OfflineHost.h"
#include "common/RealtimeGuard.h"
#include "common/Signals.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vx9test;

namespace
{
/** Keeps the optimiser from dropping an allocation whose result is otherwise unused. */
void benchmarkEscape (void* p)
{
    // An empty asm statement takes the pointer as input and clobbers memory, so the compiler must
    // assume the pointer is read and keeps the allocation.
    asm volatile("" : : "g"(p) : "memory");
}
} // namespace

// The vector's allocation and the mutex lock both happen while the guard is alive, so each counter
// must be at least 1.
TEST (RealtimeSafety, GuardSeesAllocationsAndLocks)
{
    // The guard itself must work, or the tests below would pass for nothing.
    std::mutex m;
    RealtimeGuard guard;
    std::vector<float> escaped (1000, 1.0f);
    {
        const std::lock_guard<std::mutex> lock (m);
        escaped[10] = 2.0f;
    }
    benchmarkEscape (escaped.data());
    EXPECT_GE (guard.allocations(), 1u);
    EXPECT_GE (guard.blockingCalls(), 1u);
}

// Cases cover each character, each drive type, bypass, Learn, a running capture, and 20000-sample
// blocks when 512 were prepared. Before the blocks, each case publishes a profile, puts a NaN in
// the first sample and calls reset, so the first guarded block also takes the new profile and
// fills the history gap.
TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorBlocks)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const juce::ParameterID*, float>> params;
        bool learn;
        int blockSize;
        /** A Learn capture starts with the first guarded block and runs through all of them. */
        bool capturing = false;
    };
    const Case cases[] = {
        { "VCA defaults", {}, false, 512 },
        { "OPTO, auto release, auto makeup",
          { { &IDs::character, vx9::kCharacterOpto }, { &IDs::autoRelease, 1.0f }, { &IDs::autoMakeup, 1.0f } },
          false,
          512 },
        { "FET with drive set",
          { { &IDs::character, vx9::kCharacterFet }, { &IDs::driveOn, 1.0f }, { &IDs::drive, 60.0f } },
          false,
          64 },
        { "TUBE drive",
          { { &IDs::driveOn, 1.0f }, { &IDs::drive, 50.0f }, { &IDs::driveType, vx9::kDriveTube } },
          false,
          512 },
        { "TRANSFORMER drive",
          { { &IDs::driveOn, 1.0f }, { &IDs::drive, 50.0f }, { &IDs::driveType, vx9::kDriveTransformer } },
          false,
          512 },
        { "TAPE drive",
          { { &IDs::driveOn, 1.0f }, { &IDs::drive, 100.0f }, { &IDs::driveType, vx9::kDriveTape } },
          false,
          512 },
        { "FET drive",
          { { &IDs::driveOn, 1.0f }, { &IDs::drive, 50.0f }, { &IDs::driveType, vx9::kDriveFet } },
          false,
          512 },
        { "bypassed", { { &IDs::bypass, 1.0f } }, false, 512 },
        { "learning", {}, true, 512 },
        { "capturing for Learn", {}, true, 512, true },
        { "capturing for Learn past a full FIFO", {}, true, 20000, true },
        { "oversized block", { { &IDs::mix, 50.0f } }, false, 20000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OfflineHost host (2, 48000.0, 512);
        for (const auto& [id, value] : c.params)
            host.set (*id, value);
        if (c.learn)
            host.processor.learnRun.request();
        {
            // A learned profile waiting for the audio thread.
            vx9::LoudnessProfile profile;
            profile.valid = true;
            profile.makeupHist.valid = true;
            profile.makeupHist.weight[60] = 1.0f;
            host.processor.publishProfile (profile);
        }
        auto buffer = noise (2, c.blockSize, 0.9f);
        buffer.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());
        juce::MidiBuffer midi;
        host.processor.reset(); // the next block also fills the history gap
        if (c.capturing)
            host.processor.startLearnRun(); // the audio thread's next block opens the capture

        // Only processBlock runs inside a guard, so allocations made by the host.set calls between
        // blocks are not counted.
        std::size_t allocations = 0, blockingCalls = 0;
        for (int i = 0; i < 20; ++i)
        {
            host.set (IDs::threshold, -40.0f + (float) i); // automation between blocks
            if (i == 10)
                host.set (
                    IDs::driveType,
                    (float) ((juce::roundToInt (host.processor.parameters.getRawParameterValue ("driveType")->load())
                              + 1)
                             % vx9::kDriveTypes)); // a cross-fade while driven
            const RealtimeGuard guard;
            host.processor.processBlock (buffer, midi);
            allocations += guard.allocations();
            blockingCalls += guard.blockingCalls();
        }
        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (blockingCalls, 0u);
        // The capture holds every sample fed, up to capacity - 1. For example, 20 blocks of 512
        // give 10240 samples, while 20 blocks of 20000 give 400000, so the smaller of the two
        // counts is expected.
        if (c.capturing)
        {
            EXPECT_EQ (host.processor.learnRun.captureState(), vx9::LearnCaptureState::capturing);
            EXPECT_EQ (host.processor.learnRun.captureWaiting(),
                       std::min (20 * c.blockSize, host.processor.learnRun.captureCapacity() - 1));
        }
    }
}

// Another thread holds stateLock and the profile lock for the whole loop; the main thread waits
// until both are taken. If processBlock waited on either lock, the loop would never end and the
// test would hang.
TEST (RealtimeSafety, ProcessBlockNeverWaitsForTheMessageThreadsLocks)
{
    OfflineHost host;
    auto buffer = noise (2, 512, 0.5f);
    juce::MidiBuffer midi;
    std::atomic<bool> locked { false }, release { false };
    std::thread holder ([&] {
        const juce::ScopedLock state (host.processor.stateLock);
        const auto profile = host.processor.profile().holdLock();
        locked = true;
        while (! release)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    while (! locked)
        std::this_thread::yield();

    // Both locks are held elsewhere; every block still completes.
    for (int i = 0; i < 100; ++i)
        host.processor.processBlock (buffer, midi);
    release = true;
    holder.join();
    EXPECT_TRUE (allFinite (buffer));
}
