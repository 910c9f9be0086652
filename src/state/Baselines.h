#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The controls that carry a learned baseline: the value the system last wrote into them, kept
    as a root property of the state tree so that a later automatic write can tell a control the
    user has moved from one that still holds what the system put there. */
namespace vx9::baseline
{
struct Entry
{
    /** The parameter's string identifier ("threshold", "ratio", ...). */
    juce::String paramId;
    /** The state key of the baseline (one of the vx9::keys::base... constants). */
    const juce::Identifier* key = nullptr;
    /** A switch or a choice, compared as rounded integers; otherwise a continuous control. */
    bool discrete = false;
};

/** The eleven entries, in this order: threshold, ratio, attack, release, knee, mix, drive,
    autoMakeup, autoRelease, driveType, character. Built once on first use; any thread. */
const std::vector<Entry>& entries();

/** The entry of a parameter, or null when the parameter has no baseline. Any thread. */
const Entry* find (const juce::String& paramId);
} // namespace vx9::baseline
