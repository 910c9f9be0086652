#pragma once

#include <juce_core/juce_core.h>

namespace vx9::cli
{
/** Help text of "vx9 state". */
juce::String stateHelp();

/** "vx9 state show FILE [--json]": prints what a saved plug-in state holds (parameters, learned
    data, target, applied source, detail and character, baselines) as text or one JSON object.
    A file that is not a VX-9 state fails with one line naming it and the reason (exit 1).
    Returns the exit status; throws Failure on any error. Needs the JUCE runtime. */
int runStateCommand (const juce::StringArray& args);
} // namespace vx9::cli
