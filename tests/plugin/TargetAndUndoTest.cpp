// TARGET, baselines and undo/redo driven through the processor's public operations, as the
// editor (gestures, TARGET marker) and the host (automation, state loads) drive them.

#include "../common/LearnDriver.h"
#include "../common/LearnedFixture.h"
#include "../common/Program.h"
#include "../common/StateBlobs.h"

#include "learn/SourceProfile.h"
#include "plugin/ParameterIds.h"
#include "plugin/UserEditScope.h"
#include "state/StateKeys.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace
{
constexpr double kRate = vx9test::kLearnTestRate;

struct Host : vx9test::OfflineHost
{
    Host() : vx9test::OfflineHost (2, kRate, 256) {}

    void load (const juce::MemoryBlock& blob)
    {
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        processor.timerCallback();
    }

    /** A knob drag as the editor's slider reports it. */
    void drag (const juce::ParameterID& id, std::initializer_list<float> values)
    {
        processor.beginUserGesture();
        for (float v : values)
        {
            set (id, v);
            processor.commitUndoCandidate();
        }
        processor.endUserGesture();
    }
};

const juce::MemoryBlock& learnedState()
{
    return vx9test::learnedDrumState();
}

const float kDrumKickTarget = vx9::profileFor (vx9::kSourceDrum, 0).targetDb; // 4.5 dB
} // namespace

TEST (Target, UnavailableWithoutLearnedData)
{
    Host host;
    auto& p = host.processor;
    p.timerCallback();
    EXPECT_FALSE (p.targetView().available);
    EXPECT_FALSE (p.targetView().detached);
    EXPECT_EQ (p.targetView().viewDb, 0.0f);
    EXPECT_EQ (p.targetView().baseDb, 0.0f);
    EXPECT_EQ (p.targetView().maxDb, 20.0f);
    EXPECT_FALSE (p.setTarget (6.0f));
    EXPECT_EQ (p.autoCharacter.load(), vx9::kCharacterAuto);
    EXPECT_EQ (p.effectiveCharacter(), vx9::kCharacterVca);
}

TEST (Target, StoredValuesFollowTheGrid)
{
    Host host;
    host.load (learnedState());
    auto& p = host.processor;
    ASSERT_TRUE (p.targetView().available);
    EXPECT_FLOAT_EQ (p.targetView().baseDb, kDrumKickTarget);
    EXPECT_FLOAT_EQ (p.targetView().viewDb, kDrumKickTarget);
    const float maxTarget = p.targetView().maxDb;
    ASSERT_GT (maxTarget, 7.1f);
    ASSERT_LT (maxTarget, 25.0f);

    struct Case
    {
        const char* name;
        float requested;
        double stored;
    } cases[] { { "rounds to 0.1", 7.04f, 7.0 },
                { "half away from zero", 7.05f, 7.1 },
                { "beyond reach", 25.0f, std::round ((double) maxTarget * 100.0) / 100.0 },
                { "below 1", 0.2f, 1.0 },
                { "near the base", kDrumKickTarget + 0.004f, kDrumKickTarget } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (p.setTarget (c.requested));
        EXPECT_DOUBLE_EQ ((double) host.stateProperty (vx9::keys::targetDb), c.stored);
    }

    // At the base target the learned ratio and knee come back (the rule's scale is 1).
    ASSERT_TRUE (p.setTarget (kDrumKickTarget));
    EXPECT_FLOAT_EQ (host.param (IDs::ratio), (float) host.stateProperty (vx9::keys::baseRatio));
    EXPECT_FALSE (p.targetView().detached);

    // Refused while Learn is requested.
    p.learnRun.request();
    EXPECT_FALSE (p.setTarget (8.0f));
    p.learnRun.cancel();
}

TEST (Target, DetachedViewAndItsClearing)
{
    Host host;
    host.load (learnedState());
    auto& p = host.processor;
    const int applied = (int) host.stateProperty (vx9::keys::appliedCharacter);
    const int other = applied == vx9::kCharacterOpto ? vx9::kCharacterVca : vx9::kCharacterOpto;

    host.set (IDs::character, (float) other);
    p.refreshTargetView();
    EXPECT_TRUE (p.targetView().detached);

    ASSERT_TRUE (p.setTarget (6.0f));
    EXPECT_EQ ((int) host.stateProperty (vx9::keys::appliedCharacter), other);
    EXPECT_FALSE (p.targetView().detached);

    // The user turns ratio: detached again; TARGET overrides the user's ratio and its baseline.
    host.set (IDs::ratio, host.param (IDs::ratio) + 1.0f);
    p.refreshTargetView();
    EXPECT_TRUE (p.targetView().detached);
    ASSERT_TRUE (p.setTarget (6.0f));
    EXPECT_FALSE (p.targetView().detached);
    EXPECT_FLOAT_EQ (host.param (IDs::ratio), (float) host.stateProperty (vx9::keys::baseRatio));
}

TEST (Baselines, KeepUserEditsRules)
{
    Host host;
    host.load (learnedState());
    auto& p = host.processor;
    auto* ratio = p.parameters.getParameter (IDs::ratio.getParamID());
    const auto& range = ratio->getNormalisableRange();
    auto r = p.lastLearnResult;
    r = vx9::LearnResult {};
    r.valid = true;
    r.thresholdDb = -20.0f;
    r.ratio = 3.0f;
    r.autoRelease = false;

    // Learn-like write, then the user moves ratio and switches auto release on.
    {
        const juce::ScopedLock lock (p.stateLock);
        p.applyLearnResult (r, false, 3);
    }
    const float offset = 0.05f;
    host.set (IDs::ratio, range.convertFrom0to1 (range.convertTo0to1 (3.0f) + offset));
    host.set (IDs::autoRelease, 1.0f);

    // A keep-user-edits write (the source reconcile) keeps both edits; baselines move on.
    r.ratio = 5.0f;
    r.autoRelease = false;
    {
        const juce::ScopedLock lock (p.stateLock);
        p.applyLearnResult (r, true, 3);
    }
    EXPECT_NEAR (range.convertTo0to1 (host.param (IDs::ratio)) - range.convertTo0to1 (5.0f), offset, 0.001f);
    EXPECT_FLOAT_EQ ((float) host.stateProperty (vx9::keys::baseRatio), 5.0f);
    EXPECT_EQ (host.param (IDs::autoRelease), 1.0f);
    EXPECT_EQ ((float) host.stateProperty (vx9::keys::baseAutoRelease), 0.0f);

    // A new Learn write overwrites them.
    {
        const juce::ScopedLock lock (p.stateLock);
        p.applyLearnResult (r, false, 3);
    }
    EXPECT_FLOAT_EQ (host.param (IDs::ratio), 5.0f);
    EXPECT_EQ (host.param (IDs::autoRelease), 0.0f);
}

TEST (Undo, GesturesRecordOnlyRealChanges)
{
    Host host;
    auto& p = host.processor;

    // A drag that ends where it began leaves nothing to undo: its step equals the present state
    // and is dropped when undo reaches it.
    host.drag (IDs::ratio, { 5.0f, 6.0f, 4.0f });
    EXPECT_FALSE (p.undo());
    EXPECT_FLOAT_EQ (host.param (IDs::ratio), 4.0f);
    EXPECT_FALSE (p.canUndo());

    host.drag (IDs::ratio, { 5.0f, 6.0f, 8.0f }); // many value changes, one step
    ASSERT_TRUE (p.canUndo());
    ASSERT_EQ (p.undoHistory.stacks.undo.size(), 1u);

    {
        const UserEditScope scope (p); // a chip click that selects what is already selected
        host.set (IDs::character, (float) vx9::kCharacterAuto);
    }
    EXPECT_EQ (p.undoHistory.stacks.undo.size(), 1u);

    // Undo restores 4 and leaves bypass as toggled meanwhile; redo is then possible.
    host.set (IDs::bypass, 1.0f);
    ASSERT_TRUE (p.undo());
    EXPECT_FLOAT_EQ (host.param (IDs::ratio), 4.0f);
    EXPECT_EQ (host.param (IDs::bypass), 1.0f);
    ASSERT_TRUE (p.canRedo());

    // A new edit empties redo.
    host.drag (IDs::attack, { 20.0f });
    EXPECT_FALSE (p.canRedo());
}

TEST (Undo, HundredStepsAndRefusals)
{
    Host host;
    auto& p = host.processor;
    for (int i = 0; i < 101; ++i)
        host.drag (IDs::threshold, { -30.0f + 0.1f * (float) i });
    int undone = 0;
    while (p.undo())
        ++undone;
    EXPECT_EQ (undone, 100);

    ASSERT_TRUE (p.redo());
    p.beginUserGesture();
    EXPECT_FALSE (p.undo());
    EXPECT_FALSE (p.canUndo());
    p.endUserGesture();
    p.endUserGesture(); // unmatched: the depth stays at 0
    EXPECT_TRUE (p.canUndo());

    p.learnRun.request();
    EXPECT_FALSE (p.undo());
    p.learnRun.cancel();
    p.driveEqPending.store (true);
    EXPECT_FALSE (p.canUndo());
    EXPECT_FALSE (p.redo());
    p.driveEqPending.store (false);

    // A host state load empties the history at the next interaction.
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FALSE (p.canUndo());
    EXPECT_FALSE (p.canRedo());
}

TEST (Undo, StepEqualToTheCurrentStateIsSkipped)
{
    Host host;
    auto& p = host.processor;
    host.drag (IDs::ratio, { 8.0f });
    host.set (IDs::ratio, 4.0f); // automation puts the old value back
    EXPECT_FALSE (p.undo());
    EXPECT_TRUE (p.undoHistory.stacks.undo.empty());
}

TEST (Undo, TargetDragIsOneStepAndUndoRestoresTheTarget)
{
    Host host;
    host.load (learnedState());
    auto& p = host.processor;
    const double before = (double) host.stateProperty (vx9::keys::targetDb);
    const float ratioBefore = host.param (IDs::ratio);

    p.beginUserGesture();
    for (float t : { 5.0f, 6.0f, 7.0f, 8.0f })
        ASSERT_TRUE (p.setTarget (t));
    p.endUserGesture();
    ASSERT_EQ (p.undoHistory.stacks.undo.size(), 1u);

    ASSERT_TRUE (p.undo());
    EXPECT_DOUBLE_EQ ((double) host.stateProperty (vx9::keys::targetDb), before);
    EXPECT_FLOAT_EQ (host.param (IDs::ratio), ratioBefore);
    EXPECT_TRUE (p.targetView().available);
}

TEST (Undo, HostThreadAndMessageThreadTogether)
{
    // The host saves and loads states on its own thread while the message thread drags TARGET and
    // undoes and redoes: no deadlock, no crash, and the final state is one that was written.
    Host host;
    host.load (learnedState());
    auto& p = host.processor;

    std::vector<juce::MemoryBlock> hostStates;
    for (float ratio : { 2.0f, 3.0f, 5.0f })
    {
        Host other;
        other.load (learnedState());
        other.set (IDs::ratio, ratio);
        hostStates.emplace_back();
        other.processor.getStateInformation (hostStates.back());
    }

    std::atomic<bool> stop { false };
    std::atomic<int> hostOps { 0 };
    std::thread hostThread ([&] {
        juce::Random rng (3);
        while (! stop.load())
        {
            const auto& blob = hostStates[(size_t) rng.nextInt (3)];
            p.setStateInformation (blob.getData(), (int) blob.getSize());
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            ++hostOps;
        }
    });

    // Every ratio the state can hold: the loaded ones and those TARGET and undo/redo produced.
    juce::Random rng (4);
    std::set<float> ratiosSeen { 2.0f, 3.0f, 5.0f, host.param (IDs::ratio) };
    for (int i = 0; i < 1500; ++i)
    {
        switch (rng.nextInt (4))
        {
            case 0:
            {
                const float t = 2.0f + 0.1f * (float) rng.nextInt (60);
                p.beginUserGesture();
                p.setTarget (t);
                p.endUserGesture();
                break;
            }
            case 1: p.undo(); break;
            case 2: p.redo(); break;
            default: p.timerCallback(); break;
        }
        ratiosSeen.insert (host.param (IDs::ratio));
    }
    stop.store (true);
    hostThread.join();
    EXPECT_GT (hostOps.load(), 0);

    juce::MemoryBlock finalState;
    p.getStateInformation (finalState);
    Host check;
    check.processor.setStateInformation (finalState.getData(), (int) finalState.getSize());
    EXPECT_TRUE ((bool) check.stateProperty (vx9::keys::valid));
    EXPECT_EQ (ratiosSeen.count (check.param (IDs::ratio)), 1u);
    EXPECT_GT ((double) check.stateProperty (vx9::keys::targetDb), 0.9);
}

namespace
{
/** A host whose parameter callback takes a lock of its own, which another of its threads holds
    while it saves the project. The first parameter callback on the calling (message) thread
    starts such a save and then asks for the host's lock: if the plug-in still held its state
    lock, the save could not finish and the two would wait for each other. The wait is bounded
    here, so a would-be deadlock shows up as a timed-out wait instead of a hang. */
struct LockingHost : juce::AudioProcessorListener
{
    explicit LockingHost (VX9AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~LockingHost() override
    {
        processor.removeListener (this);
        if (saver.joinable())
            saver.join();
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        if (! armed || std::this_thread::get_id() != messageThread)
            return;
        armed = false;
        std::promise<void> holding;
        saver = std::thread ([this, &holding] {
            const std::lock_guard<std::mutex> lock (hostLock);
            holding.set_value();
            processor.getStateInformation (savedMeanwhile);
        });
        holding.get_future().wait();
        std::this_thread::sleep_for (std::chrono::milliseconds (20)); // the save is under way
        // Tries for two seconds (a plain mutex polled, which every sanitizer follows).
        for (int tries = 0; ! hostLock.try_lock(); ++tries)
        {
            if (tries == 2000)
            {
                deadlocked = true;
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        hostLock.unlock();
    }

    /** Arms the host, runs an operation, and waits for the save it started. */
    void during (const std::function<void()>& operation)
    {
        armed = true;
        messageThread = std::this_thread::get_id();
        operation();
        if (saver.joinable())
            saver.join();
    }

    VX9AudioProcessor& processor;
    std::mutex hostLock;
    std::thread saver;
    std::thread::id messageThread;
    bool armed = false;
    bool deadlocked = false;
    juce::MemoryBlock savedMeanwhile;
};
} // namespace

TEST (HostThreads, ParameterCallbacksComeOnlyAfterTheStateLockIsFree)
{
    // Every writer that changes parameters together with the state: the host hears of it only
    // once the state lock is free, and a save made meanwhile holds the finished change.
    struct Case
    {
        const char* name;
        std::function<void (Host&)> setUp;
        std::function<void (Host&)> operation;
    };
    const Case cases[] = {
        { "TARGET", [] (Host&) {}, [] (Host& h) { EXPECT_TRUE (h.processor.setTarget (kDrumKickTarget + 2.0f)); } },
        { "a baseline write", [] (Host&) {}, [] (Host& h) { h.processor.writeWithBaseline (IDs::ratio, 7.0f, false); } },
        { "the source reconcile", [] (Host& h) { h.set (IDs::source, (float) vx9::kSourceVocal); },
          [] (Host& h) { h.processor.timerCallback(); } },
        { "undo of a TARGET move",
          [] (Host& h) {
              h.processor.beginUserGesture();
              ASSERT_TRUE (h.processor.setTarget (kDrumKickTarget + 3.0f));
              h.processor.endUserGesture();
          },
          [] (Host& h) { EXPECT_TRUE (h.processor.undo()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Host host;
        host.load (learnedState());
        c.setUp (host);
        LockingHost daw (host.processor);
        daw.during ([&] { c.operation (host); });
        EXPECT_FALSE (daw.deadlocked);

        // The save made while the host was being told holds the whole change.
        ASSERT_GT (daw.savedMeanwhile.getSize(), 0u);
        juce::MemoryBlock now;
        host.processor.getStateInformation (now);
        EXPECT_TRUE (vx9test::treeOfBlob (daw.savedMeanwhile).isEquivalentTo (vx9test::treeOfBlob (now)));
    }
}
