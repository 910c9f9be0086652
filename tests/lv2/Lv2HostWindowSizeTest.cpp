// The built LV2 bundle's editor in jalv, a real LV2 host, on a private X server and JACK server:
// the host's window is given sizes that are not 16:9 (as its user or a window manager gives
// them), and then the user drags the editor's own resize grip. Screenshots of the plug-in's
// window say what it shows: at every size the whole design, scaled to fit and centred, with bars
// of the backdrop colour beside it; the grip keeps the design's proportion.

#include "common/ChildProcess.h"
#include "common/DesignPicture.h"
#include "common/EditorCorners.h"
#include "common/HostedFormats.h"
#include "common/Pictures.h"
#include "common/PrivateJack.h"
#include "common/Sanitizers.h"
#include "common/StandaloneRun.h"
#include "common/XServer.h"
#include "ui/UiSettings.h"

#include <gtest/gtest.h>

using namespace vx9test;

namespace
{
/** Bounds for the programs and the windows; a healthy run takes a fraction of them. */
constexpr int kWaitMs = 20000;
constexpr int kStopLimitMs = 10000;

/** The editor opens at the design's size in a fresh home. */
constexpr int kOpenWidth = vx9ui::EditorSize::kDesignWidth;
constexpr int kOpenHeight = vx9ui::EditorSize::kDesignHeight;

/** The X window ids that xdotool printed, one a line. */
juce::StringArray windowIds (const std::string& text)
{
    auto ids = juce::StringArray::fromLines (juce::String (text).trim());
    ids.removeEmptyStrings();
    return ids;
}

juce::String sizeText (juce::Rectangle<int> r)
{
    return juce::String (r.getWidth()) + "x" + juce::String (r.getHeight());
}
} // namespace

TEST (Lv2HostWindowSize, WholeEditorShowsAtEveryImposedSizeAndTheGripKeepsItsProportion)
{
#if defined(VX9_TEST_ASAN) || defined(VX9_TEST_TSAN)
    // jalv is not built with the sanitizers, so it loads the plug-in of a sanitizer build only with
    // their run-time preloaded, and its GTK front end then hangs as it starts. The other builds run it.
    GTEST_SKIP() << "jalv cannot load the plug-in of a sanitizer build";
#endif
    for (const auto* program : { "jalv.gtk3", "jackd", "jack_wait", "Xvfb", "xdotool" })
        if (! onPath (program))
            GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";

    // The design as this process draws it, before any X server is about.
    const auto design = freshEditorPicture (kOpenWidth, kOpenHeight);
    const auto parts = partsAtTheEdges();
    const auto bundle = lv2BundleUnderTest();

    // A private X server and home (no settings file decides the size) and a JACK server.
    const PrivateDesktop desktop ("vx9-lv2-window-home");
    ASSERT_FALSE (desktop.display.empty()) << "Xvfb did not start";
    const PrivateJack jack (desktop, kHostedRate, kHostedBlock);
    ASSERT_TRUE (jack.ready) << "jackd did not start a dummy server\n" << jack.log();
    auto env = jack.environment();
    env.push_back ("LV2_PATH=" + bundle.getParentDirectory().getFullPathName().toStdString());

    const auto log = desktop.home.getChildFile ("jalv.log");
    const auto logPath = log.getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    Child jalv;
    const int error = jalv.start ({ "jalv.gtk3", "--jack-name=vx9-window", VX9_LV2_URI }, env, &actions);
    ::posix_spawn_file_actions_destroy (&actions);
    ASSERT_EQ (error, 0) << "jalv did not start: " << ::strerror (error);
    const juce::ScopeGuard stopJalv { [&jalv] {
        jalv.signal (SIGINT);
        if (! jalv.waitForExit (kStopLimitMs))
            jalv.signal (SIGKILL);
        jalv.waitForExit (kStopLimitMs);
    } };

    std::string problem;
    auto xdotool = [&] (std::vector<std::string> args) {
        return runXdotool (std::move (args), env, kWaitMs, problem, log);
    };

    // jalv's window, titled with the plug-in's name, holds a menu bar above the plug-in's window
    // (suil's frame, and in it the editor's window, both of the editor's size).
    const auto pid = std::to_string (jalv.id());
    const auto found = xdotool ({ "search", "--sync", "--onlyvisible", "--all", "--pid", pid, "--name", "^VX-9$" });
    ASSERT_TRUE (found) << problem;
    const auto hostWindow = windowIds (*found)[0].toStdString();
    const auto atOpening = windowOnScreen (hostWindow, env);
    juce::Rectangle<int> pluginArea;
    std::string pluginWindow;
    ASSERT_TRUE (waitUntil (
        [&] {
        const auto all = xdotool ({ "search", "--onlyvisible", "--pid", pid });
        for (const auto& id : windowIds (all.value_or ("")))
        {
            const auto area = windowOnScreen (id.toStdString(), env);
            if (id.toStdString() != hostWindow && area.getWidth() == kOpenWidth && area.getHeight() == kOpenHeight
                && area.getBottom() == atOpening.getBottom())
            {
                pluginWindow = id.toStdString();
                pluginArea = area;
                return true;
            }
        }
        return false;
        },
        kWaitMs, 100))
        << "no window of the editor's size " << kOpenWidth << "x" << kOpenHeight << " in jalv's window at "
        << atOpening.toString() << "\n"
        << log.loadFileAsString();
    const int menuBar = pluginArea.getY() - atOpening.getY();

    // The pointer rests off the windows: no hover, no tooltip.
    const juce::Point<int> rest { 1279, 799 };
    ASSERT_TRUE (xdotool ({ "mousemove", "--sync", std::to_string (rest.x), std::to_string (rest.y) })) << problem;

    // Waits until the plug-in's window has the size, then until it shows the design whole; the
    // window's place and what it shows then, or after kWaitMs.
    auto shownAt = [&] (const juce::String& size, juce::Rectangle<int>& area, juce::StringArray& differences) {
        juce::Image shown;
        waitUntil (
            [&] {
            area = windowOnScreen (pluginWindow, env);
            return sizeText (area) == size;
            },
            kWaitMs, 50);
        waitUntil (
            [&] {
            shown = grabScreen (desktop.display, area);
            differences = differencesFromDesign (shown, design, parts);
            return differences.isEmpty();
            },
            kWaitMs, 50);
        return shown;
    };

    struct Imposed
    {
        const char* name;
        int width, height;
    };
    const Imposed imposed[] = {
        { "wider than 16:9, bars left and right", 1280, 600 },
        { "taller than 16:9, bars above and below", 960, 600 },
        { "16:9 again", kOpenWidth, kOpenHeight },
    };
    for (const auto& s : imposed)
    {
        SCOPED_TRACE (juce::String (s.name) + ": " + juce::String (s.width) + "x" + juce::String (s.height));
        ASSERT_TRUE (
            xdotool ({ "windowsize", hostWindow, std::to_string (s.width), std::to_string (s.height + menuBar) }))
            << problem;
        const auto size = juce::String (s.width) + "x" + juce::String (s.height);
        juce::Rectangle<int> area;
        juce::StringArray differences;
        const auto shown = shownAt (size, area, differences);
        writeTestPicture (shown, "lv2-host-window-" + sizeText (area) + ".png");
        EXPECT_EQ (sizeText (area), size) << "the plug-in's window did not take the host's size";
        EXPECT_EQ (differences.joinIntoString ("\n"), "") << "(picture: lv2-host-window-" << sizeText (area) << ".png)";
    }

    // The user drags the editor's grip (its bottom right corner) right and a little down: the
    // editor keeps the dragged width at 16:9 and the host's window follows it.
    {
        SCOPED_TRACE ("the editor's grip dragged");
        constexpr int kGripInset = 4, kDragRight = 145, kDragDown = 20;
        const auto area = windowOnScreen (pluginWindow, env);
        const auto grip = area.getBottomRight() - juce::Point<int> (kGripInset, kGripInset);
        const auto to = grip + juce::Point<int> (kDragRight, kDragDown);
        const auto halfway = grip + (to - grip) / 2;
        auto moveTo = [] (juce::Point<int> p) {
            return std::vector<std::string> { "mousemove", "--sync", std::to_string (p.x), std::to_string (p.y) };
        };
        auto drag = moveTo (grip);
        for (const auto& step : { std::vector<std::string> { "mousedown", "1" }, moveTo (halfway), moveTo (to),
                                  std::vector<std::string> { "mouseup", "1" }, moveTo (rest) })
            drag.insert (drag.end(), step.begin(), step.end());
        ASSERT_TRUE (xdotool (drag)) << problem;
        const int width = area.getWidth() + kDragRight;
        const auto expected = juce::String (width) + "x" + juce::String (vx9ui::EditorSize::heightFor (width));
        juce::Rectangle<int> dragged;
        juce::StringArray differences;
        const auto shown = shownAt (expected, dragged, differences);
        EXPECT_EQ (sizeText (dragged), expected) << "the plug-in's window after the drag";
        writeTestPicture (shown, "lv2-host-window-dragged-" + sizeText (dragged) + ".png");
        EXPECT_EQ (differences.joinIntoString ("\n"), "")
            << "(picture: lv2-host-window-dragged-" << sizeText (dragged) << ".png)";
    }

    EXPECT_TRUE (jalv.running()) << jalv.describeExit() << "\n" << log.loadFileAsString();
}
