// Loads the built LV2 bundle through JUCE's own LV2 host, the way a user's host would, and checks
// what a host sees and gets: the descriptor URI, the parameters with their names, ranges and
// defaults, the choice labels, the saved state and the compression itself.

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
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

const juce::File kBundle { VX9_LV2_BUNDLE_PATH };
const juce::String kUri { VX9_LV2_URI };

/** The hosted plug-in's parameter whose LV2 property is <uri:id>. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID().endsWith (kUri + ":" + id))
                return p;
    return nullptr;
}

/** Set a parameter the way a host's generic editor does: through the text it shows or accepts. */
void setByText (juce::AudioPluginInstance& plugin, const juce::String& id, const juce::String& text)
{
    auto* p = findParameter (plugin, id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->getValueForText (text));
}

/** Process a buffer in place, block by block. Parameter changes reach an LV2 plug-in as events
    at the start of the next block. */
void render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize = kBlock)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        plugin.processBlock (view, midi);
    }
}

/** One block of silence: delivers pending parameter changes and collects the plug-in's replies. */
void deliver (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> silence (2, kBlock);
    silence.clear();
    render (plugin, silence);
}

/** The plug-in's own saved parameters, taken out of the LV2 state that the host stores: the
    wrapper keeps getStateInformation as a base64 string property. Maps parameter id to its
    plain value. */
std::map<juce::String, float> pluginState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock lv2State;
    plugin.getStateInformation (lv2State);
    const auto text = lv2State.toString();
    const auto property = text.indexOf ("StateString>");
    const auto open = text.indexOfChar (property, '"');
    const auto close = text.indexOfChar (open + 1, '"');
    if (property < 0 || open < 0 || close < 0)
    {
        ADD_FAILURE() << "no plug-in state in the LV2 state:\n" << text;
        return {};
    }

    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (text.substring (open + 1, close)))
    {
        ADD_FAILURE() << "the plug-in state is not base64";
        return {};
    }
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr)
    {
        ADD_FAILURE() << "the plug-in state holds no XML";
        return {};
    }

    std::map<juce::String, float> values;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");
    return values;
}

/** The indices of every parameter the host shows as a bypass switch. */
std::vector<int> bypassControls (juce::AudioPluginInstance& plugin)
{
    std::vector<int> indices;
    for (auto* p : plugin.getParameters())
        if (p->getName (64).containsIgnoreCase ("bypass"))
            indices.push_back (p->getParameterIndex());
    return indices;
}

/** How far the output lies below the input, aligned by the latency, over [start, start + count)
    of the output: RMS in dB, the mean over the channels. */
double alignedDropDb (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int latency,
                      int start, int count)
{
    double drop = 0.0;
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        drop += rmsDb (input, ch, start - latency, count) - rmsDb (output, ch, start, count);
    return drop / output.getNumChannels();
}

/** One LV2 world for the suite, with the build's bundle folder loaded. */
class Lv2Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        format = std::make_unique<juce::LV2PluginFormat>();
        format->searchPathsForPlugins (juce::FileSearchPath (kBundle.getParentDirectory().getFullPathName()), false);
    }

    static void TearDownTestSuite() { format.reset(); }

    /** The plug-in's description, from the bundle this build wrote. An installed copy with the
        same URI would win (lilv keeps the first bundle it finds, and the host searches ~/.lv2
        and /usr/lib/lv2 first): the bundle's time stamp tells them apart. */
    static std::unique_ptr<juce::PluginDescription> describe()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, kUri);
        if (found.size() != 1)
        {
            ADD_FAILURE() << "the host finds no plug-in <" << kUri << ">";
            return nullptr;
        }
        if (found[0]->lastFileModTime != kBundle.getLastModificationTime())
        {
            ADD_FAILURE() << "an installed bundle with the URI <" << kUri << "> shadows the built one at "
                          << kBundle.getFullPathName() << "; remove it from ~/.lv2 or /usr/lib/lv2";
            return nullptr;
        }
        return std::unique_ptr<juce::PluginDescription> (found.removeAndReturn (0));
    }

    /** A fresh instance, prepared for stereo at 48 kHz with 512-sample blocks. */
    static std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        const auto description = describe();
        if (description == nullptr)
            return nullptr;
        juce::String error;
        auto plugin = format->createInstanceFromDescription (*description, kRate, kBlock, error);
        if (plugin == nullptr)
        {
            ADD_FAILURE() << "the host cannot instantiate <" << kUri << ">: " << error;
            return nullptr;
        }
        plugin->setRateAndBufferSizeDetails (kRate, kBlock);
        plugin->prepareToPlay (kRate, kBlock);
        return plugin;
    }

    static inline std::unique_ptr<juce::LV2PluginFormat> format;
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

    const auto description = describe();
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->name, "VX-9");
    EXPECT_EQ (description->manufacturerName, "SOLVANE");
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);
    EXPECT_NE (instantiate(), nullptr);
}

TEST_F (Lv2Host, ParametersHaveTheirNamesRangesAndDefaults)
{
    struct Case
    {
        const char* id;
        const char* name;
        float minimum, maximum, defaultValue;
        std::vector<juce::String> labels; // for enumerations, in index order
        bool offered = true;              // shown to the host as a parameter of its own
    };
    const juce::StringArray offOn { "Off", "On" };
    const Case cases[] = {
        { "threshold", "Threshold", -60.0f, 0.0f, -18.0f, {} },
        { "ratio", "Ratio", 1.0f, 20.0f, 4.0f, {} },
        { "attack", "Attack", 0.1f, 200.0f, 10.0f, {} },
        { "release", "Release", 10.0f, 2000.0f, 200.0f, {} },
        { "knee", "Knee", 0.0f, 100.0f, 25.0f, {} },
        { "mix", "Mix", 0.0f, 100.0f, 100.0f, {} },
        { "output", "Output", -24.0f, 24.0f, 0.0f, {} },
        { "autoMakeup", "Auto Makeup", 0.0f, 1.0f, 0.0f, { "Off", "On" } },
        { "autoRelease", "Auto Release", 0.0f, 1.0f, 0.0f, { "Off", "On" } },
        { "character", "Character", 0.0f, 3.0f, 0.0f, { "AUTO", "OPTO", "FET", "VCA" } },
        { "source", "Source", 0.0f, 12.0f, 0.0f,
          { "Universal", "Vocal", "Drum", "Percussion", "Bass", "Guitar", "Piano", "Keys", "Synth", "Strings",
            "Brass", "Woodwind", "MIX" } },
        { "nuance", "Detail", 0.0f, 7.0f, 0.0f, {} },
        // The host's own bypass switch stands for it (see OneBypassActsFromTheHostsSwitch).
        { "bypass", "Bypass", 0.0f, 1.0f, 0.0f, { "Off", "On" }, false },
        { "driveOn", "Drive On", 0.0f, 1.0f, 0.0f, { "Off", "On" } },
        { "drive", "Drive", 0.0f, 100.0f, 0.0f, {} },
        { "driveType", "Drive Type", 0.0f, 3.0f, 0.0f, { "TUBE", "TRANSFORMER", "TAPE", "FET" } },
    };

    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);

    // The fifteen offered, plus the host's own bypass switch on the lv2:enabled port; nothing
    // else (the latency and free-wheeling ports stay hidden).
    EXPECT_EQ (plugin->getParameters().size(), 16);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* p = findParameter (*plugin, c.id);
        if (! c.offered)
        {
            EXPECT_EQ (p, nullptr);
            continue;
        }
        ASSERT_NE (p, nullptr);
        EXPECT_NE (p, plugin->getBypassParameter());
        EXPECT_EQ (p->getName (64), c.name);

        if (c.labels.empty())
        {
            // A host shows a plain float parameter's value as the number itself.
            const float tolerance = 1.0e-5f * (c.maximum - c.minimum);
            EXPECT_NEAR (p->getText (0.0f, 64).getFloatValue(), c.minimum, tolerance);
            EXPECT_NEAR (p->getText (1.0f, 64).getFloatValue(), c.maximum, tolerance);
            EXPECT_NEAR (p->getText (p->getDefaultValue(), 64).getFloatValue(), c.defaultValue, tolerance);
            EXPECT_FALSE (p->isDiscrete());
        }
        else
        {
            const juce::StringArray labels (c.labels.data(), (int) c.labels.size());
            EXPECT_EQ (p->getAllValueStrings().joinIntoString (","), labels.joinIntoString (","));
            EXPECT_EQ (p->getText (p->getDefaultValue(), 64), c.labels[(size_t) c.defaultValue]);
            EXPECT_EQ (p->isBoolean(), labels == offOn);
        }
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-6f);
    }

    // The plug-in itself starts from the same defaults.
    const auto stored = pluginState (*plugin);
    EXPECT_EQ (stored.size(), std::size (cases));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ASSERT_EQ (stored.count (c.id), 1u);
        EXPECT_FLOAT_EQ (stored.at (c.id), c.defaultValue);
    }
}

TEST_F (Lv2Host, SelectingALabelSelectsThatItem)
{
    // Each label a host offers, chosen through the host's parameter API, must select that item in
    // the plug-in; the item's index is what the plug-in stores.
    struct Case
    {
        const char* id;
        std::vector<const char*> labels;
    };
    const Case cases[] = {
        { "character", { "AUTO", "OPTO", "FET", "VCA" } },
        { "source",
          { "Universal", "Vocal", "Drum", "Percussion", "Bass", "Guitar", "Piano", "Keys", "Synth", "Strings", "Brass",
            "Woodwind", "MIX" } },
        { "driveType", { "TUBE", "TRANSFORMER", "TAPE", "FET" } },
        { "autoMakeup", { "Off", "On" } },
        { "autoRelease", { "Off", "On" } },
        { "driveOn", { "Off", "On" } },
    };

    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);

    for (const auto& c : cases)
    {
        // Last to first and back, so that every item is reached from a different one.
        std::vector<size_t> order;
        for (size_t i = c.labels.size(); i-- > 0;)
            order.push_back (i);
        for (size_t i = 0; i < c.labels.size(); ++i)
            order.push_back (i);

        for (const auto index : order)
        {
            SCOPED_TRACE (std::string (c.id) + " = " + c.labels[index]);
            setByText (*plugin, c.id, c.labels[index]);
            deliver (*plugin);
            EXPECT_EQ (pluginState (*plugin)[c.id], (float) index);
            EXPECT_EQ (findParameter (*plugin, c.id)->getCurrentValueAsText(), c.labels[index]);
        }
    }
}

TEST_F (Lv2Host, StateCarriesEveryParameterIntoASecondInstance)
{
    struct Case
    {
        const char* id;
        const char* text; // as typed into a host's generic editor
        float stored;     // the plug-in's value
    };
    const Case cases[] = {
        { "threshold", "-31.5", -31.5f }, { "ratio", "6", 6.0f },     { "attack", "3.2", 3.2f },
        { "release", "450", 450.0f },     { "knee", "60", 60.0f },    { "mix", "70", 70.0f },
        { "output", "-3.5", -3.5f },      { "autoMakeup", "On", 1.0f }, { "autoRelease", "On", 1.0f },
        { "character", "FET", 2.0f },     { "source", "Drum", 2.0f }, { "nuance", "5", 5.0f },
        { "driveOn", "On", 1.0f },        { "drive", "40", 40.0f },   { "driveType", "TAPE", 2.0f },
    };

    const auto first = instantiate();
    const auto second = instantiate();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    for (const auto& c : cases)
        setByText (*first, c.id, c.text);
    // The host's bypass switch (the lv2:enabled port) drives the plug-in's Bypass parameter.
    first->getBypassParameter()->setValueNotifyingHost (1.0f);
    deliver (*first);

    const auto saved = pluginState (*first);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_NEAR (saved.at (c.id), c.stored, 1.0e-4f);
    }
    EXPECT_EQ (saved.at ("bypass"), 1.0f);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());
    deliver (*second);

    EXPECT_EQ (pluginState (*second), saved);
    // The second host's view follows the plug-in's replies.
    for (int i = 0; i < first->getParameters().size(); ++i)
    {
        auto* a = first->getParameters()[i];
        auto* b = second->getParameters()[i];
        SCOPED_TRACE (a->getName (64));
        EXPECT_NEAR (b->getValue(), a->getValue(), 1.0e-6f);
        EXPECT_EQ (b->getCurrentValueAsText(), a->getCurrentValueAsText());
    }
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
        SCOPED_TRACE ("parameter " + juce::String (index) + " \"" + probe->getParameters()[index]->getName (64)
                      + "\"");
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
        render (*plugin, compressed);
        const int latency = plugin->getLatencySamples();
        ASSERT_LT (latency, kPart / 2);
        EXPECT_GT (alignedDropDb (input, output, latency, kPart / 2, kPart / 2), 10.0);
        EXPECT_EQ (pluginState (*plugin)["bypass"], 0.0f);

        bypass->setValueNotifyingHost (1.0f);
        auto bypassed = part (1);
        render (*plugin, bypassed);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = kPart + kFade + latency; i < 2 * kPart; ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i - latency))
                    << "channel " << ch << ", sample " << i;
        EXPECT_EQ (pluginState (*plugin)["bypass"], 1.0f);
        EXPECT_EQ (plugin->getBypassParameter()->getValue(), 1.0f);

        bypass->setValueNotifyingHost (0.0f);
        auto again = part (2);
        render (*plugin, again);
        EXPECT_GT (alignedDropDb (input, output, latency, 2 * kPart + kPart / 2, kPart / 2), 10.0);
        EXPECT_EQ (pluginState (*plugin)["bypass"], 0.0f);
        EXPECT_EQ (plugin->getBypassParameter()->getValue(), 0.0f);
    }
}

TEST_F (Lv2Host, RenderedSinesFollowTheStaticLaw)
{
    // VCA, 4:1, hard knee, threshold -40 dB, no makeup: above the threshold the output level drops
    // by (1 - 1/4) of the detector's excess. The detector of a steady sine reads the mean of its
    // peak and RMS levels in dB: peak - 10 log10 (2) / 2 = peak - 1.505 dB.
    constexpr double kThresholdDb = -40.0, kRatio = 4.0, kSineDetectorOffsetDb = 1.505;
    constexpr double kTolDb = 0.3;
    struct Case
    {
        const char* name;
        double peakDb;
    };
    const Case cases[] = { { "-30 dBFS", -30.0 }, { "-20 dBFS", -20.0 }, { "-10 dBFS", -10.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plugin = instantiate();
        ASSERT_NE (plugin, nullptr);
        setByText (*plugin, "character", "VCA");
        setByText (*plugin, "ratio", "4");
        setByText (*plugin, "knee", "0");
        setByText (*plugin, "autoMakeup", "Off");
        setByText (*plugin, "threshold", "-40");

        const int settle = (int) kRate, measured = (int) kRate / 2;
        const auto input = sine (2, settle + measured, kRate, 1000.0, c.peakDb);
        auto output = input;
        render (*plugin, output);

        const double excessDb = c.peakDb - kSineDetectorOffsetDb - kThresholdDb;
        const double expectedDropDb = (1.0 - 1.0 / kRatio) * excessDb;
        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE ("channel " + std::to_string (ch));
            const double dropDb = rmsDb (input, ch, settle, measured) - rmsDb (output, ch, settle, measured);
            EXPECT_NEAR (dropDb, expectedDropDb, kTolDb);
        }
    }
}
