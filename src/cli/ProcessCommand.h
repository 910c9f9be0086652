#pragma once

#include <juce_core/juce_core.h>

namespace vx9::cli
{
/** Help text of "vx9 process". */
juce::String processHelp();

/** "vx9 process IN OUT [options]": runs a sound file through the VX-9 processor block by block,
    as a host would, and writes the result next to OUT under a temporary name that is renamed to
    OUT only when everything succeeded. With --learn, Learn runs on IN first (a LearnSession) and
    its report goes to stdout; --target moves TARGET. Prints a summary on stdout and, for long
    files or while learning, progress on stderr. Returns the exit status; throws Failure (leaving
    no OUT behind) on any error. Needs the JUCE runtime (message manager) to exist, on the
    calling thread. */
int runProcessCommand (const juce::StringArray& args);
} // namespace vx9::cli
