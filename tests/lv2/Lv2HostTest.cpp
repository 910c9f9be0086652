// Loads the built LV2 bundle through JUCE's own LV2 host, the way a user's host would, and checks
// what a host sees and gets: the descriptor URI, the parameters with their names, ranges and
// defaults, the choice labels, the saved state and the compression itself.

#include "common/HostedFormats.h"
#include "common/LearnedFixture.h"
#include "common/Signals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <dlfcn.h>

#include <map>
#include <memory>
#include <vector>

using namespace vx9test;

// Sanitizer builds: JUCE's LV2 host has lilv load its world twice (JUCE's default folders, then
// the build's), and the bundled lilv drops the first plug-in class list and path option without
// freeing them. Those two, and nothing else, are kept out of the leak report.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:lilv_world_load_plugin_classes\n"
           "leak:lilv_world_set_option\n";
}

namespace
{
constexpr double kRate = kHostedRate;
constexpr int kBlock = kHostedBlock;

const juce::File kBundle = lv2BundleUnderTest();
const juce::String kUri { VX9_LV2_URI };

/** The indices of every parameter the host shows as a bypass switch. */
std::vector<int> bypassControls (juce::AudioPluginInstance& plugin)
{
    std::vector<int> indices;
    for (auto* p : plugin.getParameters())
        if (p->getName (64).containsIgnoreCase ("bypass"))
            indices.push_back (p->getParameterIndex());
    return indices;
}

class Lv2Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { host = std::make_unique<Lv2Format>(); }
    static void TearDownTestSuite() { host.reset(); }

    static std::unique_ptr<juce::AudioPluginInstance> instantiate() { return host->instantiate(); }
    static void setByText (juce::AudioPluginInstance& plugin, const juce::String& id, const juce::String& text)
    {
        vx9test::setByText (*host, plugin, id, text);
    }
    static std::map<juce::String, float> pluginState (juce::AudioPluginInstance& plugin)
    {
        return vx9test::pluginState (*host, plugin);
    }

    static inline std::unique_ptr<Lv2Format> host;
};
} // namespace

TEST_F (Lv2Host, BinaryDescriptorCarriesTheUriOfTheManifest)
{
    const auto manifest = kBundle.getChildFile ("manifest.ttl").loadFileAsString();
    EXPECT_TRUE (manifest.contains ("<" + kUri + ">\n\ta lv2:Plugin ;")) << manifest;

    const auto binary = kBundle.getChildFile ("libVX-9.so");
    void* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (handle, "lv2_descriptor"));
    ASSERT_NE (entry, nullptr);
    const LV2_Descriptor* first = entry (0);
    ASSERT_NE (first, nullptr);
    EXPECT_STREQ (first->URI, VX9_LV2_URI);
    EXPECT_EQ (entry (1), nullptr);
    dlclose (handle);

    const auto description = host->describe();
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->name, "VX-9");
    EXPECT_EQ (description->manufacturerName, "SOLVANE");
    EXPECT_EQ (description->category, "Compressor Plugin"); // the label of lv2:CompressorPlugin
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);
    EXPECT_NE (instantiate(), nullptr);
}

TEST_F (Lv2Host, ParametersHaveTheirNamesRangesAndDefaults)
{
    checkParametersHaveTheirNamesRangesAndDefaults (*host);
}

TEST_F (Lv2Host, SelectingALabelSelectsThatItem)
{
    checkSelectingALabelSelectsThatItem (*host);
}

TEST_F (Lv2Host, StateCarriesEveryParameterIntoASecondInstance)
{
    checkStateCarriesEveryParameterIntoASecondInstance (*host);
}

TEST_F (Lv2Host, OneBypassActsFromTheHostsSwitch)
{
    // An LV2 host has a bypass switch of its own (the lv2:enabled port) and shows it with the
    // plug-in's controls. It must be the only bypass the host shows, and it must act: 10 ms after
    // it is switched on the output is the input delayed by the latency, sample for sample, and
    // the plug-in's saved Bypass says so; switched off, the plug-in compresses again. Whatever
    // the host shows as a bypass is switched here, so a second one that does nothing fails.
    constexpr int kPart = 48 * kBlock; // each part starts on a block, where a switch takes effect
    const int kFade = (int) (kRate * 0.01);
    const auto input = noise (2, 3 * kPart, 0.5f);

    const auto probe = instantiate();
    ASSERT_NE (probe, nullptr);
    ASSERT_NE (probe->getBypassParameter(), nullptr);
    const auto controls = bypassControls (*probe);
    EXPECT_EQ (controls, std::vector<int> { probe->getBypassParameter()->getParameterIndex() });
    ASSERT_FALSE (controls.empty());

    for (const auto index : controls)
    {
        SCOPED_TRACE ("parameter " + juce::String (index) + " \"" + probe->getParameters()[index]->getName (64) + "\"");
        const auto plugin = instantiate();
        ASSERT_NE (plugin, nullptr);
        // Well above the threshold: VCA at 4:1 takes about 20 dB off this noise.
        setByText (*plugin, "character", "VCA");
        setByText (*plugin, "threshold", "-40");
        setByText (*plugin, "knee", "0");
        auto* bypass = plugin->getParameters()[index];

        auto output = input;
        auto part = [&output] (int i) {
            return juce::AudioBuffer<float> (output.getArrayOfWritePointers(), 2, i * kPart, kPart);
        };

        auto compressed = part (0);
        renderHosted (*plugin, compressed);
        const int latency = plugin->getLatencySamples();
        ASSERT_LT (latency, kPart / 2);
        EXPECT_GT (alignedDropDb (input, output, latency, kPart / 2, kPart / 2), 10.0);
        EXPECT_EQ (pluginState (*plugin)["bypass"], 0.0f);

        bypass->setValueNotifyingHost (1.0f);
        auto bypassed = part (1);
        renderHosted (*plugin, bypassed);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = kPart + kFade + latency; i < 2 * kPart; ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i - latency))
                    << "channel " << ch << ", sample " << i;
        EXPECT_EQ (pluginState (*plugin)["bypass"], 1.0f);
        EXPECT_EQ (plugin->getBypassParameter()->getValue(), 1.0f);

        bypass->setValueNotifyingHost (0.0f);
        auto again = part (2);
        renderHosted (*plugin, again);
        EXPECT_GT (alignedDropDb (input, output, latency, 2 * kPart + kPart / 2, kPart / 2), 10.0);
        EXPECT_EQ (pluginState (*plugin)["bypass"], 0.0f);
        EXPECT_EQ (plugin->getBypassParameter()->getValue(), 0.0f);
    }
}

TEST_F (Lv2Host, RenderedSinesFollowTheStaticLaw)
{
    checkRenderedSinesFollowTheStaticLaw (*host);
}

TEST_F (Lv2Host, ReportedLatencyIsTheDelayOfAnImpulse)
{
    checkReportedLatencyIsTheDelayOfAnImpulse (*host);
}

TEST_F (Lv2Host, BlocksLongerThanAnnouncedSoundAsAnnouncedOnes)
{
    checkBlocksLongerThanAnnouncedSoundAsAnnouncedOnes (*host);
}

TEST_F (Lv2Host, RemovedFromTheHostsThreadWhileItsTimerRuns)
{
    // Hosts remove a plug-in from their own thread while the plug-in's message thread runs its
    // 40 ms timer. Removals spread over the timer's period must never leave a callback running
    // on a deleted plug-in: the sanitizer build reports one, a plain build may crash. A learned
    // state gives the callbacks their most work.
    constexpr int kRemovals = 30, kTimerPeriodMs = 40;
    juce::Random random (7);
    for (int i = 0; i < kRemovals; ++i)
    {
        auto plugin = instantiate();
        ASSERT_NE (plugin, nullptr);
        const auto learned = host->hostStateHolding (*plugin, learnedDrumState());
        plugin->setStateInformation (learned.getData(), (int) learned.getSize());
        juce::Thread::sleep (random.nextInt (kTimerPeriodMs + 5));
        plugin.reset();
    }
}
