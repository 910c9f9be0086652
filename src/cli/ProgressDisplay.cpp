/*
 * Reports progress on stderr. When stderr is a terminal, one line is rewritten after each carriage
 * return; otherwise a line is printed at each new quarter. shownPercent holds the last figure
 * shown, so repeats are skipped.
 */
#include "cli/ProgressDisplay.h"

#include "cli/CommandLine.h"

#include <cstdio>
#include <unistd.h>

namespace vx9::cli
{
ProgressDisplay::ProgressDisplay (const juce::String& inputPath, bool enabled)
    : active (enabled), terminal (::isatty (STDERR_FILENO) != 0), label ("vx9: processing " + quoted (inputPath))
{
}

ProgressDisplay::~ProgressDisplay()
{
    if (active && terminal && shownLength > 0)
    {
        // The line is overwritten with as many spaces as it had characters, and the cursor is
        // returned to the line's start.
        std::fputs (("\r" + juce::String::repeatedString (" ", shownLength) + "\r").toRawUTF8(), stderr);
        std::fflush (stderr);
    }
}

void ProgressDisplay::update (juce::int64 done, juce::int64 total)
{
    if (! active || total <= 0)
        return;

    // Integer division: 250 done of 1000 gives 25, and 999 of 1000 gives 99.
    const int percent = (int) (100 * done / total);
    if (terminal)
    {
        if (percent == shownPercent)
            return;
        const auto line = label + " " + juce::String (percent).paddedLeft (' ', 3) + "%";
        std::fputs (("\r" + line).toRawUTF8(), stderr);
        std::fflush (stderr);
        shownLength = line.length();
        shownPercent = percent;
    }
    else if (const int quarter = percent / 25 * 25; quarter > 0 && quarter > shownPercent)
    {
        shownPercent = quarter;
        printErr (label + ": " + juce::String (quarter) + "%");
    }
}
} // namespace vx9::cli
