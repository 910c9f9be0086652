#pragma once

#include <juce_core/juce_core.h>

namespace vx9::cli
{
/** A status line on stderr for a run whose state changes in words rather than percent (Learn's
    hints). On a terminal one line is rewritten in place whenever its text changes; otherwise a
    line is printed whenever the caller's step changes, so that a log gets one line per step
    instead of one per update. Notes are lines of their own. A disabled line prints nothing.
    The in-place line is cleared when the object goes, so what follows starts on a clean line.
    One thread at a time. */
class StatusLine
{
public:
    /** prefix starts every line ("vx9: learning 'in.wav'"). */
    StatusLine (juce::String prefix, bool enabled);
    ~StatusLine();

    /** Shows prefix + ": " + text. step names what the text says apart from its figures
        ("listening 6" for the sixth second left); a new step prints a new line off a terminal. */
    void show (const juce::String& text, const juce::String& step);

    /** Prints "vx9: " + text as a line of its own; the status line, if any, is shown again
        after it on a terminal. */
    void note (const juce::String& text);

    /** Removes the in-place line (a terminal) and forgets the last step. */
    void clear();

private:
    void write (const juce::String& text);

    bool active, terminal;
    juce::String prefix;
    juce::String shownText, shownStep;
    int shownLength = 0;

    JUCE_DECLARE_NON_COPYABLE (StatusLine)
};
} // namespace vx9::cli
