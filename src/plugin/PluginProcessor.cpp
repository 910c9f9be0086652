#include "plugin/PluginProcessor.h"

#include "dsp/Decibels.h"
#include "dsp/InputGuard.h"
#include "plugin/ParameterIds.h"
#include "plugin/Parameters.h"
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
    thresholdValue = parameters.getRawParameterValue (IDs::threshold.getParamID());
    ratioValue = parameters.getRawParameterValue (IDs::ratio.getParamID());
    attackValue = parameters.getRawParameterValue (IDs::attack.getParamID());
    releaseValue = parameters.getRawParameterValue (IDs::release.getParamID());
    kneeValue = parameters.getRawParameterValue (IDs::knee.getParamID());
    mixValue = parameters.getRawParameterValue (IDs::mix.getParamID());
    outputValue = parameters.getRawParameterValue (IDs::output.getParamID());
    autoMakeupValue = parameters.getRawParameterValue (IDs::autoMakeup.getParamID());
    autoReleaseValue = parameters.getRawParameterValue (IDs::autoRelease.getParamID());
    characterValue = parameters.getRawParameterValue (IDs::character.getParamID());
    sourceValue = parameters.getRawParameterValue (IDs::source.getParamID());
    nuanceValue = parameters.getRawParameterValue (IDs::nuance.getParamID());
    bypassValue = parameters.getRawParameterValue (IDs::bypass.getParamID());
    driveOnValue = parameters.getRawParameterValue (IDs::driveOn.getParamID());
    driveValue = parameters.getRawParameterValue (IDs::drive.getParamID());
    driveTypeValue = parameters.getRawParameterValue (IDs::driveType.getParamID());
    bypassParameter = parameters.getParameter (IDs::bypass.getParamID());

    {
        const StateScope scope (*this);
        auto state = parameters.state;
        state.setProperty (vx9::keys::appliedSource, juce::roundToInt (sourceValue->load()), nullptr);
        state.setProperty (vx9::keys::appliedNuance, juce::roundToInt (nuanceValue->load()), nullptr);
        state.setProperty (vx9::keys::appliedCharacter, juce::roundToInt (characterValue->load()), nullptr);
        fillMissingBaselines (state);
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

    const int slot = std::max (1, juce::roundToInt (sampleRate * 0.01));
    if (slot != historySlotSamples.load())
    {
        historySlotSamples.store (slot);
        clearHistory();
    }

    // Twice the latency: published for hosts that ask on another thread.
    tailLengthSeconds.store (2.0 * core.latency / sampleRate);
    preparedRate = sampleRate;
    preparedChannels = numChannels;

    // Learn: a capture of one second (at least 8192 samples) and the analyzer for this rate.
    // Preparation abandons a Learn capture in progress.
    {
        const juce::ScopedLock lock (learnLock);
        learnCaptureState.store (0);
        learnCapture.prepare (std::max (8192, (int) sampleRate), numChannels >= 2);
        learnAnalyzer.prepare (sampleRate);
        learnCaptureRate = sampleRate;
    }
    learnActive = false;
    learnProgress.store (0.0f);
    learnLowSignal.store (false);
    learnElapsedSeconds.store (0.0f);

    // True-peak detectors: designed once, copied into each list with empty histories, sized
    // here so that the audio block never allocates.
    const vx9::TruePeakDetector designed;
    inputPeakDetectors.assign ((size_t) numChannels, designed);
    outputPeakDetectors.assign ((size_t) numChannels, designed);

    meterInputPeak.store (0.0f);
    meterOutputPeak.store (0.0f);
    meterGainReductionDb.store (0.0f);
    inputClip.store (false);
    outputClip.store (false);
}

void VX9AudioProcessor::releaseResources()
{
    core.reset();
    clearHistory();
    preparedRate = 0.0;
    preparedChannels = 0;
}

void VX9AudioProcessor::reset()
{
    core.reset();
    double none = -1.0;
    historyResumeTimeMs.compare_exchange_strong (none, juce::Time::getMillisecondCounterHiRes());
}

void VX9AudioProcessor::clearHistory() noexcept
{
    levelHistory.clear();
    slotCount = 0;
    slotInputPeak = slotOutputPeak = slotGainReduction = 0.0f;
    historyResumeTimeMs.store (-1.0);
}

//==============================================================================
void VX9AudioProcessor::raise (std::atomic<float>& hold, float value) noexcept
{
    float current = hold.load (std::memory_order_relaxed);
    while (value > current && ! hold.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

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
    const int generation = profileGeneration.load();
    if (generation != audioProfileGeneration && profileLock.tryEnter())
    {
        audioProfile = pendingProfile;
        audioProfileGeneration = generation;
        profileLock.exit();
    }

    currentSourceIndex->exchange (juce::roundToInt (sourceValue->load()));

    // Input metering.
    // Clip: a true peak of 0.999 (-0.009 dBFS) or more, including peaks between the samples.
    const auto input = vx9::scanBlockPeak (inputPeakDetectors, buffer, inputs, n, kClipLevel);
    const float inputPeak = input.magnitude;
    raise (meterInputPeak, inputPeak);
    if (input.clips)
        inputClip.exchange (true);

    // Learn capture: the first block of a run restarts the FIFO (state 1 -> 2); from then on
    // each block goes in as far as it fits and the rest is dropped, never waiting.
    if (learnCaptureState.load() == 1)
    {
        learnCapture.reset();
        int requested = 1;
        learnCaptureState.compare_exchange_strong (requested, 2);
    }
    if (learnCaptureState.load() == 2)
        learnCapture.write (buffer.getArrayOfReadPointers(), inputs, n);

    // While Learn listens, or bypassed, the output fades to the latency-aligned dry input.
    const bool dry = learnRequested.load() || bypassValue->load() > 0.5f;
    core.setWetTarget (dry ? 0.0f : 1.0f);
    const auto settings = currentSettings (audioProfile);
    core.process (buffer, inputs, settings);

    // Output metering.
    const auto output = vx9::scanBlockPeak (outputPeakDetectors, buffer, inputs, n, kClipLevel);
    const float outputPeak = output.magnitude;
    raise (meterOutputPeak, outputPeak);
    if (output.clips)
        outputClip.exchange (true);
    const float gr = core.gainReductionMeterDb;
    raise (meterGainReductionDb, gr);

    writeHistory (inputPeak, outputPeak, gr, n);
}

void VX9AudioProcessor::writeHistory (float inputPeak, float outputPeak, float gainReductionDb, int numSamples) noexcept
{
    const double resumedAt = historyResumeTimeMs.load();
    if (resumedAt != -1.0)
    {
        // Silence for the time the stream was interrupted, one entry per 10 ms.
        const double gapMs = juce::Time::getMillisecondCounterHiRes() - resumedAt;
        const int entries = (int) juce::jlimit (0.0, (double) vx9::LevelHistory::kSize, gapMs / 10.0);
        for (int i = 0; i < entries; ++i)
            levelHistory.push ({});
        slotCount = 0;
        slotInputPeak = slotOutputPeak = slotGainReduction = 0.0f;
        historyResumeTimeMs.store (-1.0);
    }

    slotInputPeak = std::max (slotInputPeak, inputPeak);
    slotOutputPeak = std::max (slotOutputPeak, outputPeak);
    slotGainReduction = std::max (slotGainReduction, gainReductionDb);
    slotCount += numSamples;

    const int slot = historySlotSamples.load (std::memory_order_relaxed);
    while (slotCount >= slot)
    {
        levelHistory.push (
            { vx9::amplitudeToDb (slotInputPeak), vx9::amplitudeToDb (slotOutputPeak), slotGainReduction });
        slotCount -= slot;
        if (slotCount < 1)
        {
            slotInputPeak = slotOutputPeak = slotGainReduction = 0.0f;
        }
        else
        {
            // The rest of the block belongs to the next slot.
            slotInputPeak = inputPeak;
            slotOutputPeak = outputPeak;
            slotGainReduction = gainReductionDb;
        }
    }
}

//==============================================================================
vx9::CompressorSettings VX9AudioProcessor::currentSettings (const vx9::LoudnessProfile& profile) const
{
    vx9::CompressorSettings s;
    s.thresholdDb = thresholdValue->load();
    s.ratio = ratioValue->load();
    s.attackMs = attackValue->load();
    s.releaseMs = releaseValue->load();
    s.kneeDb = vx9::kneeDbOfPercent (juce::jlimit (0.0f, 100.0f, kneeValue->load()));
    s.mix = mixValue->load() * 0.01f;
    s.outputDb = outputValue->load();
    s.autoMakeup = autoMakeupValue->load() > 0.5f;
    s.autoRelease = autoReleaseValue->load() > 0.5f;

    int character = juce::roundToInt (characterValue->load());
    if (character == vx9::kCharacterAuto)
        character = autoCharacter.load();
    if (character == vx9::kCharacterAuto)
        character = vx9::kCharacterVca;
    s.character = character;

    s.driveOn = driveOnValue->load() > 0.5f;
    s.drive = driveValue->load();
    s.driveType = juce::roundToInt (driveTypeValue->load());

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
void VX9AudioProcessor::publishProfile (const vx9::LoudnessProfile& profile)
{
    const juce::SpinLock::ScopedLockType lock (profileLock);
    pendingProfile = profile;
    // Moved while the lock is held: a block that sees the new generation either copies the new
    // profile or finds the lock busy and tries again.
    ++profileGeneration;
}

void VX9AudioProcessor::notifyHostOfStateChange()
{
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

bool VX9AudioProcessor::drainLearnCapture()
{
    const juce::ScopedLock lock (learnLock);
    if (learnCaptureState.load() != 2)
        return false;

    learnCapture.read ([this] (const float* mono, const float* left, const float* right, int count) {
        const float* const stereo[] { left, right };
        learnAnalyzer.processChunk (mono, count, left != nullptr ? stereo : nullptr, left != nullptr ? 2 : 0);
    });

    const double rate = learnAnalyzer.getSampleRate();
    const double progress = std::clamp ((double) learnAnalyzer.getActiveSamples() / (8.0 * rate), 0.0, 1.0);
    const double elapsed = (double) learnAnalyzer.getTotalSamples() / rate;
    learnProgress.store ((float) progress);
    learnElapsedSeconds.store ((float) elapsed);
    learnLowSignal.store (progress < 0.05 && elapsed > 3.0);
    return learnAnalyzer.isComplete();
}
