#include "cli/SnapshotCommand.h"

#include "cli/CommandLine.h"
#include "cli/OutputFile.h"
#include "cli/ParameterValues.h"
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
    return juce::String ("Usage: vx9 snapshot OUT.png [--width W] [--state FILE] [--set ID=VALUE ...]\n"
                         "\n"
                         "Draws the plug-in's window as a host would show it, without a display, and\n"
                         "writes the picture as a PNG file: for documentation, bug reports, or to see\n"
                         "what a saved state looks like. The editor first settles as it does on screen\n"
                         "(its own refresh and the plug-in's housekeeping tick a few times).\n"
                         "\n"
                         "Options:\n"
                         "  --width W         the window's width in pixels, ")
           + juce::String (Size::kMinWidth) + " to " + juce::String (Size::kMaxWidth) + " (default "
           + juce::String (Size::kDesignWidth) + ");\n"
                                                 "                    the height keeps 16:9 (540 at 960)\n"
                                                 "  --state FILE      load a saved plug-in state first, as a host does\n"
                                                 "  --set ID=VALUE    set a parameter after the state (repeatable); see\n"
                                                 "                    'vx9 params' for the ids and values\n"
                                                 "  -h, --help        show this help\n"
                                                 "\n"
                                                 "OUT must end in .png; it is written under a temporary name and renamed when\n"
                                                 "complete, never over the --state file.\n"
                                                 "\n"
                                                 "Exit status: 0 done; 1 a file could not be read or written; 2 bad command line.\n";
}

namespace
{
/** How often the editor and the plug-in tick before the picture is taken: enough for every
    follower of the processor's published values to settle. */
constexpr int kSettlingTicks = 5;

struct SnapshotOptions
{
    juce::String outPath;
    int width = vx9ui::EditorSize::kDesignWidth;
    juce::String statePath;
    juce::StringArray settings;
};

SnapshotOptions parseOptions (const juce::StringArray& args)
{
    SnapshotOptions options;
    bool widthGiven = false;
    ArgumentCursor cursor (args, "snapshot");
    while (cursor.next())
    {
        if (! cursor.isOption())
        {
            if (options.outPath.isNotEmpty())
                usageError ("snapshot", "unexpected argument '" + cursor.name() + "'");
            options.outPath = cursor.name();
        }
        else if (cursor.name() == "--width")
        {
            if (widthGiven)
                usageError ("snapshot", "--width given twice");
            widthGiven = true;
            const auto text = cursor.value();
            double width = 0.0;
            if (! parseNumber (text, width) || width != std::floor (width) || width < vx9ui::EditorSize::kMinWidth
                || width > vx9ui::EditorSize::kMaxWidth)
                valueError ("--width must be a whole number of pixels from " + juce::String (vx9ui::EditorSize::kMinWidth)
                            + " to " + juce::String (vx9ui::EditorSize::kMaxWidth) + ", got '" + text + "'");
            options.width = (int) width;
        }
        else if (cursor.name() == "--set")
        {
            options.settings.add (cursor.value());
        }
        else if (! cursor.takeFileName ("--state", options.statePath))
        {
            cursor.unknownOption();
        }
    }
    if (options.outPath.isEmpty())
        usageError ("snapshot", "missing picture file to write");
    if (! options.outPath.endsWithIgnoreCase (".png"))
        usageError ("snapshot", "the picture file must end in .png, got '" + options.outPath + "'");
    return options;
}

/** The editor at the width, settled, as a PNG file's bytes. */
juce::MemoryBlock renderEditor (VX9AudioProcessor& processor, int width)
{
    VX9AudioProcessorEditor editor (processor);
    const int openedWidth = editor.getWidth();
    editor.setSize (width, vx9ui::EditorSize::heightFor (width));
    for (int tick = 0; tick < kSettlingTicks; ++tick)
    {
        processor.timerCallback();
        editor.timerCallback();
    }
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
    if (options.statePath.isNotEmpty())
        loadStateInto (processor, readStateFile (resolvePath (options.statePath), options.statePath), options.statePath);
    applySettings (processor, readAssignments (processor, options.settings, "snapshot"));

    const auto outFile = resolvePath (options.outPath);
    if (options.statePath.isNotEmpty() && isSameFile (resolvePath (options.statePath), outFile))
        runError ("cannot write " + quoted (options.outPath) + ": it is the --state file");
    const auto target = checkOutputTarget (outFile, options.outPath);

    PendingFile picture (target, options.outPath, renderEditor (processor, options.width));
    picture.commit();
    printOut ("vx9: wrote " + quoted (options.outPath) + " (" + juce::String (options.width) + " x "
              + juce::String (vx9ui::EditorSize::heightFor (options.width)) + ")");
    return kExitOk;
}
} // namespace vx9::cli
