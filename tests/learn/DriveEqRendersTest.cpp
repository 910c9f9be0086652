#include "common/SeparateRenders.h"
#include "common/Signals.h"
#include "learn/DriveEqRenders.h"
#include "learn/DriveEqWorker.h"
#include "learn/OfflineRender.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace vx9test;

namespace
{
constexpr double kRate = 48000.0;

/** A job over a few seconds of varied stereo programme, with the character under test. */
vx9::DriveEqJob programmeJob (int character, double seconds)
{
    vx9::DriveEqJob job;
    job.sampleRate = kRate;
    job.learnId = 1;
    job.settings.thresholdDb = -30.0f;
    job.settings.ratio = 5.0f;
    job.settings.attackMs = 5.0f;
    job.settings.character = character;
    const auto audio = variedProgramme (kRate, seconds);
    for (int ch = 0; ch < 2; ++ch)
        job.channelAudio.push_back (channelSamples (audio, ch));
    return job;
}

/** The table as separate renders measure it: the reference, then every type at every amount. */
vx9::DriveEqTable tableOfSeparateRenders (const vx9::DriveEqJob& job)
{
    SeparateRenders separate (job);
    vx9::DriveEqTable table;
    for (int type = 0; type < vx9::kDriveTypes; ++type)
        for (size_t index = 1; index < vx9::kDriveEqAmountPct.size(); ++index)
            table.makeupDb[(size_t) type][index] = separate.entry (type, index);
    table.valid = separate.reference().loudnessLkfs > vx9::kSilentLkfs;
    return table;
}

/** The renders of one drive type at every amount of the table, after a reference. */
std::vector<vx9::DriveEqRender> rendersOf (const vx9::CompressorSettings& base, std::initializer_list<int> types)
{
    std::vector<vx9::DriveEqRender> renders { { base, -1, 0 } };
    renders.front().settings.driveOn = false;
    for (int type : types)
    {
        for (size_t index = 1; index < vx9::kDriveEqAmountPct.size(); ++index)
        {
            vx9::DriveEqRender r { base, type, index };
            r.settings.driveOn = true;
            r.settings.driveType = type;
            r.settings.drive = vx9::kDriveEqAmountPct[index];
            renders.push_back (r);
        }
    }
    return renders;
}
} // namespace

TEST (DriveEqRenders, TheTableIsTheSeparateRendersTableForEveryCharacterAndThreadCount)
{
    // The renders of TRANSFORMER and TAPE share their magnetisation unless the FET character's
    // colour ties the drive's input to the amount; either way, and however many threads share
    // the blocks, the table is bit for bit the one of separate renders.
    for (int character : { vx9::kCharacterOpto, vx9::kCharacterFet, vx9::kCharacterVca })
    {
        SCOPED_TRACE (testing::Message() << "character " << character);
        const auto job = programmeJob (character, 2.0);
        const auto expected = tableOfSeparateRenders (job);
        ASSERT_TRUE (expected.valid);
        for (int threads : { 1, 2, 4 })
        {
            SCOPED_TRACE (testing::Message() << threads << " threads");
            const auto table = vx9::computeDriveEqTable (job, {}, threads);
            EXPECT_TRUE (table.valid);
            EXPECT_EQ (table.makeupDb, expected.makeupDb);
        }
    }
}

TEST (DriveEqRenders, GroupsTheTypesWhoseMagnetisationIsShared)
{
    struct Case
    {
        const char* name;
        int character;
        std::initializer_list<int> types;
        int groups;
    };
    const Case cases[] = {
        { "VCA: TRANSFORMER and TAPE",
          vx9::kCharacterVca,
          { vx9::kDriveTape, vx9::kDriveTransformer, vx9::kDriveFet, vx9::kDriveTube },
          2 },
        { "OPTO: TAPE", vx9::kCharacterOpto, { vx9::kDriveTape, vx9::kDriveTube }, 1 },
        { "FET character: none",
          vx9::kCharacterFet,
          { vx9::kDriveTape, vx9::kDriveTransformer, vx9::kDriveFet, vx9::kDriveTube },
          0 },
        { "types without hysteresis: none", vx9::kCharacterVca, { vx9::kDriveFet, vx9::kDriveTube }, 0 },
    };
    const std::vector<float> audio (4096, 0.1f);
    const float* input[] = { audio.data() };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vx9::CompressorSettings base;
        base.character = c.character;
        auto renders = rendersOf (base, c.types);
        const vx9::DriveEqRenders set (renders, input, 1, (int) audio.size(), kRate);
        EXPECT_EQ (set.sharingGroups(), c.groups);
    }
}

TEST (DriveEqRenders, AReplayThatDoesNotHoldStartsAgainAsAPlainRender)
{
    // One TAPE render compresses harder than its group's recorder: its replays see another field
    // and do not hold, so it (with any other replayer not finished) renders again on its own.
    // Every result is still the one of its own runThroughCore.
    const auto job = programmeJob (vx9::kCharacterVca, 1.5);
    const float* input[] = { job.channelAudio[0].data(), job.channelAudio[1].data() };
    const int n = (int) job.channelAudio[0].size();
    for (int threads : { 1, 3 })
    {
        SCOPED_TRACE (testing::Message() << threads << " threads");
        auto renders = rendersOf (job.settings, { vx9::kDriveTape });
        renders[3].settings.thresholdDb -= 6.0f;
        vx9::DriveEqRenders set (renders, input, 2, n, kRate);
        ASSERT_EQ (set.sharingGroups(), 1);
        ASSERT_TRUE (set.run ({}, threads, 8));
        EXPECT_GE (set.restartedReplays(), 1);

        juce::AudioBuffer<float> out;
        for (const auto& r : renders)
        {
            SCOPED_TRACE (testing::Message() << "type " << r.type << ", amount " << r.index);
            const auto expected = vx9::runThroughCore (input, 2, n, kRate, r.settings, out, {});
            EXPECT_EQ (r.result.loudnessLkfs, expected.loudnessLkfs);
            EXPECT_EQ (r.result.peak, expected.peak);
        }
    }
}

#if defined(__linux__)
TEST (DriveEqRenders, HelpersRunAtBackgroundPriorityAndTheCallerKeepsItsOwn)
{
    // The cancel callback is asked from every rendering thread: it notes each one's scheduling
    // class and niceness. The caller waits there until a helper has asked too, so that the
    // helpers get the processor even on a busy machine.
    struct Priority
    {
        int policy = -1;
        int niceness = 0;
    };
    const auto current = [] {
        Priority p;
        sched_param param {};
        pthread_getschedparam (pthread_self(), &p.policy, &param);
        p.niceness = getpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid));
        return p;
    };
    constexpr int kHelperWaitMs = 20000;
    const auto callerId = std::this_thread::get_id();
    const auto before = current();

    std::mutex lock;
    std::condition_variable helperAsked;
    std::map<std::thread::id, Priority> seen;
    const auto job = programmeJob (vx9::kCharacterVca, 2.0);
    const auto table = vx9::computeDriveEqTable (
        job,
        [&] {
        std::unique_lock<std::mutex> hold (lock);
        seen[std::this_thread::get_id()] = current();
        if (std::this_thread::get_id() != callerId)
            helperAsked.notify_all();
        else
            helperAsked.wait_for (hold, std::chrono::milliseconds (kHelperWaitMs), [&] { return seen.size() > 1; });
        return false;
        },
        3);
    EXPECT_TRUE (table.valid);

    ASSERT_GT (seen.size(), 1u) << "no helper thread asked";
    for (const auto& [id, p] : seen)
    {
        if (id == callerId)
        {
            EXPECT_EQ (p.policy, before.policy);
            EXPECT_EQ (p.niceness, before.niceness);
        }
        else
        {
            EXPECT_TRUE (p.policy == SCHED_IDLE || p.niceness == 19)
                << "policy " << p.policy << ", niceness " << p.niceness;
        }
    }
    const auto after = current();
    EXPECT_EQ (after.policy, before.policy);
    EXPECT_EQ (after.niceness, before.niceness);
}
#endif
