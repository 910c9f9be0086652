// The plug-in's own undo history: one step per user gesture that changed something and one per
// completed Learn; host automation and host loads are never recorded. Message thread.

#include "plugin/PluginProcessor.h"

#include "plugin/ParameterIds.h"
#include "state/StateKeys.h"

vx9::UndoSnapshot VX9AudioProcessor::makeSnapshot()
{
    vx9::UndoSnapshot snapshot;
    snapshot.tree = copyStateForSave();
    // Bypass is never part of a step.
    vx9::setParamValueInTree (snapshot.tree, IDs::bypass.getParamID(), 0.0f);
    return snapshot;
}

void VX9AudioProcessor::beginUserGesture()
{
    if (gestureDepth++ > 0)
        return; // nested: the outer gesture's candidate stands
    undoHistory.synchronise();
    if (! undoHistory.candidate.has_value())
        undoHistory.candidate = makeSnapshot();
}

void VX9AudioProcessor::commitUndoCandidate()
{
    if (undoHistory.synchronise() || ! undoHistory.candidate.has_value())
        return;

    // Only parameter values and the target count as a change.
    bool changed = false;
    const auto& before = undoHistory.candidate->tree;
    for (int i = 0; i < before.getNumChildren() && ! changed; ++i)
    {
        const auto child = before.getChild (i);
        if (! child.hasType (vx9::keys::paramType))
            continue;
        const auto id = child.getProperty ("id").toString();
        auto* parameter = parameters.getParameter (id);
        if (id == IDs::bypass.getParamID() || parameter == nullptr)
            continue;
        const float was = parameter->convertTo0to1 ((float) child.getProperty ("value"));
        changed = std::abs (was - parameter->getValue()) > 1.0e-6f;
    }

    juce::var liveTarget;
    {
        const StateScope scope (*this);
        liveTarget = parameters.state.getProperty (vx9::keys::targetDb);
    }
    if (changed || liveTarget != before.getProperty (vx9::keys::targetDb))
    {
        undoHistory.stacks.pushNew (std::move (*undoHistory.candidate));
        undoHistory.candidate.reset();
    }
}

void VX9AudioProcessor::endUserGesture()
{
    if (gestureDepth <= 0)
        return;
    if (--gestureDepth > 0)
        return;
    undoHistory.synchronise();
    undoHistory.candidate.reset();
}

void VX9AudioProcessor::abandonUserGestures()
{
    gestureDepth = 0;
    undoHistory.synchronise();
    undoHistory.candidate.reset();
}

namespace
{
bool historyLocked (const VX9AudioProcessor& p)
{
    return p.learnRun.isUnderWay() || p.driveEqPending.load() || p.gestureDepth > 0;
}
} // namespace

bool VX9AudioProcessor::canUndo()
{
    if (historyLocked (*this))
        return false;
    undoHistory.synchronise();
    return ! undoHistory.stacks.undo.empty();
}

bool VX9AudioProcessor::canRedo()
{
    if (historyLocked (*this))
        return false;
    undoHistory.synchronise();
    return ! undoHistory.stacks.redo.empty();
}

namespace
{
/** Pops `from` until an entry differs from `current` (a step that would restore exactly the
    present state is dropped) and records `current` on `to`. False when `from` runs out. */
bool popDifferent (std::deque<vx9::UndoSnapshot>& from, std::deque<vx9::UndoSnapshot>& to, vx9::UndoSnapshot current,
                   vx9::UndoSnapshot& previous)
{
    for (;;)
    {
        if (! vx9::UndoStacks::pop (from, previous))
            return false;
        if (previous.tree != current.tree && ! previous.tree.isEquivalentTo (current.tree))
            break;
    }
    vx9::UndoStacks::push (to, std::move (current));
    return true;
}
} // namespace

bool VX9AudioProcessor::undo()
{
    return stepHistory (undoHistory.stacks.undo, undoHistory.stacks.redo);
}

bool VX9AudioProcessor::redo()
{
    return stepHistory (undoHistory.stacks.redo, undoHistory.stacks.undo);
}

bool VX9AudioProcessor::stepHistory (std::deque<vx9::UndoSnapshot>& from, std::deque<vx9::UndoSnapshot>& to)
{
    if (historyLocked (*this))
        return false;
    const int epoch = loadEpoch.load();
    undoHistory.synchronise();
    undoHistory.candidate.reset();
    vx9::UndoSnapshot previous;
    if (! popDifferent (from, to, makeSnapshot(), previous))
        return false;
    return restoreSnapshot (previous, epoch);
}

bool VX9AudioProcessor::restoreSnapshot (const vx9::UndoSnapshot& snapshot, int epoch)
{
    // Undo and redo never change bypass: the copy takes the present bypass value.
    auto copy = snapshot.tree.createCopy();
    vx9::setParamValueInTree (copy, IDs::bypass.getParamID(), bypassParameter->getValue() >= 0.5f ? 1.0f : 0.0f);

    {
        const StateScope scope (*this);
        if (loadEpoch.load() != epoch)
            return false; // the host loaded a state meanwhile: it wins
        replaceStateAsNonUser (copy, false);
    }

    undoHistory.synchronise();
    undoHistory.candidate.reset();

    {
        const StateScope scope (*this);
        if (! vx9::loadMeasurements (parameters.state, learnedMeasurements, nullptr))
            learnedMeasurements = {};
    }
    refreshTargetView();
    return true;
}
