// Baseline-aware parameter writes, the snapshot of the learned state, and TARGET: the cached
// target base, the TARGET write and the target view the editor draws. Message thread.

#include "plugin/PluginProcessor.h"

#include "learn/Decide.h"
#include "learn/NuanceNames.h"
#include "plugin/ParameterIds.h"
#include "state/BaselineTouch.h"
#include "state/Baselines.h"
#include "state/StateKeys.h"
#include "state/TargetRule.h"

#include <cmath>

namespace
{
// Clamped to 0..1 so an offset computed from out-of-range values cannot exceed one full range.
float normalised (const juce::NormalisableRange<float>& range, float value)
{
    return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (value));
}
} // namespace

// An explicit choice is clamped to the Opto..VCA range; Auto uses the character derived from the
// state, and VCA when that is Auto as well.
int VX9AudioProcessor::effectiveCharacter() const
{
    const int chosen = (int) std::lround (plainValue (IDs::character));
    if (chosen != vx9::kCharacterAuto)
        return juce::jlimit<int> (vx9::kCharacterOpto, vx9::kCharacterVca, chosen);
    const int automatic = autoCharacter.load();
    return automatic != vx9::kCharacterAuto ? automatic : vx9::kCharacterVca;
}

void VX9AudioProcessor::setParam (const juce::ParameterID& id, float value)
{
    auto* parameter = parameters.getParameter (id.getParamID());
    if (parameter == nullptr)
        return;
    // The host hears of it as one gesture once no StateScope holds the lock any more.
    const StateScope scope (*this);
    // This StateScope nests inside any scope the caller holds; the host hears the change, as one
    // gesture, only when the outermost scope closes.
    writeParameterInScope (*parameter, parameter->convertTo0to1 (value), true);
}

// Writes a value and records its baseline in the state tree. With keepUserEdits, the user's
// deviation from the previous baseline is kept on top of the new value.
void VX9AudioProcessor::writeWithBaseline (const juce::ParameterID& id, float value, bool keepUserEdits)
{
    auto* parameter = parameters.getParameter (id.getParamID());
    const auto* entry = vx9::baseline::find (id.getParamID());
    if (parameter == nullptr || entry == nullptr)
        return;

    const StateScope scope (*this);
    const auto& range = parameter->getNormalisableRange();
    const float current = parameter->convertFrom0to1 (parameter->getValue());
    auto root = parameters.state;
    const bool hasBase = root.hasProperty (*entry->key);
    const float base = hasBase ? (float) root.getProperty (*entry->key) : 0.0f;
    const float target = range.snapToLegalValue (value);
    auto readBack = [&] { return parameter->convertFrom0to1 (parameter->getValue()); };

    float newBase = target;
    if (entry->discrete)
    {
        // A switched control keeps the user's choice; its baseline still follows.
        const bool userChanged = keepUserEdits && hasBase && std::lround (current) != std::lround (base);
        if (! userChanged)
        {
            setParam (id, target);
            newBase = readBack();
        }
    }
    else
    {
        // A moved control keeps the user's normalised offset on top of the new value.
        const float offset = keepUserEdits && hasBase ? normalised (range, current) - normalised (range, base) : 0.0f;
        // An offset below 2e-6 counts as float noise rather than a user edit. Example: base at
        // 0.40 and current at 0.50 normalised, with a new target at 0.60, gives an offset of 0.10
        // and a write of 0.70.
        if (std::abs (offset) > 2.0e-6f)
        {
            const float moved = juce::jlimit (0.0f, 1.0f, normalised (range, target) + offset);
            setParam (id, range.snapToLegalValue (range.convertFrom0to1 (moved)));
        }
        else
        {
            setParam (id, target);
            // With no edit, the baseline is read back from the parameter, so it matches the value
            // the parameter actually took.
            newBase = readBack();
        }
    }
    // The baseline is recorded in every branch; when the user's edit is kept, it is the new target
    // rather than what the control shows.
    root.setProperty (*entry->key, (double) newBase, nullptr);
}

VX9AudioProcessor::StateSnapshot VX9AudioProcessor::snapshotState() const
{
    const StateScope scope (*this);
    StateSnapshot snapshot;
    snapshot.generation = learnGeneration.load();
    const auto& root = parameters.state;
    snapshot.learnId = vx9::readIntProperty (root.getProperty (vx9::keys::learnId), 0);
    // Character and target are read only when the learned measurements load; otherwise they keep
    // their defaults.
    snapshot.valid = vx9::loadMeasurements (root, snapshot.measurements, &traceCache);
    if (snapshot.valid)
    {
        snapshot.appliedCharacter = vx9::readIntProperty (root.getProperty (vx9::keys::appliedCharacter),
                                                          vx9::kCharacterAuto);
        snapshot.character = effectiveCharacter();
        snapshot.hasTarget = root.hasProperty (vx9::keys::targetDb);
        if (snapshot.hasTarget)
            snapshot.targetDb = (float) root.getProperty (vx9::keys::targetDb);
    }
    return snapshot;
}

VX9AudioProcessor::TargetBase* VX9AudioProcessor::ensureTargetBase (int source, int nuance,
                                                                    const StateSnapshot& snapshot, int character)
{
    if (! snapshot.valid)
    {
        targetBase.valid = false;
        return nullptr;
    }
    // The cache is keyed on source, nuance, character and learn generation; a change to any of
    // them triggers a new decide and model.
    if (targetBase.valid && targetBase.source == source && targetBase.nuance == nuance
        && targetBase.character == character && targetBase.generation == snapshot.generation)
        return &targetBase;

    const auto result = vx9::decide (snapshot.measurements, source, nuance, character);
    if (! result.valid)
    {
        targetBase.valid = false;
        return nullptr;
    }

    targetBase.source = source;
    targetBase.nuance = nuance;
    targetBase.character = character;
    targetBase.generation = snapshot.generation;
    targetBase.measurements = snapshot.measurements;
    targetBase.result = result;
    targetBase.profile = vx9::profileFor (source, nuance);
    targetBase.model.emplace (targetBase.measurements, targetBase.result);
    const float found = vx9::findMaxTarget (*targetBase.model, targetBase.result, targetBase.profile);
    // maxTarget is never below the smaller of the profile target and kMostTargetDb.
    targetBase.maxTarget = std::max (std::min (targetBase.profile.targetDb, vx9::kMostTargetDb), found);
    targetBase.valid = true;
    // The pointer refers to the member, whose contents the next call may overwrite.
    return &targetBase;
}

namespace
{
/** The Source parameter rounded, and Detail rounded and held inside that source's list. */
std::pair<int, int> sourceAndNuance (float sourceValue, float nuanceValue)
{
    const int source = (int) std::lround (sourceValue);
    return { source, vx9::clampNuance (source, (int) std::lround (nuanceValue)) };
}
} // namespace

bool VX9AudioProcessor::setTarget (float requestedDb)
{
    if (learnRun.isUnderWay())
        return false;

    const auto [source, nuance] = sourceAndNuance (plainValue (IDs::source), plainValue (IDs::nuance));
    const auto snapshot = snapshotState();
    if (! snapshot.valid || ! snapshot.hasTarget)
        return false;
    // The setting is computed outside the lock, from the snapshot taken before it.
    auto* base = ensureTargetBase (source, nuance, snapshot, snapshot.character);
    if (base == nullptr)
        return false;

    const float newTarget = vx9::quantiseTarget (requestedDb, base->profile.targetDb, base->maxTarget);
    const auto derived = vx9::applyTargetRule (newTarget, *base->model, base->result, base->profile);

    {
        const StateScope scope (*this);
        const auto& root = parameters.state;
        const int learnId = vx9::readIntProperty (root.getProperty (vx9::keys::learnId), 0);
        // The learnId check ensures the derived values belong to the learned state they would be
        // written into.
        if (learnId != snapshot.learnId)
            return false; // the learned state was replaced meanwhile

        // keepUserEdits is false, so threshold, ratio and knee take the derived values outright,
        // and their baselines move with them.
        writeWithBaseline (IDs::threshold, derived.thresholdDb, false);
        writeWithBaseline (IDs::ratio, derived.ratio, false);
        writeWithBaseline (IDs::knee, derived.kneePercent, false);
        // The character used here is later compared with the effective one to mark the view as
        // detached.
        parameters.state.setProperty (vx9::keys::appliedCharacter, snapshot.character, nullptr);
        writeTargetState (newTarget);
    }

    // This runs after the scope has closed, so the parameter writes above have already reached the
    // host.
    refreshTargetView();
    commitUndoCandidate();
    return true;
}

void VX9AudioProcessor::writeTargetState (float targetDb)
{
    const StateScope scope (*this);
    parameters.state.setProperty (vx9::keys::targetDb, vx9::storedTargetDb (targetDb), nullptr);
}

void VX9AudioProcessor::refreshTargetView()
{
    auto publish = [this] (bool available, bool detached, float view, float base, float max) {
        publishedTargetView.publish ({ available, detached, view, base, max });
    };
    auto unavailable = [&] { publish (false, false, 0.0f, 0.0f, 20.0f); };

    if (learnRun.isUnderWay())
        return unavailable();

    const auto snapshot = snapshotState();
    const auto [source, nuance] = sourceAndNuance (plainValue (IDs::source), plainValue (IDs::nuance));
    if (! snapshot.valid || ! snapshot.hasTarget)
        return unavailable();
    // Uses the applied character, not the current one, so the view describes the basis the stored
    // target was set on.
    const auto* base = ensureTargetBase (source, nuance, snapshot, snapshot.appliedCharacter);
    if (base == nullptr)
        return unavailable();

    const float baseTarget = base->profile.targetDb;
    // A stored target within 0.006 dB of the base shows as the base itself.
    const float view = std::abs (snapshot.targetDb - baseTarget) <= 0.006f ? baseTarget : snapshot.targetDb;

    bool detached = false;
    {
        const StateScope scope (*this);
        const auto& root = parameters.state;
        // The view is detached when any of the three controls has moved off its baseline, or when
        // the character no longer matches the applied one.
        for (const auto* id : { &IDs::threshold, &IDs::ratio, &IDs::knee })
        {
            const auto* entry = vx9::baseline::find (id->getParamID());
            auto* parameter = parameters.getParameter (id->getParamID());
            if (entry == nullptr || parameter == nullptr)
                continue;
            const bool hasBase = root.hasProperty (*entry->key);
            const float current = parameter->convertFrom0to1 (parameter->getValue());
            if (vx9::baseline::touchedContinuous (parameter->getNormalisableRange(), current, hasBase,
                                                  hasBase ? (float) root.getProperty (*entry->key) : 0.0f))
                detached = true;
        }
        if (! detached && root.hasProperty (vx9::keys::appliedCharacter))
            detached = effectiveCharacter() != (int) root.getProperty (vx9::keys::appliedCharacter);
    }

    publish (true, detached, view, baseTarget, base->maxTarget);
}
