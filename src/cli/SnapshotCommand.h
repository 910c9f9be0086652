#pragma once

#include <juce_core/juce_core.h>

namespace vx9::cli
{
/** The help text of 'vx9 snapshot'. */
juce::String snapshotHelp();

/** vx9 snapshot OUT.png [--width W] [--state FILE] [--set ID=VALUE ...]: renders the plug-in's
    editor without a display and writes it as a PNG file. Returns the exit status; failures
    throw Failure. */
int runSnapshotCommand (const juce::StringArray& args);
} // namespace vx9::cli
