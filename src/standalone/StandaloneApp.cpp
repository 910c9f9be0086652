#include "standalone/StandaloneApp.h"

#include "standalone/GraphicalDisplay.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

namespace vx9::standalone
{
namespace
{
/** How long a quit waits for open dialogs to close before it asks again. */
constexpr int kModalRetryMs = 100;
/** The exit status when the application cannot run at all. */
constexpr int kFailureStatus = 1;
} // namespace

StandaloneApp::StandaloneApp()
{
    // Where the framework's own standalone application keeps its settings, so that a user's
    // earlier settings stay in use: ~/.config/VX-9.settings.
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    settings.setStorageParameters (options);
}

StandaloneApp::~StandaloneApp() = default;

const juce::String StandaloneApp::getApplicationName()
{
    return juce::CharPointer_UTF8 (JucePlugin_Name);
}

const juce::String StandaloneApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

void StandaloneApp::initialise (const juce::String&)
{
    if (const auto reason = missingDisplayReason(); reason.isNotEmpty())
    {
        std::cerr << reason << std::endl;
        setApplicationReturnValue (kFailureStatus);
        quit();
        return;
    }

    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        settings.getUserSettings(), false);

    // The application's commands (quit) with their usual keys, for keys that the editor leaves.
    commands.registerAllCommandsForTarget (this);
    mainWindow->addKeyListener (commands.getKeyMappings());
    mainWindow->setVisible (true);
}

void StandaloneApp::shutdown()
{
    if (mainWindow != nullptr)
        mainWindow->removeKeyListener (commands.getKeyMappings());
    mainWindow = nullptr;
    settings.saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (kModalRetryMs, [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }
    quit();
}
} // namespace vx9::standalone

// The framework's standalone client starts the application this returns.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new vx9::standalone::StandaloneApp();
}
