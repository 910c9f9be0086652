// Learn completion: turns a finished run into measurements, a decision, makeup data, persisted
// learned state, parameter values with their baselines and one undo step, then starts the drive
// EQ measurement in the background. Message thread.

#include "plugin/PluginProcessor.h"

#include "learn/Decide.h"
#include "learn/MakeupModel.h"
#include "plugin/ParameterIds.h"
#include "state/Baselines.h"
#include "state/LoudnessProfileReader.h"
#include "state/StateKeys.h"
#include "state/TargetRule.h"

#include <cmath>

namespace
{
/** A new learn identifier in 1..2147483646 that differs from `previous`. */
int drawLearnId (int previous)
{
    thread_local juce::Random random; // seeded randomly on first use in each thread
    for (;;)
    {
        const int id = random.nextInt (juce::Range<int> (1, 2147483647));
        if (id != previous)
            return id;
    }
}
} // namespace

void VX9AudioProcessor::computeMakeupProfile (const vx9::LearnResult& result, const std::vector<float>& mono,
                                              double sampleRate, std::array<vx9::MakeupCurve, 3>& out) const
{
    out = vx9::computeMakeupCurves (result, mono, learnedMeasurements.trace, learnedHistogram, sampleRate);
}

void VX9AudioProcessor::finishLearn()
{
    std::vector<float> mono;
    std::vector<std::vector<float>> channels;

    auto endRun = [this] {
        learnRequested.exchange (false);
        learnProgress.exchange (0.0f);
        learnLowSignal.exchange (false);
        learnElapsedSeconds.exchange (0.0f);
    };

    // Stop the capture and reduce the run.
    learnCaptureState.exchange (0);
    learnActive.store (false);
    {
        const juce::ScopedLock lock (learnLock);
        learnedMeasurements = learnAnalyzer.reduce();
    }

    // The state before the run, for the single undo step.
    undoHistory.synchronise();
    auto preLearn = makeSnapshot();

    // What the run was decided with, and the captured audio.
    const int source = (int) std::lround (plainValue (IDs::source));
    const int nuance = (int) std::lround (plainValue (IDs::nuance));
    const int character = (int) std::lround (plainValue (IDs::character));
    // The audio comes with its rate: a host may prepare for another rate on its own thread.
    double captureRate = 44100.0;
    {
        const juce::ScopedLock lock (learnLock);
        learnAnalyzer.takeCapture (mono, channels);
        captureRate = learnCaptureRate;
    }

    // The decision, with ratio, knee and threshold from the profile's own target.
    auto result = vx9::decide (learnedMeasurements, source, nuance, character);
    const auto profile = vx9::profileFor (source, nuance);
    if (result.valid)
    {
        const auto derived = vx9::applyTargetRule (profile.targetDb, learnedMeasurements, result, profile);
        result.ratio = derived.ratio;
        result.kneeDb = derived.kneeDb;
        result.thresholdDb = juce::jlimit (-60.0f, -1.0f, std::round (derived.thresholdDb / 0.1f) * 0.1f);
    }

    lastLearnResult = result;
    if (! result.valid)
        return endRun();

    // The character AUTO would have chosen.
    const int autoChoice = character == vx9::kCharacterAuto
                               ? result.character
                               : vx9::decide (learnedMeasurements, source, nuance, vx9::kCharacterAuto).character;

    // Makeup data, before any lock is taken.
    learnedHistogram = vx9::computeLevelHistogram (mono, captureRate);
    juce::String histogramText, curveText;
    if (learnedHistogram.valid)
    {
        std::array<vx9::MakeupCurve, 3> curves;
        computeMakeupProfile (result, mono, captureRate, curves);
        histogramText = vx9::levelHistogramToText (learnedHistogram);
        curveText = vx9::makeupCurveSetToText (curves);
    }

    int learnId = 0;
    {
        // A host load during the run discards it.
        const StateScope scope (*this);
        if (loadEpoch.load() != learnRunEpoch)
        {
            lastLearnResult = {};
            return endRun();
        }

        // Measurements, trace, and what they were applied for.
        auto root = parameters.state;
        const auto& m = learnedMeasurements;
        root.setProperty (vx9::keys::valid, m.valid, nullptr);
        root.setProperty (vx9::keys::p50, (double) m.p50, nullptr);
        root.setProperty (vx9::keys::p75, (double) m.p75, nullptr);
        root.setProperty (vx9::keys::p90, (double) m.p90, nullptr);
        root.setProperty (vx9::keys::p95, (double) m.p95, nullptr);
        root.setProperty (vx9::keys::peak, (double) m.peak, nullptr);
        root.setProperty (vx9::keys::rms, (double) m.rms, nullptr);
        root.setProperty (vx9::keys::crest, (double) m.crest, nullptr);
        root.setProperty (vx9::keys::rise, (double) m.rise, nullptr);
        root.setProperty (vx9::keys::decay, (double) m.decay, nullptr);
        root.setProperty (vx9::keys::onsetRate, (double) m.onsetRate, nullptr);
        root.setProperty (vx9::keys::onsetIvl, (double) m.onsetIvl, nullptr);
        root.setProperty (vx9::keys::hf, (double) m.hf, nullptr);
        root.setProperty (vx9::keys::sustain, (double) m.sustain, nullptr);
        root.setProperty (vx9::keys::seconds, (double) m.seconds, nullptr);
        root.setProperty (vx9::keys::riseN, m.riseN, nullptr);
        root.setProperty (vx9::keys::decayN, m.decayN, nullptr);
        if (m.trace.usable())
            root.setProperty (vx9::keys::trace, vx9::traceToText (m.trace), nullptr);
        else
            root.removeProperty (vx9::keys::trace, nullptr);
        root.setProperty (vx9::keys::appliedSource, source, nullptr);
        root.setProperty (vx9::keys::appliedNuance, nuance, nullptr);

        // A new identifier for this Learn.
        const int previousId = vx9::readIntProperty (root.getProperty (vx9::keys::learnId), 0);
        learnId = drawLearnId (previousId);
        root.setProperty (vx9::keys::learnId, learnId, nullptr);

        // The learned target is the profile's own.
        writeTargetState (profile.targetDb);
        ++learnGeneration;

        // Makeup data; the drive EQ table of an earlier Learn no longer applies.
        if (learnedHistogram.valid)
        {
            root.setProperty (vx9::keys::makeupHist, histogramText, nullptr);
            root.setProperty (vx9::keys::makeupCurve, curveText, nullptr);
        }
        else
        {
            root.removeProperty (vx9::keys::makeupHist, nullptr);
            root.removeProperty (vx9::keys::makeupCurve, nullptr);
        }
        root.removeProperty (vx9::keys::driveEq, nullptr);

        // Hand the new profile to the audio thread.
        publishProfile (vx9::readLoudnessProfile (root));
    }

    // The learned data is saved state beyond the parameters.
    notifyHostOfStateChange();

    // The whole Learn is one undo step.
    undoHistory.stacks.pushNew (std::move (preLearn));
    undoHistory.candidate.reset();

    // The parameters, unless a host load came in meanwhile.
    {
        const StateScope scope (*this);
        if (loadEpoch.load() == learnRunEpoch)
            applyLearnResult (lastLearnResult, false, autoChoice);
    }

    // The drive EQ table is measured in the background on the captured audio.
    vx9::LoudnessProfile profileNow;
    vx9::CompressorSettings jobSettings;
    {
        const StateScope scope (*this);
        profileNow = vx9::readLoudnessProfile (parameters.state);
        if (profileNow.valid)
            jobSettings = currentSettings (profileNow);
    }
    if (profileNow.valid)
    {
        vx9::DriveEqJob job;
        job.sampleRate = captureRate;
        job.learnId = learnId;
        job.settings = jobSettings;
        job.monoAudio = std::move (mono);
        job.channelAudio = std::move (channels);
        // A refused start (the previous job's thread overran its stop wait) brings no table:
        // nothing may then wait for one, or undo would stay disabled.
        pendingLearnId.exchange (learnId);
        driveEqPending.exchange (true);
        if (! driveEqWorker.startJob (std::move (job)))
            driveEqPending.exchange (false);
    }
    else
    {
        driveEqPending.exchange (false);
        driveEqWorker.stop();
    }

    endRun();
}

void VX9AudioProcessor::applyLearnResult (const vx9::LearnResult& r, bool keepUserEdits, int autoChoice)
{
    writeWithBaseline (IDs::threshold, r.thresholdDb, keepUserEdits);
    writeWithBaseline (IDs::ratio, r.ratio, keepUserEdits);
    writeWithBaseline (IDs::attack, r.attackMs, keepUserEdits);
    writeWithBaseline (IDs::release, r.releaseMs, keepUserEdits);
    writeWithBaseline (IDs::knee, juce::jlimit (0.0f, 100.0f, vx9::kneePercentOfDb (r.kneeDb)), keepUserEdits);
    writeWithBaseline (IDs::mix, r.mixPct, keepUserEdits);
    writeWithBaseline (IDs::autoMakeup, 1.0f, keepUserEdits);
    writeWithBaseline (IDs::autoRelease, r.autoRelease ? 1.0f : 0.0f, keepUserEdits);
    writeWithBaseline (IDs::drive, r.drivePct, keepUserEdits);
    writeWithBaseline (IDs::driveType, (float) r.driveType, keepUserEdits);

    {
        // Learn never writes the Character control: its choice lives in the character baseline.
        const StateScope scope (*this);
        if (const auto* entry = vx9::baseline::find (IDs::character.getParamID()))
            parameters.state.setProperty (*entry->key, (double) autoChoice, nullptr);
        parameters.state.setProperty (vx9::keys::appliedCharacter, r.character, nullptr);
    }
    syncAutoCharacter();
}
