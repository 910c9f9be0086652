// A state saved by the plug-in in one format loads into the other and sounds the same. The plug-in
// saves the same bytes in LV2 and VST3; the hosts only wrap them differently (a base64 property of
// the LV2 state, the VST3 component state followed by the wrapper's trailer).

#include "common/HostedFormats.h"
#include "common/LearnedFixture.h"
#include "common/Signals.h"
#include "state/HostStateFiles.h"

#include <gtest/gtest.h>

using namespace vx9test;

TEST (FormatExchange, AStateSavedInOneFormatLoadsAndSoundsTheSameInTheOther)
{
    const Lv2Format lv2;
    const Vst3Format vst3;
    struct Direction
    {
        const char* name;
        const HostedFormat& from;
        const HostedFormat& to;
    };
    const Direction directions[] = { { "LV2 to VST3", lv2, vst3 }, { "VST3 to LV2", vst3, lv2 } };
    const auto input = asBuffer (programMaterial (Material::drums, kHostedRate, 2.0));

    for (const auto& d : directions)
    {
        SCOPED_TRACE (d.name);
        // A session: a Learn on drums, then settings changed through the host.
        const auto session = d.from.instantiate();
        ASSERT_NE (session, nullptr);
        const auto learned = d.from.hostStateHolding (*session, learnedDrumState());
        session->setStateInformation (learned.getData(), (int) learned.getSize());
        deliverHosted (*session);
        setByText (d.from, *session, "driveOn", "On");
        setByText (d.from, *session, "driveType", "TAPE");
        setByText (d.from, *session, "drive", "40");
        setByText (d.from, *session, "mix", "80");
        deliverHosted (*session);
        juce::MemoryBlock saved;
        session->getStateInformation (saved);
        const auto blob = d.from.pluginStateBlob (saved);
        ASSERT_GT (blob.getSize(), learnedDrumState().getSize() / 2);

        // The other format takes the same bytes and saves them back unchanged.
        const auto moved = d.to.instantiate();
        ASSERT_NE (moved, nullptr);
        const auto wrapped = d.to.hostStateHolding (*moved, blob);
        moved->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        deliverHosted (*moved);
        juce::MemoryBlock resaved;
        moved->getStateInformation (resaved);
        EXPECT_TRUE (d.to.pluginStateBlob (resaved) == blob) << "the plug-in's state changed on the way";
        const auto settings = pluginState (d.to, *moved);
        EXPECT_EQ (settings.at ("source"), 2.0f); // Drum, from the Learn
        EXPECT_EQ (settings.at ("driveType"), 2.0f);
        EXPECT_EQ (settings.at ("mix"), 80.0f);

        // The session reopened in its own format, and in the other: the same output, sample for
        // sample (the same code, fed the same blocks).
        const auto reopened = d.from.instantiate();
        ASSERT_NE (reopened, nullptr);
        reopened->setStateInformation (saved.getData(), (int) saved.getSize());
        deliverHosted (*reopened);
        auto expected = input;
        auto heard = input;
        renderHosted (*reopened, expected);
        renderHosted (*moved, heard);
        EXPECT_GT (maxDifference (expected, input), 0.05f) << "the session does not change the sound";
        EXPECT_EQ (maxDifference (heard, expected), 0.0f);
    }
}

namespace
{
/** The hosted VST3 plug-in's preset file, written by the VST3 SDK's own preset code, or nothing. */
juce::MemoryBlock vst3Preset (juce::AudioPluginInstance& plugin)
{
    struct Reader final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
        juce::MemoryBlock preset;
    } reader;
    plugin.getExtensions (reader);
    return reader.preset;
}

/** Loads a preset file into the hosted VST3 plug-in through the VST3 SDK's preset code. */
bool loadVst3Preset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& preset)
{
    struct Writer final : juce::ExtensionsVisitor
    {
        explicit Writer (const juce::MemoryBlock& p) : preset (p) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (preset); }
        const juce::MemoryBlock& preset;
        bool loaded = false;
    } writer (preset);
    plugin.getExtensions (writer);
    return writer.loaded;
}
} // namespace

TEST (FormatExchange, HostFilesCarryThePluginStateToTheToolAndBack)
{
    // What the tool reads from an LV2 state and a VST3 preset written by the hosts' own code is
    // the plug-in's state; a VST3 preset the tool writes loads into a VST3 host.
    const Lv2Format lv2;
    const Vst3Format vst3;
    const std::pair<const char*, const HostedFormat*> formats[] = { { "LV2", &lv2 }, { "VST3", &vst3 } };
    for (const auto& [name, format] : formats)
    {
        SCOPED_TRACE (name);
        const auto plugin = format->instantiate();
        ASSERT_NE (plugin, nullptr);
        const auto learned = format->hostStateHolding (*plugin, learnedDrumState());
        plugin->setStateInformation (learned.getData(), (int) learned.getSize());
        setByText (*format, *plugin, "mix", "70");
        deliverHosted (*plugin);
        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        const auto blob = format->pluginStateBlob (hostState);
        ASSERT_FALSE (blob.isEmpty());

        // The LV2 host's state is the Turtle that lilv writes for a session's state.ttl.
        const auto saved = format == &lv2 ? hostState : vst3Preset (*plugin);
        ASSERT_FALSE (saved.isEmpty());
        const auto read = vx9::stateFromHostFile (saved);
        EXPECT_EQ (read.problem, "");
        EXPECT_TRUE (read.state == blob);
    }

    const auto plugin = vst3.instantiate();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (loadVst3Preset (*plugin, vx9::vst3PresetHolding (learnedDrumState())));
    deliverHosted (*plugin);
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    EXPECT_EQ (pluginState (vst3, *plugin).at ("source"), 2.0f);
    const auto reloaded = vx9::stateFromHostFile (vst3Preset (*plugin));
    EXPECT_TRUE (reloaded.state == vst3.pluginStateBlob (hostState));
}
