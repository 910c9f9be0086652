#pragma once

#include <juce_core/juce_core.h>

namespace vx9::cli
{
/** Help text of "vx9 params". */
juce::String paramsHelp();

/** "vx9 params [--json]": prints the parameter table of the processor (id, name, kind, range,
    default and its text, choices) as aligned columns or as a JSON array. Returns the exit status;
    throws Failure on a bad command line. Needs the JUCE runtime (message manager) to exist. */
int runParamsCommand (const juce::StringArray& args);
} // namespace vx9::cli
