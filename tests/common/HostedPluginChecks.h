#pragma once

// What a host sees of the built plug-in, whatever the format that carries it: the parameters with
// their names, ranges, defaults and labels, the saved state, the compression and the latency. Each
// format's host test describes how its host finds a parameter and where the plug-in's own state
// sits inside the host's, and runs these checks on it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

namespace vx9test
{
/** How a test reaches the plug-in through one host format. */
class HostedFormat
{
public:
    virtual ~HostedFormat() = default;

    /** A fresh instance, prepared for stereo at hostedRate with hostedBlock-sample blocks, or
        nullptr after a failure has been reported. */
    virtual std::unique_ptr<juce::AudioPluginInstance> instantiate() const = 0;

    /** The host's parameter for the plug-in's parameter id (ParameterIds.h), or nullptr. */
    virtual juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin,
                                                          const juce::String& id) const = 0;

    /** The plug-in's own saved state (getStateInformation's blob) inside the host's state. */
    virtual juce::MemoryBlock pluginStateBlob (const juce::MemoryBlock& hostState) const = 0;

    /** The host's state of `plugin` with the plug-in's own state replaced by `blob`: what this
        host would have stored had the plug-in saved `blob`. */
    virtual juce::MemoryBlock hostStateHolding (juce::AudioPluginInstance& plugin,
                                                const juce::MemoryBlock& blob) const = 0;

    /** The latency in samples that the host reads from the prepared plug-in. */
    virtual int reportedLatency (juce::AudioPluginInstance& plugin) const { return plugin.getLatencySamples(); }

    /** True where the host's own bypass switch stands for the plug-in's Bypass parameter, which
        is then not offered as a parameter of its own. */
    virtual bool bypassIsTheHostsSwitch() const = 0;

    /** True where the host shows and parses the plug-in's own value texts ("-18.0 dB", "HARD",
        a Detail's name); false where it shows plain numbers. */
    virtual bool showsPluginTexts() const = 0;

    /** True where the host tells switches (Off, On) from other choices. */
    virtual bool reportsSwitches() const = 0;
};

/** The bundle a host test loads: the build's own (`built`), or an installed copy named by the
    environment variable `variable` (the install test points the host tests at its install). */
juce::File bundleUnderTest (const char* variable, const char* built);

constexpr double kHostedRate = 48000.0;
constexpr int kHostedBlock = 512;

/** An instance of the described plug-in from the host format as the host has it right after
    loading it, before any preparation or activation, or nullptr after reporting a failure that
    names the plug-in as `what`. */
std::unique_ptr<juce::AudioPluginInstance>
    createHosted (juce::AudioPluginFormat& host, const juce::PluginDescription* description, const juce::String& what);

/** The plug-in prepared as instantiateHosted prepares it: stereo at kHostedRate with
    kHostedBlock-sample blocks. */
void prepareHosted (juce::AudioPluginInstance& plugin);

/** An instance of the described plug-in from the host format, prepared for stereo at
    kHostedRate with kHostedBlock-sample blocks, or nullptr after reporting a failure that names
    the plug-in as `what`. */
std::unique_ptr<juce::AudioPluginInstance> instantiateHosted (juce::AudioPluginFormat& host,
                                                              const juce::PluginDescription* description,
                                                              const juce::String& what);

/** Process a buffer in place, block by block. Parameter changes reach the plug-in at the start of
    the next block. */
void renderHosted (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize = kHostedBlock);

/** One block of silence: delivers pending parameter changes and collects the plug-in's replies. */
void deliverHosted (juce::AudioPluginInstance& plugin);

/** Set a parameter the way a host's generic editor does: through the text it shows or accepts. */
void setByText (const HostedFormat& format, juce::AudioPluginInstance& plugin, const juce::String& id,
                const juce::String& text);

/** The plug-in's saved parameters, read from the host's state: parameter id to plain value. */
std::map<juce::String, float> pluginState (const HostedFormat& format, juce::AudioPluginInstance& plugin);

/** How far the output lies below the input, aligned by the latency, over [start, start + count)
    of the output: RMS in dB, the mean over the channels. */
double alignedDropDb (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int latency,
                      int start, int count);

/** The host's parameters: sixteen, each with its name, range, default and labels. */
void checkParametersHaveTheirNamesRangesAndDefaults (const HostedFormat& format);

/** Each label of every choice, chosen through the host, selects that item in the plug-in. */
void checkSelectingALabelSelectsThatItem (const HostedFormat& format);

/** Every parameter set through the host survives the host's state into a second instance. */
void checkStateCarriesEveryParameterIntoASecondInstance (const HostedFormat& format);

/** Sines at several levels lose what the static law of the compressor says. */
void checkRenderedSinesFollowTheStaticLaw (const HostedFormat& format);

/** How late an impulse comes out of the prepared plug-in with Drive on, in samples, for each of
    its two channels. */
std::vector<int> delaysOfAnImpulse (const HostedFormat& format, juce::AudioPluginInstance& plugin);

/** The latency the host reads is the delay of an impulse through the plug-in, Drive on. */
void checkReportedLatencyIsTheDelayOfAnImpulse (const HostedFormat& format);

/** Blocks longer than the host announced when it prepared the plug-in sound, sample for sample,
    as blocks of the announced size do. */
void checkBlocksLongerThanAnnouncedSoundAsAnnouncedOnes (const HostedFormat& format);
} // namespace vx9test
