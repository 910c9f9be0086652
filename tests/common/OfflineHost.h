#pragma once

#include "plugin/PluginProcessor.h"

#include <vector>

namespace vx9test
{
/** Drives a processor the way a host does: layout, prepare, blocks, parameter writes. */
class OfflineHost
{
public:
    explicit OfflineHost (int channels = 2, double rate = 48000.0, int blockSize = 512)
        : sampleRate (rate), block (blockSize)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    /** Set a parameter in its own units, as host automation would. */
    void set (const juce::ParameterID& id, float value)
    {
        auto* p = processor.parameters.getParameter (id.getParamID());
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** A parameter's present value in its own units. */
    float param (const juce::ParameterID& id)
    {
        auto* p = processor.parameters.getParameter (id.getParamID());
        return p->convertFrom0to1 (p->getValue());
    }

    /** A root property of the live state tree, read under the state lock. */
    juce::var stateProperty (const juce::Identifier& key)
    {
        const juce::ScopedLock lock (processor.stateLock);
        return processor.parameters.state.getProperty (key);
    }

    /** Process a whole buffer in place, block by block (sizes cycled). */
    void run (juce::AudioBuffer<float>& buffer, std::vector<int> sizes = {})
    {
        if (sizes.empty())
            sizes = { block };
        juce::MidiBuffer midi;
        size_t k = 0;
        for (int start = 0; start < buffer.getNumSamples();)
        {
            const int n = std::min (sizes[k++ % sizes.size()], buffer.getNumSamples() - start);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            processor.processBlock (view, midi);
            start += n;
        }
    }

    VX9AudioProcessor processor;
    double sampleRate;
    int block;
};
} // namespace vx9test
