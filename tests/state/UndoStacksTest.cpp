/*
 * Exercises the bounded undo and redo stacks and the epoch check that clears history after a host
 * load. UndoStacks drops its oldest step past the limit and clears redo on each new step, while
 * UndoHistory watches a shared atomic counter.
 */
#include "state/UndoHistory.h"

#include <gtest/gtest.h>

namespace
{
vx9::UndoSnapshot snapshot (int marker)
{
    vx9::UndoSnapshot s;
    s.tree = juce::ValueTree ("PARAMETERS");
    s.tree.setProperty ("marker", marker, nullptr);
    return s;
}

int markerOf (const vx9::UndoSnapshot& s)
{
    return (int) s.tree.getProperty ("marker");
}
} // namespace

TEST (UndoStacks, LimitOrderAndRedo)
{
    vx9::UndoStacks stacks;
    // 101 pushes into a limit of 100 evict marker 0, so the front holds 1 and the step popped
    // below holds 100.
    for (int i = 0; i < 101; ++i)
        stacks.pushNew (snapshot (i));
    ASSERT_EQ (stacks.undo.size(), 100u);
    EXPECT_EQ (markerOf (stacks.undo.front()), 1); // the oldest step is gone

    vx9::UndoSnapshot out;
    ASSERT_TRUE (vx9::UndoStacks::pop (stacks.undo, out));
    EXPECT_EQ (markerOf (out), 100);
    vx9::UndoStacks::push (stacks.redo, out);
    EXPECT_EQ (stacks.redo.size(), 1u);

    stacks.pushNew (snapshot (200)); // a new step empties redo
    EXPECT_TRUE (stacks.redo.empty());

    vx9::UndoStacks empty;
    EXPECT_FALSE (vx9::UndoStacks::pop (empty.undo, out));
}

TEST (UndoHistory, HostLoadEmptiesItOnce)
{
    std::atomic<int> epoch { 5 };
    vx9::UndoHistory history (epoch);
    history.stacks.pushNew (snapshot (1));
    history.candidate = snapshot (2);
    EXPECT_FALSE (history.synchronise());
    EXPECT_EQ (history.stacks.undo.size(), 1u);

    // Moving the epoch from 5 to 6 makes the next synchronise clear undo and the candidate and
    // return true; the call after that sees no change and returns false.
    ++epoch;
    EXPECT_TRUE (history.synchronise());
    EXPECT_TRUE (history.stacks.undo.empty());
    EXPECT_FALSE (history.candidate.has_value());
    EXPECT_FALSE (history.synchronise());
}
