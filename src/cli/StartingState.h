#pragma once

#include "cli/LearnOptions.h"
#include "cli/ParameterValues.h"

#include <vector>

class VX9AudioProcessor;

namespace vx9::cli
{
/** What a command starts the processor from, in the order it is taken: a saved state, the
    --set values, and Learn's choices. */
struct StartingState
{
    /** The --state file as typed; empty for none. */
    juce::String statePath;
    /** The --set ID=VALUE words. */
    juce::StringArray settings;
    /** Source, Detail and Character for a Learn to come; nullptr without one. With them, --set
        may not name those three, which Learn decides with. */
    const LearnChoices* learnChoices = nullptr;
};

/** Loads the --state file into the processor as a host would (when one is given), reads the
    --set values (checked, not yet applied, so that a mistake costs no Learn), then applies
    Learn's choices (when given). Returns the assignments, to be applied when the command's
    order says (applySettings). Usage errors and failures name `command`. Message thread. */
std::vector<Assignment> loadStartingState (VX9AudioProcessor& processor, const StartingState& start,
                                           const juce::String& command);
} // namespace vx9::cli
