/*
 * Keeps one progress line on stderr: on a terminal show() redraws it in place when its text
 * changes, elsewhere it prints a new line when the step changes; note() blanks the line, prints
 * its own and redraws it. write() does the drawing, and shownLength counts the characters it left
 * on screen.
 */
#include "cli/StatusLine.h"

#include "cli/CommandLine.h"

#include <cstdio>
#include <unistd.h>

namespace vx9::cli
{
StatusLine::StatusLine (juce::String linePrefix, bool enabled)
    : active (enabled), terminal (::isatty (STDERR_FILENO) != 0), prefix (std::move (linePrefix))
{
}

StatusLine::~StatusLine()
{
    clear();
}

void StatusLine::show (const juce::String& text, const juce::String& step)
{
    if (! active)
        return;

    const auto line = prefix + ": " + text;
    if (terminal)
    {
        if (line != shownText)
            write (line);
    }
    else if (step != shownStep)
    {
        printErr (line);
        std::fflush (stderr);
    }
    shownText = line;
    shownStep = step;
}

void StatusLine::note (const juce::String& text)
{
    if (! active)
        return;

    if (terminal && shownLength > 0)
    {
        write ({});
        printErr ("vx9: " + text);
        write (shownText);
    }
    else
    {
        printErr ("vx9: " + text);
    }
    std::fflush (stderr);
}

void StatusLine::clear()
{
    if (active && terminal && shownLength > 0)
        write ({});
    shownText = {};
    shownStep = {};
}

void StatusLine::write (const juce::String& line)
{
    // Pad over the rest of a longer line shown before, then park the cursor at the start.
    const int pad = std::max (0, shownLength - line.length());
    // Worked: over "abcdef" a new "abc" gets 3 spaces; an empty line ends with "\r" to return to
    // column 0.
    std::fputs (("\r" + line + juce::String::repeatedString (" ", pad) + (line.isEmpty() ? "\r" : "")).toRawUTF8(),
                stderr);
    std::fflush (stderr);
    shownLength = line.length();
}
} // namespace vx9::cli
