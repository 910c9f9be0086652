#pragma once

#include <juce_core/juce_core.h>

namespace vx9::cli
{
/** Help text of "vx9 learn". */
juce::String learnHelp();

/** "vx9 learn IN [options]": runs Learn on a sound file as a host would (the processor's own
    timer on the message thread, the file played through processBlock on an audio thread), waits
    for the drive EQ table, prints what was measured and decided, and with --save-state writes
    the plug-in state. Returns the exit status; throws Failure on any error. Needs the JUCE
    runtime (message manager) to exist, on the calling thread. */
int runLearnCommand (const juce::StringArray& args);
} // namespace vx9::cli
