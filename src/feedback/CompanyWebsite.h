#pragma once

#include <juce_core/juce_core.h>

namespace vx9
{
/** The base address of the maker's web pages and web service, as the build set it (no trailing
    slash). The help menu's pages and the feedback service live under it. */
inline const juce::String kCompanyWebsite { VX9_COMPANY_WEBSITE };
} // namespace vx9
