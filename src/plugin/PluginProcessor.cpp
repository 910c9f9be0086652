#include "plugin/PluginProcessor.h"

#include "dsp/Decibels.h"
#include "dsp/InputGuard.h"
#include "plugin/ParameterIds.h"
#include "plugin/ParameterTable.h"
#include "plugin/Parameters.h"
#include "plugin/StateRepair.h"
#include "state/LoudnessProfileReader.h"
#include "state/StateKeys.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Linear true peak at which the clip indicators light. */
constexpr float kClipLevel = 0.999f;

} // namespace

namespace vx9
{
float truePeakScan (std::vector<TruePeakDetector>& detectors, const juce::AudioBuffer<float>& buffer, int numChannels,
                    int numSamples) noexcept
{
    const int channels = std::min ({ (int) detectors.size(), numChannels, buffer.getNumChannels() });
    const int samples = std::min (numSamples, buffer.getNumSamples());
    float peak = 0.0f;
    for (int ch = 0; ch < channels; ++ch)
        peak = std::max (peak, detectors[(size_t) ch].process (buffer.getReadPointer (ch), samples));
    return peak;
}

BlockPeak scanBlockPeak (std::vector<TruePeakDetector>& detectors, const juce::AudioBuffer<float>& buffer,
                         int numChannels, int numSamples, float clipLevel) noexcept
{
    const int channels = std::min (numChannels, buffer.getNumChannels());
    const int samples = std::max (0, std::min (numSamples, buffer.getNumSamples()));
    BlockPeak peak;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float magnitude = buffer.getMagnitude (ch, 0, samples);
        peak.magnitude = std::max (peak.magnitude, magnitude);
        // Every channel with a detector runs: each detector's history must follow its channel.
        if (ch < (int) detectors.size())
            peak.clips = detectors[(size_t) ch].reaches (buffer.getReadPointer (ch), samples, clipLevel, magnitude)
                         || peak.clips;
    }
    return peak;
}
} // namespace vx9

juce::AudioProcessorValueTreeState::ParameterLayout
    VX9AudioProcessor::createParameterLayout (std::shared_ptr<std::atomic<int>> sourceIndex)
{
    return vx9::params::createLayout (std::move (sourceIndex));
}

VX9AudioProcessor::VX9AudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      currentSourceIndex (std::make_shared<std::atomic<int>> (0)),
      parameters (*this, nullptr, vx9::keys::stateType, createParameterLayout (currentSourceIndex))
{
    for (const auto& info : vx9::parameterTable())
        rawValues[(size_t) info.param] = parameters.getRawParameterValue (info.id.getParamID());
    bypassParameter = parameters.getParameter (IDs::bypass.getParamID());

    {
        const StateScope scope (*this);
        auto state = parameters.state;
        state.setProperty (vx9::keys::appliedSource, juce::roundToInt (raw (vx9::Param::source)), nullptr);
        state.setProperty (vx9::keys::appliedNuance, juce::roundToInt (raw (vx9::Param::nuance)), nullptr);
        state.setProperty (vx9::keys::appliedCharacter, juce::roundToInt (raw (vx9::Param::character)), nullptr);
        vx9::fillMissingBaselines (state, parameters);
    }
    syncAutoCharacter();

    {
        vx9::LoudnessProfile profile;
        {
            const StateScope scope (*this);
            profile = vx9::readLoudnessProfile (parameters.state);
        }
        publishProfile (profile);
    }

    // The delay does not depend on the sample rate or the layout: hosts that read the latency
    // before they prepare the plug-in (JUCE's VST3 host reads it between setupProcessing and
    // setActive) get the one it applies, and preparing never changes it.
    setLatencySamples (vx9::CompressorCore::fixedLatency());

    startTimer (40);
}

VX9AudioProcessor::~VX9AudioProcessor()
{
    stopTimer();

    // A host may destroy the plug-in on its own thread while the plug-in's message thread is in
    // the middle of a timer callback (JUCE's LV2 wrapper runs one beside the host). stopTimer()
    // cancels the callbacks to come but does not wait for that one; taking the message manager's
    // lock waits until the message thread is between messages, so none of ours is running.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && ! messageManager->isThisTheMessageThread())
    {
        const juce::MessageManagerLock betweenMessages;
    }

    driveEqWorker.stop();
}

//==============================================================================
double VX9AudioProcessor::getTailLengthSeconds() const
{
    return tailLengthSeconds.load();
}

bool VX9AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

//==============================================================================
void VX9AudioProcessor::prepareToPlay (double sampleRate, int)
{
    const int numChannels = std::max (1, getMainBusNumOutputChannels());
    if (sampleRate == preparedRate && numChannels == preparedChannels)
        return;

    currentSampleRate = sampleRate;
    core.prepare (sampleRate, numChannels);
    jassert (core.latency == getLatencySamples());

    // Twice the latency: published for hosts that ask on another thread.
    tailLengthSeconds.store (2.0 * core.latency / sampleRate);
    preparedRate = sampleRate;
    preparedChannels = numChannels;

    // Learn: a capture of one second (at least 8192 samples) and the analyzer for this rate.
    // Preparation abandons a Learn capture in progress.
    learnRun.prepare (sampleRate, numChannels >= 2);

    // True-peak detectors: designed once, copied into each list with empty histories, sized
    // here so that the audio block never allocates.
    const vx9::TruePeakDetector designed;
    inputPeakDetectors.assign ((size_t) numChannels, designed);
    outputPeakDetectors.assign ((size_t) numChannels, designed);

    processorMeters.prepare (sampleRate);
}

void VX9AudioProcessor::releaseResources()
{
    core.reset();
    processorMeters.clearHistory();
    preparedRate = 0.0;
    preparedChannels = 0;
}

void VX9AudioProcessor::reset()
{
    core.reset();
    processorMeters.noteStopped (juce::Time::getMillisecondCounterHiRes());
}

//==============================================================================

void VX9AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int inputs = std::min (getBus (true, 0) != nullptr ? getMainBusNumInputChannels() : 0,
                                 buffer.getNumChannels());
    for (int ch = inputs; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    // NaN, infinities and absurd magnitudes are faults, not audio: silence before metering.
    for (int ch = 0; ch < inputs; ++ch)
        vx9::silenceFaultySamples (buffer.getWritePointer (ch), n);

    // Take a newly published profile; a busy lock leaves it for the next block.
    const auto& profile = profileHandoff.take();

    currentSourceIndex->exchange (juce::roundToInt (raw (vx9::Param::source)));

    // Input metering.
    // Clip: a true peak of 0.999 (-0.009 dBFS) or more, including peaks between the samples.
    const auto input = vx9::scanBlockPeak (inputPeakDetectors, buffer, inputs, n, kClipLevel);

    // Learn capture: the first block of a run restarts the FIFO (start requested -> capturing);
    // from then on each block goes in as far as it fits and the rest is dropped, never waiting.
    learnRun.captureBlock (buffer.getArrayOfReadPointers(), inputs, n);

    // While Learn listens, or bypassed, the output fades to the latency-aligned dry input.
    const bool dry = learnRun.isRequested() || raw (vx9::Param::bypass) > 0.5f;
    core.setWetTarget (dry ? 0.0f : 1.0f);
    const auto settings = currentSettings (profile);
    core.process (buffer, inputs, settings);

    // Output metering.
    const auto output = vx9::scanBlockPeak (outputPeakDetectors, buffer, inputs, n, kClipLevel);
    const float gr = core.gainReductionMeterDb;
    processorMeters.showBlock (input, output, gr);
    processorMeters.writeHistory (input.magnitude, output.magnitude, gr, n);
}

//==============================================================================
vx9::CompressorSettings VX9AudioProcessor::currentSettings (const vx9::LoudnessProfile& profile) const
{
    vx9::CompressorSettings s;
    s.thresholdDb = raw (vx9::Param::threshold);
    s.ratio = raw (vx9::Param::ratio);
    s.attackMs = raw (vx9::Param::attack);
    s.releaseMs = raw (vx9::Param::release);
    s.kneeDb = vx9::kneeDbOfPercent (juce::jlimit (0.0f, 100.0f, raw (vx9::Param::knee)));
    s.mix = raw (vx9::Param::mix) * 0.01f;
    s.outputDb = raw (vx9::Param::output);
    s.autoMakeup = raw (vx9::Param::autoMakeup) > 0.5f;
    s.autoRelease = raw (vx9::Param::autoRelease) > 0.5f;

    int character = juce::roundToInt (raw (vx9::Param::character));
    if (character == vx9::kCharacterAuto)
        character = autoCharacter.load();
    if (character == vx9::kCharacterAuto)
        character = vx9::kCharacterVca;
    s.character = character;

    s.driveOn = raw (vx9::Param::driveOn) > 0.5f;
    s.drive = raw (vx9::Param::drive);
    s.driveType = juce::roundToInt (raw (vx9::Param::driveType));

    if (profile.valid)
    {
        s.hasProfile = true;
        s.levelHistValid = profile.makeupHist.valid;
        s.levelHistWeight = profile.makeupHist.weight;
        s.levelHistCrestDb = profile.makeupHist.crestDb;
        s.driveEq = profile.driveEq;
        s.makeupCurve = profile.makeupCurves[(size_t) vx9::makeupCurveSlot (character)];
    }
    return s;
}

//==============================================================================
void VX9AudioProcessor::notifyHostOfStateChange()
{
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}
