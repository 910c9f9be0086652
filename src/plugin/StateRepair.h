#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vx9
{
/** A stored float as the nearest int, limited to a range no index or count of the plug-in leaves
    (0 for a value that is no number). */
int roundedInt (float value) noexcept;

/** Repairs a state tree that is about to become the live state (a host load, an undo step), in
    place: drops the format version key (the caller reads it first) and the parameters and keys
    of older versions; gives every parameter exactly one "PARAM" child holding a number (a missing
    one, or one that is no number, takes the parameter's default); brings stored values into
    their ranges (bringStoredValuesIntoRange); fills the applied source, nuance and character
    from the parameter values; clamps Detail values into their source's list; and fills missing
    baselines. parameters supplies the ranges and defaults (and, for an applied key without a
    stored parameter value, the present value); nothing else of it is read or written. The
    caller holds whatever lock guards parameters. */
void repairStateTree (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters);

/** Brings the stored values of a loaded tree into their ranges: TARGET to 1..20 dB, each
    baseline within its parameter's range, the applied source, nuance and character to a
    valid choice. Values already in range stay exactly as stored; one that is no number, or
    no valid choice, is dropped, so that the repairs after it fill it like a missing one. */
void bringStoredValuesIntoRange (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters);

/** Gives every control without a baseline one: its stored value, held within its range, or its
    default. A state of an older version that marked its character as automatic gets that
    character as the baseline and AUTO as the value. */
void fillMissingBaselines (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters);
} // namespace vx9
