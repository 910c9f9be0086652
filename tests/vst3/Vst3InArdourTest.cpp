// Runs the built VST3 bundle in Ardour 7, a real host, headless: ardour7-lua with its dummy audio
// backend runs tests/fixtures/ardour/load-vst3-preset.lua, which makes a session with VX-9 on a
// track and loads a VST3 preset from the plug-in's preset list, as a user picks one in Ardour's
// plug-in window. Ardour holds a lock of its own while it loads a preset there, which a plug-in
// that calls back into the host during the load makes it wait for itself. Everything lives in a
// home folder of the test's own (Ardour's configuration, its plug-in cache, ~/.vst3 with a copy of
// the bundle and the preset) beside a private X server, which the plug-in's framework opens.

#include "common/ChildProcess.h"
#include "common/HostedFormats.h"
#include "common/Sanitizers.h"
#include "common/StateBlobs.h"
#include "common/XServer.h"
#include "state/HostStateFiles.h"

#include <gtest/gtest.h>

#include <map>

using namespace vx9test;

namespace
{
// Bounds for Ardour's programs; a healthy run takes a few seconds.
constexpr int kScanLimitMs = 60000;
constexpr int kRunLimitMs = 60000;
// Ardour prints values with six decimals.
constexpr double kValueTolerance = 1.0e-5;
// How much of Ardour's output a failure shows.
constexpr int kOutputShown = 4000;

const juce::File kArdourLibraries { "/usr/lib/ardour7" };
const juce::String kPresetLabel { "Edited" };

/** Dates a folder and everything in it a minute back. Ardour takes its scanner's cache entry for
    a bundle only when the entry is newer than the binary, to the second. */
void dateBack (const juce::File& folder)
{
    const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        file.setLastModificationTime (past);
    folder.setLastModificationTime (past);
}

/** The values Ardour holds after the load ("param INDEX VALUE LABEL" lines), by label. */
std::map<juce::String, double> valuesInArdour (const juce::String& output)
{
    std::map<juce::String, double> values;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (! line.startsWith ("param "))
            continue;
        const auto fields = juce::StringArray::fromTokens (line, " ", {});
        if (fields.size() >= 4)
            values[fields.joinIntoString (" ", 3)] = fields[2].getDoubleValue();
    }
    return values;
}
} // namespace

TEST (Vst3InArdour, PresetFromThePresetListLoads)
{
#if defined(VX9_TEST_ASAN) || defined(VX9_TEST_TSAN)
    // Ardour is not built with the sanitizers, so it cannot load the plug-in of a sanitizer build.
    GTEST_SKIP() << "Ardour cannot load the plug-in of a sanitizer build";
#endif
    const auto scanner = kArdourLibraries.getChildFile ("ardour-vst3-scanner");
    if (! onPath ("ardour7-lua") || ! scanner.existsAsFile())
        GTEST_SKIP() << "Ardour 7 (ardour7-lua) is not installed (scripts/install-deps.sh installs it)";
    if (! onPath ("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";

    const PrivateDesktop desktop ("vx9-ardour-home");
    ASSERT_FALSE (desktop.display.empty()) << "Xvfb did not start";
    const auto& home = desktop.home;
    const auto environment = environmentWith ({
        { "DISPLAY", desktop.display },
        { "HOME", home.getFullPathName().toStdString() },
        { "XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toStdString() },
        { "XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName().toStdString() },
        { "LD_LIBRARY_PATH", kArdourLibraries.getFullPathName().toStdString() },
    });

    // The bundle where Ardour looks for VST3 plug-ins, and Ardour's cache entry for it.
    const auto plugins = home.getChildFile (".vst3");
    const auto bundle = plugins.getChildFile (vst3BundleUnderTest().getFileName());
    ASSERT_TRUE (vst3BundleUnderTest().copyDirectoryTo (bundle));
    dateBack (plugins);
    std::string error;
    ASSERT_TRUE (runProgram ({ scanner.getFullPathName().toStdString(), "-q", bundle.getFullPathName().toStdString() },
                             environment, kScanLimitMs, &error))
        << error;

    // The preset, where Ardour lists VST3 presets: ~/.vst3/presets/<maker>/<plug-in>/.
    const auto state = everyOtherParameterEdited();
    const auto preset = vx9::vst3PresetHolding (state);
    const auto presets =
        plugins.getChildFile ("presets").getChildFile (JucePlugin_Manufacturer).getChildFile (JucePlugin_Name);
    ASSERT_TRUE (presets.createDirectory());
    ASSERT_TRUE (
        presets.getChildFile (kPresetLabel + ".vstpreset").replaceWithData (preset.getData(), preset.getSize()));

    const auto script = juce::File (VX9_TEST_FIXTURES_DIR).getChildFile ("ardour/load-vst3-preset.lua");
    const auto output = runProgram ({ "ardour7-lua", script.getFullPathName().toStdString(),
                                      home.getChildFile ("session").getFullPathName().toStdString(),
                                      kPresetLabel.toStdString() },
                                    environment, kRunLimitMs, &error);
    ASSERT_TRUE (output.has_value()) << "Ardour did not finish loading the preset: "
                                     << error.substr (0, (size_t) kOutputShown);
    const juce::String printed (*output);
    EXPECT_TRUE (printed.contains ("\nloaded true")) << printed.substring (0, kOutputShown);

    // Ardour holds the preset's values as soon as the load has returned.
    const auto inArdour = valuesInArdour (printed);
    const auto expected = normalisedValuesAfterLoading (state);
    ASSERT_EQ (inArdour.size(), expected.size()) << printed.substring (0, kOutputShown);
    for (const auto& [name, value] : expected)
    {
        ASSERT_EQ (inArdour.count (name), 1u) << name;
        EXPECT_NEAR (inArdour.at (name), value, kValueTolerance) << name;
    }
}
