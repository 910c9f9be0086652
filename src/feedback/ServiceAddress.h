#pragma once

#include <juce_core/juce_core.h>

namespace vx9feedback
{
/** The environment variable that points the sender at another service base address (tests,
    people running their own service). */
inline constexpr const char* kBaseOverrideVariable = "VX9_FEEDBACK_BASE";

/** The feedback service's path under the base address. */
inline constexpr const char* kFeedbackPath = "/v1/vx9/feedback";

/** The base address the sender uses: builtInBase when overrideBase is nullptr (the variable is
    not set), otherwise overrideBase itself when it is allowed, and an empty string when it is
    not, so that a refused override sends nothing rather than going elsewhere. Allowed are
    https:// addresses of any host and http:// addresses of the loopback hosts 127.0.0.1, [::1]
    and localhost (with or without a port), without user information, white space or control
    characters. Trailing slashes are dropped. Pure; any thread. */
juce::String serviceBase (const char* overrideBase, const juce::String& builtInBase);
} // namespace vx9feedback
