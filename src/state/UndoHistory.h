#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <deque>
#include <optional>

namespace vx9
{
/** One recorded state: a deep copy of the whole plug-in state tree, bypass set to 0. */
struct UndoSnapshot
{
    juce::ValueTree tree;
};

/** The undo and redo stacks, newest at the back, at most 100 entries each. */
struct UndoStacks
{
    static constexpr size_t kMaxEntries = 100;

    std::deque<UndoSnapshot> undo;
    std::deque<UndoSnapshot> redo;

    void clear()
    {
        undo.clear();
        redo.clear();
    }

    /** Records a new step: the redo stack is emptied. */
    void pushNew (UndoSnapshot snapshot)
    {
        redo.clear();
        push (undo, std::move (snapshot));
    }

    /** Appends at the back, dropping the oldest entries beyond 100. */
    static void push (std::deque<UndoSnapshot>& stack, UndoSnapshot snapshot)
    {
        stack.push_back (std::move (snapshot));
        while (stack.size() > kMaxEntries)
            stack.pop_front();
    }

    /** Moves the newest entry into `out`; false on an empty stack. */
    static bool pop (std::deque<UndoSnapshot>& stack, UndoSnapshot& out)
    {
        if (stack.empty())
            return false;
        out = std::move (stack.back());
        stack.pop_back();
        return true;
    }
};

/** The processor's undo history: the stacks, the state from before the open gesture (the
    candidate), and the host-load counter it last synchronised with. Message thread only. */
struct UndoHistory
{
    explicit UndoHistory (const std::atomic<int>& loadEpochCounter)
        : loadEpoch (&loadEpochCounter), seenEpoch (loadEpochCounter.load())
    {
    }

    const std::atomic<int>* loadEpoch;
    int seenEpoch;
    UndoStacks stacks;
    std::optional<UndoSnapshot> candidate;

    /** After a host load (the counter moved) the history is emptied. True when it was. */
    bool synchronise()
    {
        const int now = loadEpoch->load();
        if (now == seenEpoch)
            return false;
        stacks.clear();
        candidate.reset();
        seenEpoch = now;
        return true;
    }
};
} // namespace vx9
