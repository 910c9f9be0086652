// Starts the built Standalone application on a private X server (Xvfb), lets it run, asks it to
// quit the way a terminal's Ctrl+C does and the way a user's Ctrl+Q does, and checks that it ran
// and shut down cleanly; and starts it where there is no display, where it must say so and fail.

#include "common/StandaloneRun.h"
#include "common/XServer.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <optional>

using namespace vx9test;

namespace
{
/** A display name that no X server holds: the lowest number from 1000 on without a server's
    lock file. */
std::string displayWithoutServer()
{
    constexpr int kFirstNumber = 1000;
    int number = kFirstNumber;
    while (juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
        ++number;
    return ":" + std::to_string (number);
}
} // namespace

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

TEST (Standalone, CtrlQQuitsAndSavesAsANormalQuitDoes)
{
    const auto backdrop = freshEditorCorners (StandaloneRun::kEditorWidth, StandaloneRun::kEditorHeight);
    const PrivateDesktop desktop ("vx9-standalone-quit-home");
    ASSERT_FALSE (desktop.display.empty()) << "Xvfb did not start: scripts/install-deps.sh installs xvfb";

    StandaloneRun standalone (desktop.home, desktop.environment());
    ASSERT_EQ (standalone.startError, 0) << ::strerror (standalone.startError);
    ASSERT_TRUE (standalone.findWindow()) << standalone.problem;
    ASSERT_TRUE (standalone.waitForEditor (desktop.display, backdrop)) << "no editor in the window\n"
                                                                       << standalone.log();

    // A real key event from the X server to the focused window, as a keyboard sends it.
    ASSERT_TRUE (standalone.quitWithCtrlQ()) << "still running after Ctrl+Q\n"
                                             << standalone.problem << "\n"
                                             << standalone.log();
    EXPECT_TRUE (standalone.exitedCleanly()) << standalone.app.describeExit() << "\n" << standalone.log();

    // What a normal quit saves: the plug-in's state (saved only by a requested quit, never by an
    // interrupt), the window's position (saved as the window goes) and the audio device set-up.
    for (const auto* name : { "filterState", "windowX", "audioSetup" })
        EXPECT_TRUE (standalone.settingsFile().loadFileAsString().contains ("name=\"" + juce::String (name) + "\""))
            << name << " not saved in " << standalone.settingsFile().getFullPathName() << ":\n"
            << standalone.settingsFile().loadFileAsString() << "\n"
            << standalone.log();
    EXPECT_GT (standalone.savedPluginState().getSize(), 8u);
}

TEST (Standalone, WithoutADisplaySaysSoInOneLineAndFails)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> display; // DISPLAY, or unset
        const char* named;                  // what the message must name
    };
    const auto missing = displayWithoutServer();
    const Case cases[] = {
        { "DISPLAY unset", std::nullopt, "DISPLAY is not set" },
        { "DISPLAY names no server", missing, missing.c_str() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto home =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vx9-no-display", {});
        ASSERT_TRUE (home.createDirectory());
        const juce::ScopeGuard removeHome { [&] { home.deleteRecursively(); } };

        std::vector<std::pair<std::string, std::string>> overrides {
            { "HOME", home.getFullPathName().toStdString() }, { "ASAN_OPTIONS", asanOptionsWithoutLeakReport() }
        };
        if (c.display)
            overrides.emplace_back ("DISPLAY", *c.display);
        auto env = environmentWith (overrides);
        if (! c.display)
            env.erase (std::remove_if (env.begin(), env.end(),
                                       [] (const std::string& e) { return e.rfind ("DISPLAY=", 0) == 0; }),
                       env.end());

        StandaloneRun standalone (home, env);
        ASSERT_EQ (standalone.startError, 0) << ::strerror (standalone.startError);
        ASSERT_TRUE (standalone.waitForExit()) << "still running without a display\n" << standalone.log();

        // It ends by itself with a failure status, not by a signal, and says why in one line.
        EXPECT_TRUE (WIFEXITED (standalone.app.status)) << standalone.app.describeExit();
        EXPECT_NE (WEXITSTATUS (standalone.app.status), 0) << standalone.app.describeExit();
        const auto lines = juce::StringArray::fromLines (standalone.log().trimEnd());
        ASSERT_EQ (lines.size(), 1) << standalone.log();
        EXPECT_TRUE (lines[0].startsWith ("VX-9 needs a graphical display")) << lines[0];
        EXPECT_TRUE (lines[0].contains (c.named)) << lines[0];
    }
}
