/*
 * Applies the host's setup to the processor. One input and one output bus get the same mono or
 * stereo set, then the rate and largest block are set, then prepareToPlay runs.
 */
#include "cli/HostSetup.h"

#include "cli/CommandLine.h"
#include "plugin/PluginProcessor.h"

namespace vx9::cli
{
void prepareLikeHost (VX9AudioProcessor& processor, int channels, double sampleRate, int maximumBlockSize,
                      const juce::String& what)
{
    if (channels != 1 && channels != 2)
        runError (what + ": unsupported channel count " + juce::String (channels) + " (mono or stereo only)");

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        runError (what + ": the processor refused the " + channelName (channels) + " layout");
    // Storing the rate and block size first makes the processor's own getters match what
    // prepareToPlay receives.
    processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor.prepareToPlay (sampleRate, maximumBlockSize);
}

juce::String channelName (int channels)
{
    return channels == 1 ? "mono" : "stereo";
}
} // namespace vx9::cli
