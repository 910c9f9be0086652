// Starts the built Standalone application on a private X server (Xvfb), lets it run, asks it to
// quit the way a terminal's Ctrl+C does, and checks that it ran and shut down cleanly.

#include "common/XServer.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

using namespace vx9test;

TEST (Standalone, RunsUnderXAndQuitsCleanlyOnInterrupt)
{
    const juce::File app { VX9_STANDALONE_PATH };
    ASSERT_TRUE (app.existsAsFile()) << app.getFullPathName();

    // A private X server and home: the user's settings are neither read nor touched.
    const PrivateDesktop desktop ("vx9-standalone-home");
    ASSERT_FALSE (desktop.display.empty()) << "Xvfb did not start: scripts/install-deps.sh installs xvfb";
    ASSERT_TRUE (desktop.home.isDirectory());
    const auto& home = desktop.home;
    const auto log = home.getChildFile ("standalone.log");

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    const auto logPath = log.getFullPathName().toStdString();
    ::posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    Child standalone;
    const int error = standalone.start ({ app.getFullPathName().toStdString() }, desktop.environment(), &actions);
    ::posix_spawn_file_actions_destroy (&actions);
    ASSERT_EQ (error, 0) << ::strerror (error);

    // Alive after two seconds: it got past start-up (window, audio device set-up, processor).
    EXPECT_FALSE (standalone.waitForExit (2000)) << standalone.describeExit() << "\n" << log.loadFileAsString();

    // Interrupt: JUCE's message loop turns SIGINT into a normal quit, which shuts the
    // application down, deletes the processor and saves the settings.
    standalone.signal (SIGINT);
    const bool quit = standalone.waitForExit (20000);
    if (! quit)
        standalone.signal (SIGKILL);
    ASSERT_TRUE (quit) << "still running 20 s after SIGINT\n" << log.loadFileAsString();
    EXPECT_TRUE (WIFEXITED (standalone.status) && WEXITSTATUS (standalone.status) == 0)
        << standalone.describeExit() << "\n"
        << log.loadFileAsString();

    // The main window stores its position when it is deleted: proof that it existed and that
    // the shutdown ran to the end.
    const auto settings = home.getChildFile (".config/VX-9.settings");
    EXPECT_TRUE (settings.loadFileAsString().contains ("windowX"))
        << "no window position saved in " << settings.getFullPathName() << "\n"
        << log.loadFileAsString();
}
