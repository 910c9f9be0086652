#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's Linux message loop step (juce_linux_Messaging.cpp); tests drive the loop themselves
// (this build has no modal loops, so no runDispatchLoopUntil).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vx9test
{
/** A pause in ms when a turn of the loop finds no message waiting (timers may still be due). */
inline constexpr int kIdleTurnMs = 5;

/** Runs the message loop, one message a turn, until done() holds or maxTurns turns have passed
    (a turn without a message waits kIdleTurnMs). Returns done(). Message thread. */
template <typename Done>
bool runLoopUntil (Done done, int maxTurns = 200)
{
    for (int turn = 0; turn < maxTurns && ! done(); ++turn)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (kIdleTurnMs);
    return done();
}

/** Delivers the messages already waiting (at most maxMessages), as the loop does before the
    next event: a text editor's change notice, a posted call. Message thread. */
inline void deliverPendingMessages (int maxMessages = 1000)
{
    for (int i = 0; i < maxMessages && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace vx9test
