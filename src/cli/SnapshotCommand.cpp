/*
 * Implements "vx9 snapshot". The options are parsed, the starting state and --set values are
 * loaded into a fresh processor, and the PNG target is checked against the state file and the
 * inputs. renderEditor then opens the editor at the requested width and lets a SnapshotTimeline
 * play the --learn and --play files through it. It ticks the processor's and the editor's timers,
 * captures the editor and encodes it as PNG. The picture's bytes reach a PendingFile only after
 * encoding succeeded, and the file is committed from there.
 */
#include "cli/SnapshotCommand.h"

#include "cli/CommandLine.h"
#include "cli/InputFile.h"
#include "cli/OptionParser.h"
#include "cli/OutputFile.h"
#include "cli/ParameterValues.h"
#include "cli/SnapshotTimeline.h"
#include "cli/StartingState.h"
#include "cli/StateFile.h"
#include "plugin/PluginProcessor.h"
#include "ui/PluginEditor.h"
#include "ui/UiSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vx9::cli
{
juce::String snapshotHelp()
{
    using Size = vx9ui::EditorSize;
    // The width range and default in the help come from EditorSize, so the text follows those
    // constants.
    return juce::String ("Usage: vx9 snapshot OUT.png [--width W] [--state FILE] [--set ID=VALUE ...]\n"
                         "                    [--learn IN [--listening SECONDS]] [--play IN]\n"
                         "\n"
                         "Draws the plug-in's window as a host would show it, without a display, and\n"
                         "writes the picture as a PNG file: for documentation, bug reports, or to see\n"
                         "what a saved state looks like. The editor first settles as it does on screen\n"
                         "(its own refresh and the plug-in's housekeeping tick a few times).\n"
                         "\n"
                         "Options:\n"
                         "  --width W         the window's width in pixels, ")
           + juce::String (Size::kMinWidth) + " to " + juce::String (Size::kMaxWidth) + " (default "
           + juce::String (Size::kDesignWidth)
           + ");\n"
             "                    the height keeps 16:9 (540 at 960)\n"
             "  --state FILE      load a saved plug-in state first, as a host does\n"
             "  --set ID=VALUE    set a parameter after the state (repeatable); see\n"
             "                    'vx9 params' for the ids and values\n"
             "  --learn IN        press LEARN and let it listen to the sound file IN (played\n"
             "                    in a loop while it needs more); the picture shows the\n"
             "                    editor after the run, with TARGET\n"
             "  --listening SECONDS\n"
             "                    with --learn: take the picture while Learn is still\n"
             "                    listening, after it has heard SECONDS of audio (its\n"
             "                    progress ring and hint)\n"
             "  --play IN         play the sound file IN through the plug-in (after --learn)\n"
             "                    so the meters, the ring and the level history show it\n"
             "  -h, --help        show this help\n"
             "\n"
             "OUT must end in .png; it is written under a temporary name and renamed when\n"
             "complete, never over the --state file or an input.\n"
             "\n"
             "Exit status: 0 done; 1 a file could not be read or written; 2 bad command line.\n";
}

namespace
{
/** How often the editor and the plug-in tick before the picture is taken: enough for every
    follower of the processor's published values to settle. */
constexpr int kSettlingTicks = 5;
/** The longest --listening: a run has always decided long before. */
constexpr double kMostListeningSeconds = 60.0;

// listeningSeconds stays 0 when --listening is not given, and the checks below read 0 as "not
// given".
struct SnapshotOptions
{
    juce::String outPath;
    int width = vx9ui::EditorSize::kDesignWidth;
    juce::String statePath;
    juce::StringArray settings;
    juce::String learnPath, playPath;
    double listeningSeconds = 0.0;
};

SnapshotOptions parseOptions (const juce::StringArray& args)
{
    SnapshotOptions options;
    OptionParser parser ("snapshot");
    parser.atMostPositionals (1)
        .value (
            "--width",
            [&] (const juce::String& text) {
        double width = 0.0;
        // Only whole pixel counts within the editor's range pass: with the bounds from EditorSize,
        // "960" passes and "960.5" fails.
        if (! parseNumber (text, width) || width != std::floor (width) || width < vx9ui::EditorSize::kMinWidth
            || width > vx9ui::EditorSize::kMaxWidth)
            valueError ("--width must be a whole number of pixels from " + juce::String (vx9ui::EditorSize::kMinWidth)
                        + " to " + juce::String (vx9ui::EditorSize::kMaxWidth) + ", got '" + text + "'");
        options.width = (int) width;
            },
            OptionParser::Repeat::refused)
        .value ("--set", [&] (const juce::String& text) { options.settings.add (text); })
        .value (
            "--listening",
            [&] (const juce::String& text) {
        // Written as "not above 0" so that a NaN, which fails every comparison, is refused too.
        if (! parseNumber (text, options.listeningSeconds) || ! (options.listeningSeconds > 0.0)
            || options.listeningSeconds > kMostListeningSeconds)
            valueError ("--listening must be a number of seconds above 0 and at most "
                        + juce::String (kMostListeningSeconds) + ", got '" + text + "'");
            },
            OptionParser::Repeat::refused)
        .fileName ("--state", options.statePath)
        .fileName ("--learn", options.learnPath)
        .fileName ("--play", options.playPath);
    const auto positionals = parser.parse (args);
    // At most one positional is allowed, so the picture path is either it or empty.
    if (! positionals.isEmpty())
        options.outPath = positionals[0];
    if (options.outPath.isEmpty())
        usageError ("snapshot", "missing picture file to write");
    // The check ignores case, so "shot.PNG" is accepted.
    if (! options.outPath.endsWithIgnoreCase (".png"))
        usageError ("snapshot", "the picture file must end in .png, got '" + options.outPath + "'");
    if (options.listeningSeconds > 0.0 && options.learnPath.isEmpty())
        usageError ("snapshot", "--listening needs --learn IN");
    // Playing a file after a Learn that is still listening would feed that file to Learn, so the
    // two are refused together.
    if (options.listeningSeconds > 0.0 && options.playPath.isNotEmpty())
        usageError ("snapshot", "--play cannot follow --listening: Learn would go on listening to it");
    return options;
}

/** Lets the editor's timeline play what the options ask for: Learn first, then the file to play. */
void playOptions (SnapshotTimeline& timeline, const SnapshotOptions& options)
{
    // The format manager is local, and the readers opened with it end at the end of their block.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    if (options.learnPath.isNotEmpty())
    {
        auto reader = openInput (formats, resolvePath (options.learnPath), options.learnPath);
        printErr (
            "vx9: learning " + quoted (options.learnPath)
            + (options.listeningSeconds > 0.0 ? juce::String() : juce::String (" (and measuring its drive EQ table)")));
        // learn returns whether Learn decided; with --listening, deciding early means the picture
        // shows the learned editor, not the listening one.
        const bool decided = timeline.learn (*reader, options.learnPath, options.listeningSeconds);
        if (options.listeningSeconds > 0.0 && decided)
            printErr ("vx9: Learn decided before it had heard " + formatNumber (options.listeningSeconds)
                      + " s: the picture shows it learned");
    }
    // --play runs after Learn, so the meters show the file played with the learned settings.
    if (options.playPath.isNotEmpty())
    {
        auto reader = openInput (formats, resolvePath (options.playPath), options.playPath);
        timeline.play (*reader, options.playPath);
    }
}

/** The editor at the width, after the playing that the options ask for, settled, as a PNG
    file's bytes. */
juce::MemoryBlock renderEditor (VX9AudioProcessor& processor, const SnapshotOptions& options)
{
    const int width = options.width;
    VX9AudioProcessorEditor editor (processor);
    const int openedWidth = editor.getWidth();
    // The height follows the width through heightFor: 540 at the design width of 960.
    editor.setSize (width, vx9ui::EditorSize::heightFor (width));
    // The editor's clock follows the timeline's audio from here: the picture does not depend on
    // how fast the tool runs.
    SnapshotTimeline timeline (processor, editor);
    playOptions (timeline, options);
    // Each tick runs the processor's housekeeping first and the editor's refresh after it,
    // kSettlingTicks times.
    for (int tick = 0; tick < kSettlingTicks; ++tick)
    {
        processor.timerCallback();
        editor.timerCallback();
    }
    // Captured at the size set above, before the opened width is restored.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());

    // A picture is no user resizing the window: the stored width stays as it was.
    editor.setSize (openedWidth, vx9ui::EditorSize::heightFor (openedWidth));

    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (image, png))
        runError ("cannot encode the picture as PNG");
    return png.getMemoryBlock();
}
} // namespace

int runSnapshotCommand (const juce::StringArray& args)
{
    const auto options = parseOptions (args);

    VX9AudioProcessor processor;
    // No Learn choices are passed here; the --set values are applied straight after the state.
    applySettings (processor, loadStartingState (processor, { options.statePath, options.settings }, "snapshot"));

    const auto outFile = resolvePath (options.outPath);
    // These checks run before the editor is drawn, so a bad target costs no rendering.
    if (options.statePath.isNotEmpty() && isSameFile (resolvePath (options.statePath), outFile))
        runError ("cannot write " + quoted (options.outPath) + ": it is the --state file");
    const auto target = checkOutputTarget (outFile, options.outPath);

    // Both input paths are checked alike; an empty one was not given and is skipped.
    for (const auto* input : { &options.learnPath, &options.playPath })
        if (input->isNotEmpty() && isSameFile (resolvePath (*input), outFile))
            runError ("cannot write " + quoted (options.outPath) + ": it is an input");

    // renderEditor runs first, so the PendingFile is created only once the PNG bytes exist; commit
    // puts them at OUT.
    PendingFile picture (target, options.outPath, renderEditor (processor, options));
    picture.commit();
    // The height printed is computed from the requested width, the same way the editor was sized.
    printOut ("vx9: wrote " + quoted (options.outPath) + " (" + juce::String (options.width) + " x "
              + juce::String (vx9ui::EditorSize::heightFor (options.width)) + ")");
    return kExitOk;
}
} // namespace vx9::cli
