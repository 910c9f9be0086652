#pragma once

// The built Standalone application, run as a user runs it on a test's own desktop, and driven
// with real X events (xdotool).

#include "common/ChildProcess.h"
#include "common/EditorCorners.h"
#include "common/XServer.h"
#include "ui/EditorLayout.h"
#include "ui/UiSettings.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace vx9test
{
/** Waits for X and for the application: generous, for sanitizer builds on a busy machine. */
inline constexpr int kStandaloneWaitMs = 20000;

/** Asks again and again, every pollMs, until the condition holds or limitMs pass; whether it held. */
inline bool waitUntil (const std::function<bool()>& condition, int limitMs, int pollMs = 10)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (pollMs);
    }
    return true;
}

/** Waits up to kStandaloneWaitMs for an application to end after the event that ends it. The
    framework reads its X connection only when new data arrives there, so an event that came in
    while it was drawing can wait for the next one (a slow sanitizer build draws for long): small
    pointer moves between `rest` (where the pointer is) and the pixel beside it follow until the
    application ends, as a user's hand on the mouse would. */
inline bool waitForExitMovingThePointer (Child& app, const std::vector<std::string>& env, juce::Point<int> rest)
{
    /** How long the wait lasts before the pointer moves again. */
    constexpr int kMoveEveryMs = 500;
    int moves = 0;
    return waitUntil (
        [&] {
        if (app.waitForExit (kMoveEveryMs))
            return true;
        const auto at = rest + juce::Point<int> (++moves % 2, 0);
        runProgram ({ "xdotool", "mousemove", std::to_string (at.x), std::to_string (at.y) }, env, kStandaloneWaitMs);
        return false;
        },
        kStandaloneWaitMs);
}

class StandaloneRun
{
public:
    /** Starts the application with the environment (which names its display and its home); what
        it prints goes to standalone.log in the home folder. startError is the errno of a failed
        start, 0 when it runs. */
    StandaloneRun (const juce::File& homeIn, const std::vector<std::string>& envIn) : home (homeIn), env (envIn)
    {
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init (&actions);
        const auto logPath = logFile().getFullPathName().toStdString();
        ::posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        startError = app.start ({ VX9_STANDALONE_PATH }, env, &actions);
        ::posix_spawn_file_actions_destroy (&actions);
    }

    /** What the application printed. */
    juce::String log() const { return logFile().loadFileAsString(); }

    /** Runs xdotool with the arguments on the application's display: its output, or nothing, and
        then what went wrong (with the application's log) in problem. */
    std::optional<std::string> xdotool (std::vector<std::string> args)
    {
        return runXdotool (std::move (args), env, kStandaloneWaitMs, problem, logFile());
    }

    /** Waits for the main window to be mapped and reads where it lies (window, windowOnScreen). */
    bool findWindow()
    {
        const auto found = xdotool ({ "search", "--sync", "--onlyvisible", "--pid", std::to_string (app.id()) });
        if (! found)
            return false;
        window = juce::StringArray::fromLines (juce::String (*found))[0].trim().toStdString();
        const auto geometry = xdotool ({ "getwindowgeometry", "--shell", window });
        if (! geometry)
            return false;
        juce::StringPairArray values;
        for (const auto& line : juce::StringArray::fromLines (juce::String (*geometry)))
            if (line.containsChar ('='))
                values.set (line.upToFirstOccurrenceOf ("=", false, false),
                            line.fromFirstOccurrenceOf ("=", false, false));
        windowOnScreen = { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(),
                           values["HEIGHT"].getIntValue() };
        return ! windowOnScreen.isEmpty();
    }

    /** Where the editor lies on the screen, at the size it opens with in a fresh home. The window
        draws its own frame: an equal border left, right and below, and above the editor the title
        bar (and the notice when the input is muted); the editor fills the rest. */
    juce::Rectangle<int> editorOnScreen() const
    {
        const int border = (windowOnScreen.getWidth() - kEditorWidth) / 2;
        return { windowOnScreen.getX() + border, windowOnScreen.getBottom() - border - kEditorHeight, kEditorWidth,
                 kEditorHeight };
    }

    /** Waits until the screen shows the editor's backdrop in its corners (the colours the
        editor draws there, see freshEditorCorners): the application is up and handles events. */
    bool waitForEditor (const std::string& display, const std::array<juce::Colour, 3>& backdrop) const
    {
        return waitUntil ([&] { return showsCorners (grabScreen (display, editorOnScreen()), backdrop); },
                          kStandaloneWaitMs, kPollMs);
    }

    /** A point of the editor's design on the screen. */
    juce::Point<int> onScreen (juce::Point<float> design) const
    {
        const auto mapping = vx9ui::designMappingFor (kEditorWidth, kEditorHeight);
        return editorOnScreen().getPosition() + design.transformedBy (mapping.transform).roundToInt();
    }

    /** A left click at a point of the editor's design, the pointer then resting on the bare
        backdrop (no hover, no tooltip). */
    bool click (juce::Point<float> design)
    {
        const auto at = onScreen (design), rest = onScreen (kRestingPoint);
        return xdotool ({ "mousemove", "--sync", std::to_string (at.x), std::to_string (at.y), "click", "1",
                          "mousemove", "--sync", std::to_string (rest.x), std::to_string (rest.y) })
            .has_value();
    }

    /** Ctrl+Q from the keyboard into the window, with the input focus, then waits for the
        application to end (see waitForExitMovingThePointer), killing it when it does not. */
    bool quitWithCtrlQ()
    {
        if (! xdotool ({ "windowfocus", "--sync", window }) || ! xdotool ({ "key", "ctrl+q" }))
            return false;
        const bool ended = waitForExitMovingThePointer (app, env, onScreen (kRestingPoint));
        if (! ended)
            stop();
        return ended;
    }

    /** Waits for the application to end; kills it when it does not within kStandaloneWaitMs. */
    bool waitForExit()
    {
        const bool ended = app.waitForExit (kStandaloneWaitMs);
        if (! ended)
            stop();
        return ended;
    }

    /** True when it ended by itself with status 0. */
    bool exitedCleanly() const { return WIFEXITED (app.status) && WEXITSTATUS (app.status) == 0; }

    /** The settings file it reads at start and writes on quit, in a home folder. */
    static juce::File settingsFileOf (const juce::File& home) { return home.getChildFile (".config/VX-9.settings"); }
    /** The settings file of this run. */
    juce::File settingsFile() const { return settingsFileOf (home); }

    /** One value of the settings file (a PropertiesFile's <VALUE name="..." val="..."/>). */
    juce::String savedSetting (const juce::String& name) const
    {
        if (auto xml = juce::parseXML (settingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == name)
                    return value->getStringAttribute ("val");
        return {};
    }

    /** The plug-in state that the application saved into its settings file. */
    juce::MemoryBlock savedPluginState() const
    {
        juce::MemoryBlock blob;
        blob.fromBase64Encoding (savedSetting ("filterState"));
        return blob;
    }

    /** The editor's size when no settings say otherwise. */
    static constexpr int kEditorWidth = vx9ui::EditorSize::kDesignWidth;
    static constexpr int kEditorHeight = vx9ui::EditorSize::kDesignHeight;
    /** How often a wait looks again. */
    static constexpr int kPollMs = 50;
    /** A point of the design on the bare backdrop, where the pointer rests between clicks. */
    static inline const juce::Point<float> kRestingPoint { 3.0f, 3.0f };

    Child app;
    int startError = 0;
    std::string window;
    juce::Rectangle<int> windowOnScreen;
    std::string problem;

private:
    void stop()
    {
        app.signal (SIGKILL);
        app.waitForExit (kStandaloneWaitMs);
    }

    juce::File logFile() const { return home.getChildFile ("standalone.log"); }

    const juce::File home;
    const std::vector<std::string> env;
};
} // namespace vx9test
