#include "common/HostedPluginChecks.h"
#include "common/ParameterContract.h"

#include "common/Program.h"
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
    auto plugin = createHosted (host, description, what);
    if (plugin != nullptr)
        prepareHosted (*plugin);
    return plugin;
}

std::unique_ptr<juce::AudioPluginInstance>
    createHosted (juce::AudioPluginFormat& host, const juce::PluginDescription* description, const juce::String& what)
{
    if (description == nullptr)
        return nullptr;
    juce::String error;
    auto plugin = host.createInstanceFromDescription (*description, kHostedRate, kHostedBlock, error);
    if (plugin == nullptr)
        ADD_FAILURE() << "the host cannot instantiate " << what << ": " << error;
    return plugin;
}

void prepareHosted (juce::AudioPluginInstance& plugin)
{
    plugin.setRateAndBufferSizeDetails (kHostedRate, kHostedBlock);
    plugin.prepareToPlay (kHostedRate, kHostedBlock);
}

namespace
{
const juce::StringArray kOffOn { "Off", "On" };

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
    const auto plugin = format.instantiate();
    ASSERT_NE (plugin, nullptr);

    // Sixteen: the plug-in's own, or fifteen and the host's bypass switch standing for the
    // sixteenth; nothing else (no latency, program or free-wheeling controls).
    EXPECT_EQ (plugin->getParameters().size(), 16);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);

    for (const auto& c : parameterContract())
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

        if (! c.isList() && format.showsPluginTexts())
        {
            const std::vector<juce::String> shown { p->getText (0.0f, 64), p->getText (1.0f, 64),
                                                    p->getText (p->getDefaultValue(), 64) };
            EXPECT_EQ (shown, c.texts);
            EXPECT_EQ (p->isDiscrete(), c.steps() > 0);
            if (c.steps() > 0)
            {
                EXPECT_EQ (p->getNumSteps(), c.steps());
            }
        }
        else if (! c.isList())
        {
            // A host shows a plain float parameter's value as the number itself.
            const float tolerance = 1.0e-5f * (c.maximum - c.minimum);
            EXPECT_NEAR (p->getText (0.0f, 64).getFloatValue(), c.minimum, tolerance);
            EXPECT_NEAR (p->getText (1.0f, 64).getFloatValue(), c.maximum, tolerance);
            EXPECT_NEAR (p->getText (p->getDefaultValue(), 64).getFloatValue(), c.defaultValue, tolerance);
            EXPECT_EQ (p->isDiscrete(), c.steps() > 0);
            if (c.steps() > 0)
            {
                EXPECT_EQ (p->getNumSteps(), c.steps());
            }
        }
        else
        {
            const juce::StringArray labels (c.texts.data(), (int) c.texts.size());
            EXPECT_EQ (offeredLabels (*p).joinIntoString (","), labels.joinIntoString (","));
            EXPECT_EQ (p->getText (p->getDefaultValue(), 64), c.defaultText());
            if (format.reportsSwitches())
            {
                EXPECT_EQ (p->isBoolean(), labels == kOffOn);
            }
        }
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-6f);
    }

    // The plug-in itself starts from the same defaults.
    const auto stored = pluginState (format, *plugin);
    EXPECT_EQ (stored.size(), parameterContract().size());
    for (const auto& c : parameterContract())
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
        { "character", { "AUTO", "OPTO", "FET", "VCA" } },
        { "source",
          { "Universal", "Vocal", "Drum", "Percussion", "Bass", "Guitar", "Piano", "Keys", "Synth", "Strings", "Brass",
            "Woodwind", "MIX" } },
        { "driveType", { "TUBE", "TRANSFORMER", "TAPE", "FET" } },
        { "autoMakeup", { "Off", "On" } },
        { "autoRelease", { "Off", "On" } },
        { "driveOn", { "Off", "On" } },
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
        { "threshold", "-31.5", -31.5f }, { "ratio", "6", 6.0f },       { "attack", "3.2", 3.2f },
        { "release", "450", 450.0f },     { "knee", "60", 60.0f },      { "mix", "70", 70.0f },
        { "output", "-3.5", -3.5f },      { "autoMakeup", "On", 1.0f }, { "autoRelease", "On", 1.0f },
        { "character", "FET", 2.0f },     { "source", "Drum", 2.0f },   { "nuance", "5", 5.0f, "Full Kit" },
        { "driveOn", "On", 1.0f },        { "drive", "40", 40.0f },     { "driveType", "TAPE", 2.0f },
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
    for (const auto& c : staticLawCases())
    {
        SCOPED_TRACE (c.name());
        const auto plugin = format.instantiate();
        ASSERT_NE (plugin, nullptr);
        setByText (format, *plugin, "character", "VCA");
        setByText (format, *plugin, "ratio", juce::String (c.ratio));
        setByText (format, *plugin, "knee", "0");
        setByText (format, *plugin, "autoMakeup", "Off");
        setByText (format, *plugin, "threshold", juce::String (c.thresholdDb));

        const int settle = (int) kHostedRate, measured = (int) kHostedRate / 2;
        const auto input = sine (2, settle + measured, kHostedRate, 1000.0, c.peakDb);
        auto output = input;
        renderHosted (*plugin, output);

        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE ("channel " + std::to_string (ch));
            const double dropDb = rmsDb (input, ch, settle, measured) - rmsDb (output, ch, settle, measured);
            EXPECT_NEAR (dropDb, c.dropDb(), StaticLawCase::toleranceDb);
        }
    }
}

std::vector<int> delaysOfAnImpulse (const HostedFormat& format, juce::AudioPluginInstance& plugin)
{
    // Drive on puts the oversampled stage in the path. The impulse is below the threshold and
    // lands mid-block, away from where parameter changes take effect.
    constexpr float kImpulse = 0.05f; // -26 dBFS
    constexpr int kImpulseAt = 8 * kHostedBlock + 123;
    constexpr int kLength = 16 * kHostedBlock;

    setByText (format, plugin, "driveOn", "On");
    setByText (format, plugin, "drive", "40");
    deliverHosted (plugin);
    EXPECT_EQ (pluginState (format, plugin)["driveOn"], 1.0f);

    auto buffer = silence (2, kLength);
    for (int ch = 0; ch < 2; ++ch)
        buffer.setSample (ch, kImpulseAt, kImpulse);
    renderHosted (plugin, buffer);

    std::vector<int> delays;
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* out = buffer.getReadPointer (ch);
        const auto peak = std::max_element (out, out + kLength,
                                            [] (float a, float b) { return std::abs (a) < std::abs (b); });
        delays.push_back ((int) (peak - out) - kImpulseAt);
    }
    return delays;
}

void checkReportedLatencyIsTheDelayOfAnImpulse (const HostedFormat& format)
{
    // The whole plug-in delays by what it reports, so a host that compensates lines its output up
    // with the other tracks. Asked after the audio has run: an LV2 host learns it from a port
    // that the plug-in writes while it runs.
    const auto plugin = format.instantiate();
    ASSERT_NE (plugin, nullptr);
    const auto delays = delaysOfAnImpulse (format, *plugin);

    const int latency = format.reportedLatency (*plugin);
    EXPECT_GT (latency, 0);
    for (size_t ch = 0; ch < delays.size(); ++ch)
        EXPECT_EQ (delays[ch], latency) << "channel " << ch;
}

void checkBlocksLongerThanAnnouncedSoundAsAnnouncedOnes (const HostedFormat& format)
{
    // Some hosts prepare a plug-in for short blocks and then send longer ones, against what they
    // announced (VST3 setupProcessing's maxSamplesPerBlock, LV2's maximum block length). The
    // compressor's sound does not depend on how the audio is split, so each of those renders
    // must equal the render in blocks of the announced size exactly. Drive on puts the
    // oversampled stage, and the state it carries from block to block, in the path.
    constexpr int kAnnouncedBlock = 64;
    constexpr double kSeconds = 0.25;      // several of the longest blocks, the last one partial
    constexpr double kCompressingDb = 3.0; // the reference's drop: the equality below is not trivial
    struct Case
    {
        const char* name;
        int hostBlock;
    };
    const Case cases[] = {
        { "one sample longer", kAnnouncedBlock + 1 },
        { "not a multiple of the announced size", 1000 },
        { "64 times the announced size", 64 * kAnnouncedBlock },
    };

    const auto prepared = [&format]() {
        auto plugin = format.instantiate();
        if (plugin == nullptr)
            return plugin;
        plugin->releaseResources();
        plugin->setRateAndBufferSizeDetails (kHostedRate, kAnnouncedBlock);
        plugin->prepareToPlay (kHostedRate, kAnnouncedBlock);
        // Compressing hard; the changes reach the plug-in with the first block of the render.
        setByText (format, *plugin, "threshold", "-36");
        setByText (format, *plugin, "ratio", "6");
        setByText (format, *plugin, "character", "FET");
        setByText (format, *plugin, "driveOn", "On");
        setByText (format, *plugin, "drive", "40");
        return plugin;
    };

    juce::AudioBuffer<float> input (2, (int) (kHostedRate * kSeconds));
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
    {
        const auto take = programMaterial (Material::mixed, kHostedRate, kSeconds, 7 + ch);
        input.copyFrom (ch, 0, take.data(), std::min (input.getNumSamples(), (int) take.size()));
    }

    auto reference = input;
    {
        const auto plugin = prepared();
        ASSERT_NE (plugin, nullptr);
        renderHosted (*plugin, reference, kAnnouncedBlock);
        ASSERT_TRUE (allFinite (reference));
        const int half = input.getNumSamples() / 2;
        EXPECT_GT (alignedDropDb (input, reference, format.reportedLatency (*plugin), half, half), kCompressingDb);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ": blocks of " + juce::String (c.hostBlock));
        const auto plugin = prepared();
        ASSERT_NE (plugin, nullptr);
        auto output = input;
        renderHosted (*plugin, output, c.hostBlock);
        EXPECT_TRUE (allFinite (output));
        EXPECT_EQ (maxDifference (output, reference), 0.0f);
    }
}
} // namespace vx9test
