#include "common/HostedPluginChecks.h"

#include "common/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vx9test
{
std::unique_ptr<juce::AudioPluginInstance> instantiateHosted (juce::AudioPluginFormat& host,
                                                              const juce::PluginDescription* description,
                                                              const juce::String& what)
{
    if (description == nullptr)
        return nullptr;
    juce::String error;
    auto plugin = host.createInstanceFromDescription (*description, kHostedRate, kHostedBlock, error);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << "the host cannot instantiate " << what << ": " << error;
        return nullptr;
    }
    plugin->setRateAndBufferSizeDetails (kHostedRate, kHostedBlock);
    plugin->prepareToPlay (kHostedRate, kHostedBlock);
    return plugin;
}

namespace
{
const juce::StringArray kOffOn{"Off", "On"};

/** The labels a host offers for a choice: its value strings, or the text of each of its steps
    where the host lists none (VST3 hosts step through the normalised range). */
juce::StringArray offeredLabels (const juce::AudioProcessorParameter& p)
{
    auto labels = p.getAllValueStrings();
    if (labels.isEmpty() && p.isDiscrete() && p.getNumSteps() > 1)
        for (int i = 0; i < p.getNumSteps(); ++i)
            labels.add (p.getText ((float) i / (float) (p.getNumSteps() - 1), 64));
    return labels;
}
} // namespace

juce::File bundleUnderTest (const char* variable, const char* built)
{
    const auto installed = juce::SystemStats::getEnvironmentVariable (variable, {});
    return juce::File (installed.isNotEmpty() ? installed : juce::String (built));
}

void renderHosted (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        plugin.processBlock (view, midi);
    }
}

void deliverHosted (juce::AudioPluginInstance& plugin)
{
    auto block = silence (2, kHostedBlock);
    renderHosted (plugin, block);
}

void setByText (const HostedFormat& format, juce::AudioPluginInstance& plugin, const juce::String& id,
                const juce::String& text)
{
    auto* p = format.findParameter (plugin, id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->getValueForText (text));
}

std::map<juce::String, float> pluginState (const HostedFormat& format, juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto blob = format.pluginStateBlob (hostState);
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

double alignedDropDb (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int latency,
                      int start, int count)
{
    double drop = 0.0;
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        drop += rmsDb (input, ch, start - latency, count) - rmsDb (output, ch, start, count);
    return drop / output.getNumChannels();
}

void checkParametersHaveTheirNamesRangesAndDefaults (const HostedFormat& format)
{
    struct Case
    {
        const char* id;
        const char* name;
        float minimum, maximum, defaultValue;
        std::vector<juce::String> labels; // for enumerations, in index order
        // The plug-in's own texts at the minimum, maximum and default, for numbers.
        std::vector<juce::String> pluginTexts = {};
        int steps = 0; // the values a host steps through a number by; 0 where it is continuous
    };
    const Case cases[] = {
        {"threshold", "Threshold", -60.0f, 0.0f, -18.0f, {}, {"-60.0 dB", "0.0 dB", "-18.0 dB"}},
        {"ratio", "Ratio", 1.0f, 20.0f, 4.0f, {}, {"1.0 :1", "20.0 :1", "4.0 :1"}},
        {"attack", "Attack", 0.1f, 200.0f, 10.0f, {}, {"0.1 ms", "200 ms", "10 ms"}},
        {"release", "Release", 10.0f, 2000.0f, 200.0f, {}, {"10 ms", "2000 ms", "200 ms"}},
        {"knee", "Knee", 0.0f, 100.0f, 25.0f, {}, {"HARD", "SOFT", "25"}},
        {"mix", "Mix", 0.0f, 100.0f, 100.0f, {}, {"0 %", "100 %", "100 %"}},
        {"output", "Output", -24.0f, 24.0f, 0.0f, {}, {"-24.0 dB", "24.0 dB", "0.0 dB"}},
        {"autoMakeup", "Auto Makeup", 0.0f, 1.0f, 0.0f, {"Off", "On"}},
        {"autoRelease", "Auto Release", 0.0f, 1.0f, 0.0f, {"Off", "On"}},
        {"character", "Character", 0.0f, 3.0f, 0.0f, {"AUTO", "OPTO", "FET", "VCA"}},
        {"source",
         "Source",
         0.0f,
         12.0f,
         0.0f,
         {"Universal", "Vocal", "Drum", "Percussion", "Bass", "Guitar", "Piano", "Keys", "Synth", "Strings", "Brass",
          "Woodwind", "MIX"}},
        // Detail names the nuances of the current source (Universal has three; the last holds
        // above them).
        {"nuance", "Detail", 0.0f, 7.0f, 0.0f, {}, {"Gentle", "Strong", "Gentle"}, 8},
        {"bypass", "Bypass", 0.0f, 1.0f, 0.0f, {"Off", "On"}},
        {"driveOn", "Drive On", 0.0f, 1.0f, 0.0f, {"Off", "On"}},
        {"drive", "Drive", 0.0f, 100.0f, 0.0f, {}, {"0 %", "100 %", "0 %"}},
        {"driveType", "Drive Type", 0.0f, 3.0f, 0.0f, {"TUBE", "TRANSFORMER", "TAPE", "FET"}},
    };

    const auto plugin = format.instantiate();
    ASSERT_NE (plugin, nullptr);

    // Sixteen: the plug-in's own, or fifteen and the host's bypass switch standing for the
    // sixteenth; nothing else (no latency, program or free-wheeling controls).
    EXPECT_EQ (plugin->getParameters().size(), 16);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const bool isBypass = juce::String (c.id) == "bypass";
        auto* p = format.findParameter (*plugin, c.id);
        if (isBypass && format.bypassIsTheHostsSwitch())
        {
            EXPECT_EQ (p, nullptr);
            continue;
        }
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p == plugin->getBypassParameter(), isBypass);
        EXPECT_EQ (p->getName (64), c.name);

        if (c.labels.empty() && format.showsPluginTexts())
        {
            const std::vector<juce::String> shown{p->getText (0.0f, 64), p->getText (1.0f, 64),
                                                  p->getText (p->getDefaultValue(), 64)};
            EXPECT_EQ (shown, c.pluginTexts);
            EXPECT_EQ (p->isDiscrete(), c.steps > 0);
            if (c.steps > 0)
            {
                EXPECT_EQ (p->getNumSteps(), c.steps);
            }
        }
        else if (c.labels.empty())
        {
            // A host shows a plain float parameter's value as the number itself.
            const float tolerance = 1.0e-5f * (c.maximum - c.minimum);
            EXPECT_NEAR (p->getText (0.0f, 64).getFloatValue(), c.minimum, tolerance);
            EXPECT_NEAR (p->getText (1.0f, 64).getFloatValue(), c.maximum, tolerance);
            EXPECT_NEAR (p->getText (p->getDefaultValue(), 64).getFloatValue(), c.defaultValue, tolerance);
            EXPECT_EQ (p->isDiscrete(), c.steps > 0);
            if (c.steps > 0)
            {
                EXPECT_EQ (p->getNumSteps(), c.steps);
            }
        }
        else
        {
            const juce::StringArray labels (c.labels.data(), (int) c.labels.size());
            EXPECT_EQ (offeredLabels (*p).joinIntoString (","), labels.joinIntoString (","));
            EXPECT_EQ (p->getText (p->getDefaultValue(), 64), c.labels[(size_t) c.defaultValue]);
            if (format.reportsSwitches())
            {
                EXPECT_EQ (p->isBoolean(), labels == kOffOn);
            }
        }
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-6f);
    }

    // The plug-in itself starts from the same defaults.
    const auto stored = pluginState (format, *plugin);
    EXPECT_EQ (stored.size(), std::size (cases));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ASSERT_EQ (stored.count (c.id), 1u);
        EXPECT_FLOAT_EQ (stored.at (c.id), c.defaultValue);
    }
}

void checkSelectingALabelSelectsThatItem (const HostedFormat& format)
{
    // Each label a host offers, chosen through the host's parameter API, must select that item in
    // the plug-in; the item's index is what the plug-in stores.
    struct Case
    {
        const char* id;
        std::vector<const char*> labels;
    };
    const Case cases[] = {
        {"character", {"AUTO", "OPTO", "FET", "VCA"}},
        {"source",
         {"Universal", "Vocal", "Drum", "Percussion", "Bass", "Guitar", "Piano", "Keys", "Synth", "Strings", "Brass",
          "Woodwind", "MIX"}},
        {"driveType", {"TUBE", "TRANSFORMER", "TAPE", "FET"}},
        {"autoMakeup", {"Off", "On"}},
        {"autoRelease", {"Off", "On"}},
        {"driveOn", {"Off", "On"}},
    };

    const auto plugin = format.instantiate();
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
            setByText (format, *plugin, c.id, c.labels[index]);
            deliverHosted (*plugin);
            EXPECT_EQ (pluginState (format, *plugin)[c.id], (float) index);
            EXPECT_EQ (format.findParameter (*plugin, c.id)->getCurrentValueAsText(), c.labels[index]);
        }
    }
}

void checkStateCarriesEveryParameterIntoASecondInstance (const HostedFormat& format)
{
    struct Case
    {
        const char* id;
        const char* text;                 // as typed into a host's generic editor
        float stored;                     // the plug-in's value
        const char* pluginText = nullptr; // typed where the host parses the plug-in's texts
    };
    const Case cases[] = {
        {"threshold", "-31.5", -31.5f}, {"ratio", "6", 6.0f},       {"attack", "3.2", 3.2f},
        {"release", "450", 450.0f},     {"knee", "60", 60.0f},      {"mix", "70", 70.0f},
        {"output", "-3.5", -3.5f},      {"autoMakeup", "On", 1.0f}, {"autoRelease", "On", 1.0f},
        {"character", "FET", 2.0f},     {"source", "Drum", 2.0f},   {"nuance", "5", 5.0f, "Full Kit"},
        {"driveOn", "On", 1.0f},        {"drive", "40", 40.0f},     {"driveType", "TAPE", 2.0f},
    };

    const auto first = format.instantiate();
    const auto second = format.instantiate();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    for (const auto& c : cases)
    {
        const bool typedAsShown = format.showsPluginTexts() && c.pluginText != nullptr;
        setByText (format, *first, c.id, typedAsShown ? c.pluginText : c.text);
        // Detail's names follow the source, which the plug-in takes up in its next block.
        if (juce::String (c.id) == "source")
            deliverHosted (*first);
    }
    // The host's bypass switch drives the plug-in's Bypass parameter.
    first->getBypassParameter()->setValueNotifyingHost (1.0f);
    deliverHosted (*first);

    const auto saved = pluginState (format, *first);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_NEAR (saved.at (c.id), c.stored, 1.0e-4f);
    }
    EXPECT_EQ (saved.at ("bypass"), 1.0f);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());
    deliverHosted (*second);

    EXPECT_EQ (pluginState (format, *second), saved);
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

void checkRenderedSinesFollowTheStaticLaw (const HostedFormat& format)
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
    const Case cases[] = {{"-30 dBFS", -30.0}, {"-20 dBFS", -20.0}, {"-10 dBFS", -10.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plugin = format.instantiate();
        ASSERT_NE (plugin, nullptr);
        setByText (format, *plugin, "character", "VCA");
        setByText (format, *plugin, "ratio", "4");
        setByText (format, *plugin, "knee", "0");
        setByText (format, *plugin, "autoMakeup", "Off");
        setByText (format, *plugin, "threshold", "-40");

        const int settle = (int) kHostedRate, measured = (int) kHostedRate / 2;
        const auto input = sine (2, settle + measured, kHostedRate, 1000.0, c.peakDb);
        auto output = input;
        renderHosted (*plugin, output);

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

void checkReportedLatencyIsTheDelayOfAnImpulse (const HostedFormat& format)
{
    // Drive on puts the oversampled stage in the path; the whole plug-in delays by what it
    // reports, so a host that compensates lines its output up with the other tracks. The impulse
    // is below the threshold and lands mid-block, away from where parameter changes take effect.
    constexpr float kImpulse = 0.05f; // -26 dBFS
    constexpr int kImpulseAt = 8 * kHostedBlock + 123;
    constexpr int kLength = 16 * kHostedBlock;

    const auto plugin = format.instantiate();
    ASSERT_NE (plugin, nullptr);
    setByText (format, *plugin, "driveOn", "On");
    setByText (format, *plugin, "drive", "40");
    deliverHosted (*plugin);
    EXPECT_EQ (pluginState (format, *plugin)["driveOn"], 1.0f);

    auto buffer = silence (2, kLength);
    for (int ch = 0; ch < 2; ++ch)
        buffer.setSample (ch, kImpulseAt, kImpulse);
    renderHosted (*plugin, buffer);

    const int latency = format.reportedLatency (*plugin);
    EXPECT_GT (latency, 0);
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        const auto* out = buffer.getReadPointer (ch);
        const auto peak =
            std::max_element (out, out + kLength, [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ ((int) (peak - out) - kImpulseAt, latency);
    }
}
} // namespace vx9test
