// A small LV2 host for the editor test: loads the built bundle through JUCE's LV2 host, opens the
// plug-in's editor, shows it in a window on the X display named by DISPLAY and reads back what
// the window shows. It runs as a process of its own so that X is opened once, from the start,
// with the test's private server. It reports on standard output, one "name=value" a line:
//   editor=<width>x<height>     the hosted editor's size
//   snapshot=<ARGB>             a corner pixel of createComponentSnapshot of the hosted editor
//   screen=<ARGB>,<ARGB>,...    three corner pixels of the editor's window on the screen
//   x-errors=<n>                X protocol errors so far (see countXErrorsInsteadOfExiting)
// and writes lv2-editor-snapshot.png and lv2-editor-screen.png into the build's pictures folder.
// Exits with 0 when it got that far, 1 with a message on standard error when it did not.
//
// Usage: vx9_lv2_editor_probe <bundle folder>

#include "common/EditorCorners.h"
#include "common/Pictures.h"
#include "common/XServer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace juce
{
// JUCE's Linux message loop step (juce_linux_Messaging.cpp): the probe drives the loop itself,
// as an LV2 host drives it from its idle callback.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
/** How long the probe waits for the editor to show: generous, for sanitizer builds. */
constexpr int kWaitMs = 20000;

int fail (const juce::String& message)
{
    std::cerr << message << std::endl;
    return 1;
}

/** Runs the message loop for a while: the host's timers, the plug-in UI's idle calls, X events. */
void pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: vx9_lv2_editor_probe <bundle folder>");
    const juce::File bundle { juce::String (argv[1]) };
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return fail ("DISPLAY is not set");

    vx9test::countXErrorsInsteadOfExiting();
    const juce::ScopedJuceInitialiser_GUI gui;

    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false);
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, VX9_LV2_URI);
    if (found.size() != 1)
        return fail ("the host finds no plug-in <" VX9_LV2_URI ">");
    if (found[0]->lastFileModTime != bundle.getLastModificationTime())
        return fail ("an installed bundle with the URI <" VX9_LV2_URI "> shadows the built one");

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], kRate, kBlock, error);
    if (plugin == nullptr)
        return fail ("the host cannot instantiate the plug-in: " + error);
    plugin->setRateAndBufferSizeDetails (kRate, kBlock);
    plugin->prepareToPlay (kRate, kBlock);
    if (! plugin->hasEditor())
        return fail ("the host sees no editor in the bundle");

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr)
        return fail ("the host could not create the editor");
    std::cout << "editor=" << editor->getWidth() << "x" << editor->getHeight() << std::endl;

    // A window of its own, as a host's plug-in window.
    editor->setTopLeftPosition (40, 40);
    editor->setVisible (true);
    editor->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    pump (100);

    // JUCE 7.0.5's LV2 host learns the size of the plug-in's window only from a resize that it
    // sees after it has found the window; the plug-in's first one can come before, and the view
    // then stays 1 x 1 (a black window) in about half of the runs. The host resizing its window
    // once, as a user dragging its edge does, makes the plug-in size its window again.
    const auto size = editor->getBounds();
    editor->setSize (size.getWidth(), size.getHeight() + 1);
    pump (50);
    editor->setSize (size.getWidth(), size.getHeight());

    // The plug-in draws into a window of its own inside the host's (XEmbed): read the screen.
    const auto area = editor->getScreenBounds();
    const auto backdrop = vx9test::freshEditorCorners (area.getWidth(), area.getHeight());
    juce::Image screen;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) kWaitMs;
    do
    {
        pump (50);
        screen = vx9test::grabScreen (display, area);
    } while (! vx9test::showsCorners (screen, backdrop) && juce::Time::getMillisecondCounter() < end);

    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
    vx9test::writeTestPicture (snapshot, "lv2-editor-snapshot.png");
    std::cout << "snapshot=" << vx9test::cornersText (vx9test::cornerPixels (snapshot)) << std::endl;

    if (! screen.isValid())
        return fail ("cannot read the screen of " + juce::String (display) + " at " + area.toString());
    vx9test::writeTestPicture (screen, "lv2-editor-screen.png");
    std::cout << "screen=" << vx9test::cornersText (vx9test::cornerPixels (screen)) << std::endl;
    std::cout << "x-errors=" << vx9test::xErrorCount() << std::endl;

    // Close the window the way a host does: the editor goes, then the plug-in. JUCE 7.0.5's
    // XEmbedComponent posts callbacks that hold a plain pointer to itself, so the pending ones
    // are delivered while the editor still exists, and the loop does not run once it is gone.
    editor->removeFromDesktop();
    pump (100);
    editor.reset();
    plugin->releaseResources();
    plugin.reset();
    return 0;
}
