#pragma once

#include <juce_core/juce_core.h>

namespace vx9
{
/** The Detail (nuance) names of a source, by the Source parameter's index; any other index
    gives the Universal list. At most eight names. Pure; any thread. */
juce::StringArray nuanceNames (int source);
} // namespace vx9
