// Runs the built Standalone application on a private X server and drives its editor the way a
// user does, with real X mouse and key events (xdotool): a click on the VCA chip, a click on the
// FET chip, then Ctrl+Z, then the window's close button. The application saves the plug-in's
// state when its window is closed; that saved state says what the clicks and the key did to the
// processor.

#include "common/EditorCorners.h"
#include "common/Pictures.h"
#include "common/StandaloneRun.h"
#include "common/StateBlobs.h"
#include "common/XServer.h"
#include "plugin/ParameterIds.h"
#include "ui/EditorLayout.h"
#include "ui/Palette.h"
#include "ui/UiSettings.h"

#include "../common/NamedValues.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

using namespace vx9test;

namespace
{
/** Waits for X and for the application: generous, for sanitizer builds on a busy machine. */
constexpr int kWaitMs = 20000;

/** The editor's size when no settings say otherwise (the application runs in a fresh home). */
constexpr int kEditorWidth = vx9ui::EditorSize::kDesignWidth;
constexpr int kEditorHeight = vx9ui::EditorSize::kDesignHeight;

/** Where a character chip lies in an editor picture. */
juce::Rectangle<int> chipPixels (int chip)
{
    const auto mapping = vx9ui::designMappingFor (kEditorWidth, kEditorHeight);
    const auto cell = vx9ui::makeEditorLayout (0).characterCells[(size_t) chip];
    return cell.toFloat().transformedBy (mapping.transform).getSmallestIntegerContainer();
}

/** A point of a design rectangle in screen pixels, for the editor at editorOnScreen. */
juce::Point<int> onScreen (juce::Rectangle<int> editorOnScreen, juce::Point<float> design)
{
    const auto mapping = vx9ui::designMappingFor (kEditorWidth, kEditorHeight);
    return editorOnScreen.getPosition() + design.transformedBy (mapping.transform).roundToInt();
}

/** The mean colourfulness inside a chip (the spread of the channels, 0..1): the lit chip wears
    the accent gradient, the others are grey washes on the near-black backdrop. */
float chipColourfulness (const juce::Image& editor, int chip)
{
    const auto area = chipPixels (chip).reduced (4);
    float sum = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = editor.getPixelAt (x, y);
            const auto high = std::max ({ c.getRed(), c.getGreen(), c.getBlue() });
            const auto low = std::min ({ c.getRed(), c.getGreen(), c.getBlue() });
            sum += (float) (high - low) / 255.0f;
        }
    return sum / (float) (area.getWidth() * area.getHeight());
}

/** The character chip drawn lit in an editor picture, or -1 when no chip clearly is. */
int litChip (const juce::Image& editor)
{
    int lit = -1;
    for (int chip = 0; chip < 4; ++chip)
        if (chipColourfulness (editor, chip) > 0.25f)
        {
            if (lit >= 0)
                return -1;
            lit = chip;
        }
    return lit;
}

/** Grabs an area of the screen until a picture satisfies the condition or kWaitMs pass; the
    last picture either way. */
juce::Image waitForPicture (const std::string& display, juce::Rectangle<int> area,
                            const std::function<bool (const juce::Image&)>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) kWaitMs;
    for (;;)
    {
        auto picture = grabScreen (display, area);
        if ((picture.isValid() && condition (picture)) || juce::Time::getMillisecondCounter() >= end)
            return picture;
        juce::Thread::sleep (50);
    }
}

/** The "name=value" lines of xdotool's --shell output. */
juce::StringPairArray shellValues (const std::string& text)
{
    juce::StringPairArray values;
    for (const auto& line : juce::StringArray::fromLines (juce::String (text)))
        if (line.containsChar ('='))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    return values;
}

/** The plug-in state that the Standalone application saved into its settings file. */
juce::MemoryBlock savedFilterState (const juce::File& settings)
{
    juce::MemoryBlock blob;
    if (auto xml = juce::parseXML (settings))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == "filterState")
                blob.fromBase64Encoding (value->getStringAttribute ("val"));
    return blob;
}

/** A parameter's value in a saved state (the value tree's PARAM children), or NaN. */
double savedParameter (const juce::MemoryBlock& blob, const juce::ParameterID& id)
{
    const auto tree = treeOfBlob (blob);
    for (const auto& child : tree)
        if (child.hasType ("PARAM") && child.getProperty ("id").toString() == id.getParamID())
            return (double) child.getProperty ("value");
    return std::numeric_limits<double>::quiet_NaN();
}
} // namespace

TEST (StandaloneEditor, ChipClicksAndCtrlZFromRealXEventsReachTheSavedState)
{
    const juce::File app { VX9_STANDALONE_PATH };
    ASSERT_TRUE (app.existsAsFile()) << app.getFullPathName();
    // What the window shows in its corners, drawn here before any X server is about.
    const auto backdrop = freshEditorCorners (kEditorWidth, kEditorHeight);

    // A private X server and home: the user's settings are neither read nor touched.
    const PrivateDesktop desktop ("vx9-standalone-editor-home");
    ASSERT_FALSE (desktop.display.empty()) << "Xvfb did not start: scripts/install-deps.sh installs xvfb";
    ASSERT_TRUE (desktop.home.isDirectory());
    const auto& display = desktop.display;
    const auto& home = desktop.home;
    const auto log = home.getChildFile ("standalone.log");
    const auto env = desktop.environment();

    std::string problem;
    ASSERT_TRUE (runProgram ({ "xdotool", "version" }, env, kWaitMs, &problem))
        << problem << "\nscripts/install-deps.sh installs xdotool";

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    const auto logPath = log.getFullPathName().toStdString();
    ::posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    Child standalone;
    const int error = standalone.start ({ app.getFullPathName().toStdString() }, env, &actions);
    ::posix_spawn_file_actions_destroy (&actions);
    ASSERT_EQ (error, 0) << ::strerror (error);

    auto xdotool = [&] (std::vector<std::string> args) {
        return runXdotool (std::move (args), env, kWaitMs, problem, log);
    };

    // The main window, once it is mapped.
    const auto found = xdotool ({ "search", "--sync", "--onlyvisible", "--pid", std::to_string (standalone.id()) });
    ASSERT_TRUE (found) << problem;
    const auto window = juce::StringArray::fromLines (juce::String (*found))[0].trim().toStdString();
    const auto geometryText = xdotool ({ "getwindowgeometry", "--shell", window });
    ASSERT_TRUE (geometryText) << problem;
    const auto geometry = shellValues (*geometryText);
    const juce::Rectangle<int> windowOnScreen { geometry["X"].getIntValue(), geometry["Y"].getIntValue(),
                                                geometry["WIDTH"].getIntValue(), geometry["HEIGHT"].getIntValue() };

    // The window draws its own frame: an equal border left, right and below, and above the
    // editor the title bar (and the notice that the input is muted). The editor fills the rest.
    const int border = (windowOnScreen.getWidth() - kEditorWidth) / 2;
    const juce::Rectangle<int> editorOnScreen { windowOnScreen.getX() + border,
                                                windowOnScreen.getBottom() - border - kEditorHeight, kEditorWidth,
                                                kEditorHeight };
    const auto showsBackdropInCorners = [&] (const juce::Image& picture) { return showsCorners (picture, backdrop); };
    auto editorPicture = waitForPicture (display, editorOnScreen, showsBackdropInCorners);
    if (! showsBackdropInCorners (editorPicture))
    {
        writeTestPicture (grabScreen (display, windowOnScreen), "standalone-editor-not-found.png");
        FAIL() << "no editor backdrop at " << editorOnScreen.toString() << " in the window at "
               << windowOnScreen.toString() << " (corners " << cornersText (cornerPixels (editorPicture))
               << ", expected " << cornersText (backdrop) << ", standalone-editor-not-found.png)\n"
               << log.loadFileAsString();
    }
    EXPECT_EQ (litChip (editorPicture), 0) << "a fresh state shows AUTO lit";

    // Click a chip, then rest the pointer on the bare backdrop (no hover, no tooltip), and wait
    // until the editor shows the chip lit: the application has handled the click.
    const auto rest = onScreen (editorOnScreen, { 3.0f, 3.0f });
    auto clickChip = [&] (int chip) {
        const auto centre = onScreen (editorOnScreen,
                                      vx9ui::makeEditorLayout (0).characterCells[(size_t) chip].toFloat().getCentre());
        return xdotool ({ "mousemove", "--sync", std::to_string (centre.x), std::to_string (centre.y), "click", "1",
                          "mousemove", "--sync", std::to_string (rest.x), std::to_string (rest.y) })
            .has_value();
    };
    auto waitForLit = [&] (int chip) {
        editorPicture = waitForPicture (display, editorOnScreen,
                                        [chip] (const juce::Image& p) { return litChip (p) == chip; });
        return litChip (editorPicture) == chip;
    };

    ASSERT_TRUE (clickChip (kCharacterVca)) << problem;
    ASSERT_TRUE (waitForLit (kCharacterVca)) << "VCA not lit after a click on it";
    writeTestPicture (editorPicture, "standalone-editor-vca-clicked.png");

    ASSERT_TRUE (clickChip (kCharacterFet)) << problem;
    ASSERT_TRUE (waitForLit (kCharacterFet)) << "FET not lit after a click on it";
    writeTestPicture (editorPicture, "standalone-editor-fet-clicked.png");

    // Keys go to the window that has the X input focus, then to the component with JUCE's
    // keyboard focus (the chips, which pass Ctrl+Z on to the editor).
    ASSERT_TRUE (xdotool ({ "windowfocus", "--sync", window })) << problem;
    ASSERT_TRUE (xdotool ({ "key", "ctrl+z" })) << problem;
    EXPECT_TRUE (waitForLit (kCharacterVca))
        << "VCA not lit again after Ctrl+Z (lit: " << litChip (editorPicture) << ")";
    writeTestPicture (editorPicture, "standalone-editor-after-undo.png");

    // Close the window with its close button, as a user does: the application saves the plug-in
    // state, then quits (an interrupt would quit without saving it). JUCE draws the title bar
    // inside the border; the close button is its rightmost button, 1.2 title bars wide.
    const auto closeX = windowOnScreen.getRight() - border - 15, closeY = windowOnScreen.getY() + border + 10;
    ASSERT_TRUE (xdotool ({ "mousemove", "--sync", std::to_string (closeX), std::to_string (closeY), "click", "1" }))
        << problem;
    const bool quit = waitForExitMovingThePointer (standalone, env, { closeX, closeY });
    if (! quit)
        standalone.signal (SIGKILL);
    ASSERT_TRUE (quit) << "still running after a click on the close button\n" << log.loadFileAsString();
    EXPECT_TRUE (WIFEXITED (standalone.status) && WEXITSTATUS (standalone.status) == 0)
        << standalone.describeExit() << "\n"
        << log.loadFileAsString();

    // Both clicks and the key reached the processor, in order: VCA, FET, one step back to VCA.
    // A lost click or a lost key leaves AUTO or FET.
    const auto settings = home.getChildFile (".config/VX-9.settings");
    const auto state = savedFilterState (settings);
    ASSERT_GT (state.getSize(), 8u) << "no plug-in state saved in " << settings.getFullPathName() << ":\n"
                                    << settings.loadFileAsString();
    const auto character = savedParameter (state, IDs::character);
    EXPECT_EQ (character, (double) kCharacterVca) << "saved character: " << character << "\n" << textOfBlob (state);
}
