#pragma once

#include <juce_core/juce_core.h>

namespace vx9::cli
{
/** Help text of "vx9 measure". */
juce::String measureHelp();

/** "vx9 measure FILE [--json]": reads a sound file block by block and prints its integrated
    loudness, sample peak and true peak with its duration, rate and channel count, as labelled
    rows or as one JSON object. Returns the exit status; throws Failure on a bad command line
    or an unreadable file. */
int runMeasureCommand (const juce::StringArray& args);
} // namespace vx9::cli
