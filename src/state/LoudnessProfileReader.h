#pragma once

#include "dsp/LearnedRecords.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vx9
{
/** The loudness profile stored in a state tree: the level histogram, the makeup curves of OPTO,
    FET and VCA (a stored set with a single curve serves all three; every correction limited to
    -12..12 dB) and the drive EQ table (gains limited to -24..24 dB). Gives the invalid
    (all-zero) profile when the tree holds no valid measurements, when the histogram has no
    positive finite weight, or when the curve set does not read; a drive EQ text that does not
    read only leaves the table invalid. Never throws. Pure: call it on any thread that may read
    the tree (the processor holds its state lock). */
LoudnessProfile readLoudnessProfile (const juce::ValueTree& state);
} // namespace vx9
