#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
class StandaloneFilterWindow;
}

namespace vx9::standalone
{
/** The VX-9 application: the framework's standalone window, which plays the plug-in through the
    audio device chosen in its settings (ALSA or JACK) and shows its editor, with what a Linux
    desktop application owes its user: a clear message instead of a crash when there is no
    display, and Ctrl+Q to quit. Settings (audio device, window position, the plug-in's state)
    live in ~/.config/VX-9.settings, read at start and written on quit. Message thread. */
class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp();
    ~StandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    /** Exits with a message and a failure status when no display can be opened; otherwise opens
        the window, which creates the plug-in and starts the audio device. */
    void initialise (const juce::String& commandLine) override;
    /** Closes the window (it saves its position and the audio settings) and writes the settings. */
    void shutdown() override;
    /** A normal quit (Ctrl+Q, the desktop's request): saves the plug-in's state, closes any open
        dialog, then quits. */
    void systemRequestedQuit() override;

private:
    juce::ApplicationProperties settings;
    /** Turns the application's key presses (Ctrl+Q) into its commands. */
    juce::ApplicationCommandManager commands;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace vx9::standalone
