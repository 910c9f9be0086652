// Loads the built VST3 bundle through JUCE's own VST3 host, the way a user's host would, and checks
// what a host sees and gets: the class id, the parameters with their ids, names, ranges and
// defaults, the choice labels, the saved state, the compression, the latency, and the sound of
// blocks longer than the host announced.

#include "common/HostedFormats.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

#include <map>
#include <memory>

using namespace vx9test;

namespace
{
const juce::File kBundle = vst3BundleUnderTest();
// The binary inside the bundle, where the build put it.
const juce::File kBinary = kBundle.getChildFile (
    juce::File (VX9_VST3_BINARY_PATH).getRelativePathFrom (juce::File (VX9_VST3_BUNDLE_PATH)));

// Hosts save a project's VST3 plug-ins by class id. JUCE builds it from the manufacturer code
// "Slvn" and the plug-in code "Vx9c" (JUCE_VST3_CAN_REPLACE_VST2=0): the component's class is
// ABCDEF01 9182FAEB 'Slvn' 'Vx9c'. Changing either code, or letting the class id follow a VST2 id,
// makes every saved project lose the plug-in and its settings.
constexpr const char* kComponentClassId = "ABCDEF019182FAEB536C766E56783963";
constexpr const char* kControllerClassId = "ABCDEF011234ABCD536C766E56783963";
// JUCE-based hosts key their plug-in lists and projects on this hash of the component's class id.
constexpr int kJuceUniqueId = (int) 0xbf02a23f;

/** A class id as hosts write it: its sixteen bytes in hex, most significant first. */
juce::String classIdText (const Steinberg::TUID cid)
{
    return juce::String::toHexString (cid, (int) sizeof (Steinberg::TUID), 0).toUpperCase();
}

class Vst3Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { host = std::make_unique<Vst3Format>(); }
    static void TearDownTestSuite() { host.reset(); }

    static inline std::unique_ptr<Vst3Format> host;
};
} // namespace

TEST_F (Vst3Host, BundleReportsItsFixedClassIds)
{
    void* handle = dlopen (kBinary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*)();
    using GetFactory = Steinberg::IPluginFactory* (*) ();
    const auto entry = reinterpret_cast<ModuleEntry> (dlsym (handle, "ModuleEntry"));
    const auto exit = reinterpret_cast<ModuleExit> (dlsym (handle, "ModuleExit"));
    const auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    ASSERT_NE (entry, nullptr);
    ASSERT_NE (exit, nullptr);
    ASSERT_NE (getFactory, nullptr);
    ASSERT_TRUE (entry (handle));

    std::map<juce::String, juce::String> classes; // category to class id
    if (auto* factory = getFactory())
    {
        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info {};
            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk)
                classes[info.category] = classIdText (info.cid);
        }
        factory->release();
    }
    else
    {
        ADD_FAILURE() << "no plug-in factory";
    }
    EXPECT_TRUE (exit());
    dlclose (handle);

    const std::map<juce::String, juce::String> expected {
        { "Audio Module Class", kComponentClassId },
        { "Component Controller Class", kControllerClassId },
    };
    EXPECT_EQ (classes, expected);

    const auto description = host->describe();
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_EQ (description->name, "VX-9");
    EXPECT_EQ (description->manufacturerName, "SOLVANE");
    EXPECT_EQ (description->category, "Fx|Dynamics"); // where hosts file it
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);
    EXPECT_EQ (description->uniqueId, kJuceUniqueId);
    EXPECT_NE (host->instantiate(), nullptr);
}

TEST_F (Vst3Host, ParametersHaveTheirNamesRangesAndDefaults)
{
    checkParametersHaveTheirNamesRangesAndDefaults (*host);
}

TEST_F (Vst3Host, SelectingALabelSelectsThatItem)
{
    checkSelectingALabelSelectsThatItem (*host);
}

TEST_F (Vst3Host, StateCarriesEveryParameterIntoASecondInstance)
{
    checkStateCarriesEveryParameterIntoASecondInstance (*host);
}

TEST_F (Vst3Host, RenderedSinesFollowTheStaticLaw)
{
    checkRenderedSinesFollowTheStaticLaw (*host);
}

TEST_F (Vst3Host, ReportedLatencyIsTheDelayOfAnImpulse)
{
    checkReportedLatencyIsTheDelayOfAnImpulse (*host);
}

TEST_F (Vst3Host, LatencyIsKnownBeforeActivation)
{
    // Hosts may ask for the latency as soon as they have loaded the plug-in. JUCE's own host asks
    // once, between setupProcessing and setActive, and learns of a later value only through a
    // restart request that its message loop delivers (none runs here). Both readings must be
    // the delay the plug-in applies, or the host plays the track that much late.
    const auto plugin = host->instantiateInactive();
    ASSERT_NE (plugin, nullptr);
    const int loaded = host->reportedLatency (*plugin);

    prepareHosted (*plugin);
    const int activated = plugin->getLatencySamples();

    for (const int delay : delaysOfAnImpulse (*host, *plugin))
    {
        EXPECT_EQ (loaded, delay) << "read right after loading";
        EXPECT_EQ (activated, delay) << "read by JUCE's host while activating";
    }
}

TEST_F (Vst3Host, BlocksLongerThanAnnouncedSoundAsAnnouncedOnes)
{
    checkBlocksLongerThanAnnouncedSoundAsAnnouncedOnes (*host);
}
