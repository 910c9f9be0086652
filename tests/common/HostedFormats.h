#pragma once

// The built plug-in's bundles as JUCE's own LV2 and VST3 hosts load them, the way a user's host
// would: where each host finds the plug-in's parameters and where it keeps the plug-in's own state.
// The host tests, the install test (through VX9_TEST_LV2_BUNDLE and VX9_TEST_VST3_BUNDLE) and the
// exchange of states between the formats use them.

#include "common/HostedPluginChecks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vx9test
{
/** The LV2 bundle under test: the build's, or the installed copy named by VX9_TEST_LV2_BUNDLE. */
juce::File lv2BundleUnderTest();

/** The VST3 bundle under test: the build's, or the installed copy named by VX9_TEST_VST3_BUNDLE. */
juce::File vst3BundleUnderTest();

/** The plug-in through JUCE's LV2 host: one LV2 world, with the bundle's folder loaded. */
class Lv2Format final : public HostedFormat
{
public:
    Lv2Format();

    /** The plug-in's description, from the bundle under test, or nullptr after a failure. */
    std::unique_ptr<juce::PluginDescription> describe() const;

    std::unique_ptr<juce::AudioPluginInstance> instantiate() const override;
    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin,
                                                  const juce::String& id) const override;
    juce::MemoryBlock pluginStateBlob (const juce::MemoryBlock& hostState) const override;
    juce::MemoryBlock hostStateHolding (juce::AudioPluginInstance& plugin,
                                        const juce::MemoryBlock& blob) const override;

    // The host's own switch on the lv2:enabled port stands for Bypass.
    bool bypassIsTheHostsSwitch() const override { return true; }
    bool reportsSwitches() const override { return true; }
    // The host shows the numbers of the TTL's ranges.
    bool showsPluginTexts() const override { return false; }

private:
    mutable juce::LV2PluginFormat format;
};

/** The plug-in through JUCE's VST3 host, which loads the bundle by its path. */
class Vst3Format final : public HostedFormat
{
public:
    /** The plug-in's description, from the bundle under test, or nullptr after a failure. */
    std::unique_ptr<juce::PluginDescription> describe() const;

    std::unique_ptr<juce::AudioPluginInstance> instantiate() const override;
    /** The plug-in as the host has it right after loading it: its processing set up for the
        host's defaults, neither prepared nor activated; nullptr after a failure. */
    std::unique_ptr<juce::AudioPluginInstance> instantiateInactive() const;
    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin,
                                                  const juce::String& id) const override;
    juce::MemoryBlock pluginStateBlob (const juce::MemoryBlock& hostState) const override;
    juce::MemoryBlock hostStateHolding (juce::AudioPluginInstance& plugin,
                                        const juce::MemoryBlock& blob) const override;
    int reportedLatency (juce::AudioPluginInstance& plugin) const override;

    // The plug-in's Bypass is the VST3 bypass parameter that hosts bind their switch to.
    bool bypassIsTheHostsSwitch() const override { return false; }
    // A VST3 host shows and parses the plug-in's own texts.
    bool showsPluginTexts() const override { return true; }
    // JUCE's VST3 host sees only step counts, so switches look like two-item choices.
    bool reportsSwitches() const override { return false; }

private:
    mutable juce::VST3PluginFormat format;
};
} // namespace vx9test
