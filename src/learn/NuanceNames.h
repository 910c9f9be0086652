#pragma once

#include <juce_core/juce_core.h>

namespace vx9
{
/** The Detail (nuance) names of a source (a Source, see SourceProfile.h); any other index
    gives the Universal list. At most eight names. Pure; any thread. */
juce::StringArray nuanceNames (int source);

/** A nuance index held inside the list of a source: 0..names - 1, or 0 when the source has
    fewer than two names. Pure; any thread. */
int clampNuance (int source, int nuance);
} // namespace vx9
