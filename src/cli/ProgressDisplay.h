#pragma once

#include <juce_core/juce_core.h>

namespace vx9::cli
{
/** Progress of a long run as a percentage on stderr: one line rewritten in place when stderr
    is a terminal, otherwise a line at every quarter. A disabled display prints nothing. The
    in-place line is cleared when the display goes, so what follows starts on a clean line. */
class ProgressDisplay
{
public:
    ProgressDisplay (const juce::String& inputPath, bool enabled);
    ~ProgressDisplay();

    void update (juce::int64 done, juce::int64 total);

private:
    bool active, terminal;
    juce::String label;
    int shownPercent = -1;
    int shownLength = 0;

    JUCE_DECLARE_NON_COPYABLE (ProgressDisplay)
};
} // namespace vx9::cli
