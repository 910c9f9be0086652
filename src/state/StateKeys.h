#pragma once

#include <juce_core/juce_core.h>

/** Names of the root properties of the plug-in's state tree and of its parameter children.
    Saved projects store these texts: never rename or reuse one. */
namespace vx9::keys
{
// What Learn measured.
inline const juce::Identifier valid { "vx9LearnValid" };
inline const juce::Identifier p50 { "vx9LearnP50" };
inline const juce::Identifier p75 { "vx9LearnP75" };
inline const juce::Identifier p90 { "vx9LearnP90" };
inline const juce::Identifier p95 { "vx9LearnP95" };
inline const juce::Identifier peak { "vx9LearnPeak" };
inline const juce::Identifier rms { "vx9LearnRms" };
inline const juce::Identifier crest { "vx9LearnCrest" };
inline const juce::Identifier rise { "vx9LearnRise" };
inline const juce::Identifier riseN { "vx9LearnRiseN" };
inline const juce::Identifier decay { "vx9LearnDecay" };
inline const juce::Identifier decayN { "vx9LearnDecayN" };
inline const juce::Identifier onsetRate { "vx9LearnOnsetRate" };
inline const juce::Identifier onsetIvl { "vx9LearnOnsetIvl" };
inline const juce::Identifier hf { "vx9LearnHf" };
inline const juce::Identifier sustain { "vx9LearnSustain" };
inline const juce::Identifier seconds { "vx9LearnSeconds" };
inline const juce::Identifier trace { "vx9LearnTrace" };

// What Learn derived for the audio path.
inline const juce::Identifier makeupCurve { "vx9LearnMkCurve" };
inline const juce::Identifier makeupHist { "vx9LearnMkHist" };
inline const juce::Identifier driveEq { "vx9LearnDriveEq" };

// Bookkeeping.
inline const juce::Identifier learnId { "vx9LearnId" };
inline const juce::Identifier targetDb { "vx9TargetDb" };
inline const juce::Identifier appliedSource { "vx9AppliedSource" };
inline const juce::Identifier appliedNuance { "vx9AppliedNuance" };
inline const juce::Identifier appliedCharacter { "vx9AppliedCharacter" };

// Baselines: the value the system last wrote into each control.
inline const juce::Identifier baseThreshold { "vx9BaseThreshold" };
inline const juce::Identifier baseRatio { "vx9BaseRatio" };
inline const juce::Identifier baseAttack { "vx9BaseAttack" };
inline const juce::Identifier baseRelease { "vx9BaseRelease" };
inline const juce::Identifier baseKnee { "vx9BaseKnee" };
inline const juce::Identifier baseMix { "vx9BaseMix" };
inline const juce::Identifier baseDrive { "vx9BaseDrive" };
inline const juce::Identifier baseAutoMakeup { "vx9BaseAutoMakeup" };
inline const juce::Identifier baseAutoRelease { "vx9BaseAutoRelease" };
inline const juce::Identifier baseDriveType { "vx9BaseDriveType" };
inline const juce::Identifier baseCharacter { "vx9BaseCharacter" };

/** Type of the state tree's root (the parameter state's own type). */
inline const juce::Identifier stateType { "PARAMETERS" };

// The framework's child per parameter: <PARAM id="..." value="..."/>.
inline const juce::Identifier paramType { "PARAM" };
inline const juce::Identifier paramId { "id" };
inline const juce::Identifier paramValue { "value" };

// Written by older versions only: consumed or dropped when a state is loaded.
inline const juce::Identifier legacyCharAuto { "vx9LearnCharAuto" };
inline const juce::Identifier legacyThrCorr { "vx9LearnThrCorr" };
} // namespace vx9::keys

namespace vx9
{
/** Format version of saved data; present only in saved blobs, never in the live tree. */
inline const juce::Identifier kStateVersionKey { "vx9StateVersion" };
} // namespace vx9
