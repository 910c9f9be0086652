#pragma once

// A private X server (Xvfb) for tests that show real windows, and a way to read its pixels back.

#include "common/ChildProcess.h"

#include <juce_graphics/juce_graphics.h>

#include <poll.h>

namespace vx9test
{
/** Starts Xvfb on a free display; it names the display through a pipe (-displayfd) once it
    accepts clients. Returns the display (":N"), or an empty string when no X server can be had. */
inline std::string startXvfb (Child& server)
{
    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return {};
    // The write end goes to Xvfb as fd 3; the read end stays here.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
    ::posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    const int error = server.start ({ "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x800x24" },
                                    environmentWith ({}), &actions);
    ::posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);

    std::string number;
    if (error == 0)
    {
        // Xvfb writes the display number and a newline; EOF means it gave up.
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        for (;;)
        {
            pollfd p { fds[0], POLLIN, 0 };
            const auto left = (int) (end - juce::Time::getMillisecondCounter());
            if (left <= 0 || ::poll (&p, 1, left) <= 0)
                break;
            char c = 0;
            if (::read (fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
    }
    ::close (fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

/** A desktop of a test's own: a private X server and a fresh home folder, so that a program run
    there neither reads nor touches the user's settings. The server stops and the folder goes
    with the object; display is empty when no X server could be started. */
class PrivateDesktop
{
public:
    explicit PrivateDesktop (const char* homeName)
        : display (startXvfb (server)),
          home (
              juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (homeName, {}, false))
    {
        home.createDirectory();
    }

    ~PrivateDesktop()
    {
        home.deleteRecursively();
        if (server.running())
        {
            server.signal (SIGTERM);
            server.waitForExit (5000);
        }
    }

    /** The environment of a program run there: this display and home, and in sanitizer builds
        every check but the leak report at exit (see asanOptionsWithoutLeakReport). */
    std::vector<std::string> environment() const
    {
        return environmentWith ({ { "DISPLAY", display },
                                  { "HOME", home.getFullPathName().toStdString() },
                                  { "ASAN_OPTIONS", asanOptionsWithoutLeakReport() } });
    }

    Child server;
    const std::string display;
    const juce::File home;
};

/** The pixels of an area of the screen of an X display (":N"), as the server holds them: what
    every window there shows, however its process drew it. An invalid image when the display
    cannot be opened or the area lies off the screen. */
juce::Image grabScreen (const std::string& display, juce::Rectangle<int> area);

/** Where an X window lies on the screen of the environment's display and its size, as xdotool
    reports them; an empty rectangle when it cannot tell. */
juce::Rectangle<int> windowOnScreen (const std::string& window, const std::vector<std::string>& env);

/** Makes X protocol errors in this process non-fatal: each is written to standard error and
    counted. Xlib's default handler ends the process on the first error; GUI applications and
    hosts install their own, and JUCE's applications do (JUCE 7.0.5 asks for atoms that only a
    window manager creates, so a bare Xvfb answers its first window with BadAtom), but a plain
    program that hosts JUCE windows must. */
void countXErrorsInsteadOfExiting();
/** The X errors seen since countXErrorsInsteadOfExiting. */
int xErrorCount();
} // namespace vx9test
