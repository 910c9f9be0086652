#include "standalone/GraphicalDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vx9::standalone
{
namespace
{
/** The variable that names the X display, as every X client reads it. */
constexpr const char* kDisplayVariable = "DISPLAY";
/** The start of every reason: what the application needs. */
constexpr const char* kNeedsDisplay = "VX-9 needs a graphical display";
} // namespace

juce::String missingDisplayReason()
{
    const auto display = juce::SystemStats::getEnvironmentVariable (kDisplayVariable, {});
    if (display.isEmpty())
        return juce::String (kNeedsDisplay) + ", but " + kDisplayVariable + " is not set (run it in a desktop session)";

    // The framework opens the display when the desktop is first asked for its screens; a display
    // that cannot be opened leaves it without any.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return juce::String (kNeedsDisplay) + ", but the X display " + kDisplayVariable + "=" + display
               + " could not be opened";
    return {};
}
} // namespace vx9::standalone
