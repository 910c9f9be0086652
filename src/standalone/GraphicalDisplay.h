#pragma once

#include <juce_core/juce_core.h>

namespace vx9::standalone
{
/** Why the application cannot show its window, as one line for the terminal, or an empty string
    when it can. The window needs the X display that DISPLAY names; when DISPLAY is unset no
    display is tried. Asking opens the display (the framework keeps it for the windows).
    Message thread. */
juce::String missingDisplayReason();
} // namespace vx9::standalone
