// The processor's housekeeping tick (every 40 ms on the message thread, editor or not): drive EQ
// collection, Learn runs, the source reconcile and the target view.

#include "plugin/PluginProcessor.h"

#include "learn/Decide.h"
#include "learn/NuanceNames.h"
#include "plugin/ParameterIds.h"
#include "state/LoudnessProfileReader.h"
#include "state/StateKeys.h"
#include "state/TargetRule.h"

#include <cmath>

namespace
{
int learnIdOf (const juce::ValueTree& tree)
{
    return vx9::readIntProperty (tree.getProperty (vx9::keys::learnId), 0);
}
} // namespace

void VX9AudioProcessor::timerCallback()
{
    const bool requested = learnRun.isRequested();

    // A host load of another Learn's state abandons the running drive EQ job.
    if (stateReplaced.exchange (false) && driveEqPending.load())
    {
        int liveId = 0;
        {
            const StateScope scope (*this);
            liveId = learnIdOf (parameters.state);
        }
        if (liveId != pendingLearnId.load())
        {
            driveEqWorker.stop();
            driveEqPending.store (false);
        }
    }

    if (gestureDepth <= 0 && driveEqPending.load())
        collectDriveEqTable();

    auto feedRun = [this] (bool gestureOpen) {
        if (learnRun.captureState() != vx9::LearnCaptureState::capturing)
            return;
        // During a gesture a run that already has its 8 s waits; a shorter one keeps counting.
        if (gestureOpen && learnRun.isComplete())
            return;
        if (learnRun.drain() && ! gestureOpen)
            finishLearn();
    };

    if (gestureDepth > 0)
    {
        refreshTargetView();
        if (! requested)
        {
            if (learnRun.isActive())
                learnRun.abandon();
        }
        else if (! learnRun.isActive())
        {
            startLearnRun();
        }
        else
        {
            feedRun (true);
        }
        return;
    }

    if (requested)
    {
        refreshTargetView();
        if (! learnRun.isActive())
            startLearnRun();
        else
            feedRun (false);
        return;
    }

    if (learnRun.isActive())
    {
        refreshTargetView();
        learnRun.abandon();
        return;
    }

    {
        const StateScope scope (*this);
        reconcileSource();
    }
    refreshTargetView();
}

void VX9AudioProcessor::startLearnRun()
{
    // A new run makes the previous Learn's drive EQ measurement pointless.
    driveEqWorker.stop();
    driveEqPending.store (false);
    learnRunEpoch = loadEpoch.load();
    learnRun.start();
}

void VX9AudioProcessor::collectDriveEqTable()
{
    vx9::DriveEqTable table;
    int jobId = 0;
    if (! driveEqWorker.takeResult (table, jobId))
        return;
    driveEqPending.store (false);

    const auto text = vx9::driveEqToText (table);
    bool stored = false;
    {
        const StateScope scope (*this);
        if (learnIdOf (parameters.state) == jobId && table.valid)
        {
            parameters.state.setProperty (vx9::keys::driveEq, text, nullptr);
            publishProfile (vx9::readLoudnessProfile (parameters.state));
            stored = true;
        }
    }
    // The table is part of the saved state but no parameter: the host must be told that the
    // project changed, or a project saved before the table arrived would stay without it.
    if (stored)
        notifyHostOfStateChange();

    if (! table.valid)
        return;

    // The table also belongs to every recorded state of the same Learn.
    undoHistory.synchronise();
    if (jobId == 0)
        return;
    auto store = [&] (vx9::UndoSnapshot& snapshot) {
        if (learnIdOf (snapshot.tree) == jobId)
            snapshot.tree.setProperty (vx9::keys::driveEq, text, nullptr);
    };
    for (auto& s : undoHistory.stacks.undo)
        store (s);
    for (auto& s : undoHistory.stacks.redo)
        store (s);
    if (undoHistory.candidate.has_value())
        store (*undoHistory.candidate);
}

void VX9AudioProcessor::reconcileSource()
{
    const StateScope scope (*this);

    // Detail held inside the source's list; the host sees the correction.
    int source = (int) std::lround (plainValue (IDs::source));
    int nuance = (int) std::lround (plainValue (IDs::nuance));
    const int clamped = vx9::clampNuance (source, nuance);
    if (clamped != nuance)
        setParam (IDs::nuance, (float) clamped);
    source = (int) std::lround (plainValue (IDs::source));
    nuance = (int) std::lround (plainValue (IDs::nuance));

    // A state without the applied keys takes the present choice; the same choice ends here.
    auto root = parameters.state;
    if (! root.hasProperty (vx9::keys::appliedSource))
        root.setProperty (vx9::keys::appliedSource, source, nullptr);
    if (! root.hasProperty (vx9::keys::appliedNuance))
        root.setProperty (vx9::keys::appliedNuance, nuance, nullptr);
    if ((int) root.getProperty (vx9::keys::appliedSource) == source
        && (int) root.getProperty (vx9::keys::appliedNuance) == nuance)
        return;

    // Without learned data a new source is only recorded.
    root.setProperty (vx9::keys::appliedSource, source, nullptr);
    root.setProperty (vx9::keys::appliedNuance, nuance, nullptr);
    vx9::LearnMeasurements measurements;
    if (! vx9::loadMeasurements (root, measurements, nullptr))
        return;

    // Re-decide for the new source from the stored measurements.
    learnedMeasurements = measurements;
    const int character = (int) std::lround (plainValue (IDs::character));
    auto result = vx9::decide (measurements, source, nuance, character);
    lastLearnResult = result;
    if (! result.valid)
        return;
    const int autoChoice = character != vx9::kCharacterAuto
                               ? vx9::decide (measurements, source, nuance, vx9::kCharacterAuto).character
                               : result.character;
    const auto profile = vx9::profileFor (source, nuance);
    const auto derived = vx9::applyTargetRule (profile.targetDb, measurements, result, profile);
    lastLearnResult.thresholdDb = derived.thresholdDb;
    lastLearnResult.ratio = derived.ratio;
    lastLearnResult.kneeDb = derived.kneeDb;

    // Controls the user moved keep their offset or choice; TARGET returns to the base.
    applyLearnResult (lastLearnResult, true, autoChoice);
    writeTargetState (profile.targetDb);
    refreshTargetView();
}
