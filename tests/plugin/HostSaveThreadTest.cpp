// A host saving and restoring the plug-in's state on a thread of its own (Ardour saves its session
// on its GUI thread, neither the audio thread nor the plug-in's message thread) while the audio
// thread plays host automation and the message thread runs the real timers: the processor's
// tick with a Learn and its drive EQ job, the parameter tree's flush, TARGET gestures and undo.
// Nothing the three threads share may be touched without its lock or an atomic; the
// ThreadSanitizer build (scripts/tsan.sh) checks that, the other builds that every save is whole.

#include "../common/LearnedFixture.h"
#include "../common/MessageLoop.h"
#include "../common/Signals.h"
#include "../common/StateBlobs.h"

#include "plugin/ParameterIds.h"
#include "state/StateKeys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace vx9test;

namespace
{
constexpr int kBlock = 256;
/** Saves the host thread makes at least; a restore comes after every kRestoreEvery-th. */
constexpr int kSaves = 300;
constexpr int kRestoreEvery = 20;
/** The host thread's pause between two saves, so that the 40 ms timer ticks among them. */
constexpr int kSavePauseMs = 2;
/** The audio thread applies one automation value every kMessageEvery blocks. */
constexpr int kMessageEvery = 4;
/** The message thread makes a TARGET gesture, an undo or a redo every kGestureEvery turns. */
constexpr int kGestureEvery = 20;
/** Turns of the message loop at most (each waits kIdleTurnMs when no message is due). */
constexpr int kMaxTurns = 20000;

/** The parameters the host automates, as the LV2 wrapper sets them from the host's messages. */
const juce::ParameterID* const kAutomated[] = { &IDs::threshold, &IDs::ratio,  &IDs::attack,
                                                &IDs::mix,       &IDs::source, &IDs::nuance };

} // namespace

TEST (HostThreads, SaveAndRestoreOnAHostThreadWhileAudioAndTimersRun)
{
    OfflineHost host (2, kLearnTestRate, kBlock);
    auto& p = host.processor;
    p.setStateInformation (learnedDrumState().getData(), (int) learnedDrumState().getSize());
    const auto learnIdOfState = [&p] {
        const VX9AudioProcessor::StateScope scope (p);
        return vx9::readIntProperty (p.parameters.state.getProperty (vx9::keys::learnId), 0);
    };
    const int loadedLearnId = learnIdOfState();

    std::atomic<bool> stop { false };

    // The audio thread: host automation first, as the LV2 wrapper applies the host's messages,
    // the bypass parameter from the host's enable port in every block, then the block.
    std::thread audio ([&] {
        const auto material = asBuffer (programMaterial (Material::drums, kLearnTestRate, 2.0));
        juce::AudioBuffer<float> block (2, kBlock);
        juce::MidiBuffer midi;
        juce::Random rng (11);
        int at = 0;
        for (int n = 0; ! stop.load(); ++n)
        {
            if (n % kMessageEvery == 0)
            {
                auto* parameter = p.parameters.getParameter (
                    kAutomated[(size_t) rng.nextInt ((int) std::size (kAutomated))]->getParamID());
                parameter->setValueNotifyingHost (rng.nextFloat());
            }
            p.getBypassParameter()->setValueNotifyingHost (0.0f);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, material, ch, at, kBlock);
            at = (at + kBlock) % (material.getNumSamples() - kBlock);
            p.processBlock (block, midi);
            if (n % 8 == 0)
                std::this_thread::yield();
        }
    });

    // The host's own thread: saves until told to stop, and now and then restores one of the
    // states it saved until it is asked to stop restoring (a restore during a Learn run would
    // discard the run), which it confirms.
    std::atomic<bool> restoresEnd { false }, restoresEnded { false };
    std::atomic<int> saves { 0 };
    std::atomic<int> wholeSaves { 0 };
    std::thread hostThread ([&] {
        std::vector<juce::MemoryBlock> kept;
        for (int i = 1; ! stop.load(); ++i)
        {
            if (restoresEnd.load())
                restoresEnded.store (true);
            juce::MemoryBlock blob;
            p.getStateInformation (blob);
            if (isWholeState (blob))
                ++wholeSaves;
            if (i % kRestoreEvery == 0 && ! restoresEnd.load())
            {
                kept.push_back (blob);
                const auto& back = kept[kept.size() / 2];
                p.setStateInformation (back.getData(), (int) back.getSize());
            }
            ++saves;
            std::this_thread::sleep_for (std::chrono::milliseconds (kSavePauseMs));
        }
    });

    // The message thread: the real timers (the processor's tick and the parameter tree's flush),
    // TARGET gestures with undo and redo, and a Learn whose settings and drive EQ table arrive
    // while the host saves.
    juce::Random rng (12);
    bool learnPressed = false;
    const auto learnDone = [&] { return learnPressed && ! p.learnRun.isRequested() && ! p.driveEqPending.load(); };
    for (int turn = 0; turn < kMaxTurns && ! (learnDone() && saves.load() >= kSaves); ++turn)
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (kIdleTurnMs);
        if (saves.load() >= kSaves / 2)
            restoresEnd.store (true);
        if (! learnPressed && restoresEnded.load())
        {
            p.learnRun.request();
            learnPressed = true;
        }
        if (turn % kGestureEvery == 0 && ! p.learnRun.isRequested())
        {
            switch (rng.nextInt (3))
            {
                case 0:
                    p.beginUserGesture();
                    p.setTarget (2.0f + 0.5f * (float) rng.nextInt (20));
                    p.endUserGesture();
                    break;
                case 1: p.undo(); break;
                default: p.redo(); break;
            }
        }
    }

    stop.store (true);
    hostThread.join();
    audio.join();

    EXPECT_GE (saves.load(), kSaves);
    EXPECT_EQ (wholeSaves.load(), saves.load());
    EXPECT_TRUE (learnDone());
    EXPECT_NE (learnIdOfState(), loadedLearnId); // the Learn was applied
}
