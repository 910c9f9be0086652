// Loads the built VST3 bundle through JUCE's own VST3 host, the way a user's host would, and checks
// what a host sees and gets: the class id, the parameters with their ids, names, ranges and
// defaults, the choice labels, the saved state, the compression and the latency.

#include "common/HostedPluginChecks.h"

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
const juce::File kBundle{VX9_VST3_BUNDLE_PATH};
const juce::File kBinary{VX9_VST3_BINARY_PATH};

// Hosts save a project's VST3 plug-ins by class id. JUCE builds it from the manufacturer code
// "Slvn" and the plug-in code "Vx9c" (JUCE_VST3_CAN_REPLACE_VST2=0): the component's class is
// ABCDEF01 9182FAEB 'Slvn' 'Vx9c'. Changing either code, or letting the class id follow a VST2 id,
// makes every saved project lose the plug-in and its settings.
constexpr const char* kComponentClassId = "ABCDEF019182FAEB536C766E56783963";
constexpr const char* kControllerClassId = "ABCDEF011234ABCD536C766E56783963";
// JUCE-based hosts key their plug-in lists and projects on this hash of the component's class id.
constexpr int kJuceUniqueId = (int) 0xbf02a23f;

// Hosts save automation by VST3 parameter id. JUCE derives it from the parameter id
// (ParameterIds.h), so renaming one loses the automation and settings saved for it.
const std::map<juce::String, Steinberg::uint32> kParamIds{
    {"threshold", 602006635u},    {"ratio", 108285963u},      {"attack", 740224584u},  {"release", 1090594823u},
    {"knee", 3296579u},           {"mix", 108124u},           {"output", 1141971201u}, {"autoMakeup", 1575279512u},
    {"autoRelease", 1846996824u}, {"character", 1564195625u}, {"source", 1250977819u}, {"nuance", 1112773526u},
    {"bypass", 773352680u},       {"driveOn", 1920362761u},   {"drive", 95852938u},    {"driveType", 780322788u},
};

/** A class id as hosts write it: its sixteen bytes in hex, most significant first. */
juce::String classIdText (const Steinberg::TUID cid)
{
    return juce::String::toHexString (cid, (int) sizeof (Steinberg::TUID), 0).toUpperCase();
}

/** The plug-in through JUCE's VST3 host, which loads the bundle by its path. */
class Vst3Format final : public HostedFormat
{
public:
    std::unique_ptr<juce::PluginDescription> describe() const
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, kBundle.getFullPathName());
        if (found.size() != 1)
        {
            ADD_FAILURE() << "the host finds " << found.size() << " plug-ins in " << kBundle.getFullPathName();
            return nullptr;
        }
        return std::unique_ptr<juce::PluginDescription> (found.removeAndReturn (0));
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate() const override
    {
        const auto description = describe();
        return instantiateHosted (format, description.get(), kBundle.getFullPathName());
    }

    /** The parameter with the pinned VST3 id. */
    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin,
                                                  const juce::String& id) const override
    {
        const auto pinned = kParamIds.find (id);
        if (pinned == kParamIds.end())
        {
            ADD_FAILURE() << "no VST3 id pinned for " << id;
            return nullptr;
        }
        for (auto* p : plugin.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                if (hosted->getParameterID() == juce::String (pinned->second))
                    return p;
        return nullptr;
    }

    /** JUCE's host keeps the component's state as base64 text; the wrapper writes the plug-in's
        blob first and its own small trailer after it. */
    juce::MemoryBlock pluginStateBlob (const juce::MemoryBlock& hostState) const override
    {
        juce::MemoryBlock blob;
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
        if (component == nullptr)
            ADD_FAILURE() << "no component state in the host's state";
        else if (!blob.fromBase64Encoding (component->getAllSubText()))
            ADD_FAILURE() << "the component state is not base64";
        return blob;
    }

    /** What the processor answers a host asking after activation (IAudioProcessor), as DAWs
        do. JUCE's own host learns the latency only from a restart request, and the first
        activation's request does not reach it: it reads 0 until the plug-in is prepared again. */
    int reportedLatency (juce::AudioPluginInstance& plugin) const override
    {
        struct Reader final : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override
            {
                auto* component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
                Steinberg::Vst::IAudioProcessor* processor = nullptr;
                if (component != nullptr && component->queryInterface (Steinberg::Vst::IAudioProcessor::iid,
                                                                       (void**) &processor) == Steinberg::kResultOk)
                {
                    latency = (int) processor->getLatencySamples();
                    processor->release();
                }
            }
            int latency = -1;
        } reader;
        plugin.getExtensions (reader);
        return reader.latency;
    }

    // The plug-in's Bypass is the VST3 bypass parameter that hosts bind their switch to.
    bool bypassIsTheHostsSwitch() const override { return false; }
    // A VST3 host shows and parses the plug-in's own texts.
    bool showsPluginTexts() const override { return true; }
    // JUCE's VST3 host sees only step counts, so switches look like two-item choices.
    bool reportsSwitches() const override { return false; }

private:
    mutable juce::VST3PluginFormat format;
};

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
            Steinberg::PClassInfo info{};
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

    const std::map<juce::String, juce::String> expected{
        {"Audio Module Class", kComponentClassId},
        {"Component Controller Class", kControllerClassId},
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
