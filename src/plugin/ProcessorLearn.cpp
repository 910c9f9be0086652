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
#include <optional>

namespace
{
/** Learned thresholds lie on a 0.1 dB grid within -60..-1 dB. */
constexpr float kLeastThresholdDb = -60.0f;
constexpr float kMostThresholdDb = -1.0f;
constexpr float kThresholdStepDb = 0.1f;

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

/** What the run was decided with: the Source, Detail and Character controls at its end. */
struct LearnChoice
{
    int source = 0, nuance = 0, character = 0;
};

LearnChoice readChoice (const VX9AudioProcessor& p)
{
    LearnChoice c;
    c.source = (int) std::lround (p.plainValue (IDs::source));
    c.nuance = (int) std::lround (p.plainValue (IDs::nuance));
    c.character = (int) std::lround (p.plainValue (IDs::character));
    return c;
}

/** The decision, with ratio, knee and threshold from the profile's own target. */
vx9::LearnResult decideWithProfileTarget (const vx9::LearnMeasurements& measurements, const LearnChoice& choice,
                                          const vx9::SourceProfile& profile)
{
    auto result = vx9::decide (measurements, choice.source, choice.nuance, choice.character);
    if (result.valid)
    {
        const auto derived = vx9::applyTargetRule (profile.targetDb, measurements, result, profile);
        result.ratio = derived.ratio;
        result.kneeDb = derived.kneeDb;
        result.thresholdDb = juce::jlimit (kLeastThresholdDb, kMostThresholdDb,
                                           std::round (derived.thresholdDb / kThresholdStepDb) * kThresholdStepDb);
    }
    return result;
}

/** The character AUTO would have chosen. */
int autoChoiceFor (const vx9::LearnMeasurements& measurements, const LearnChoice& choice,
                   const vx9::LearnResult& result)
{
    return choice.character == vx9::kCharacterAuto
               ? result.character
               : vx9::decide (measurements, choice.source, choice.nuance, vx9::kCharacterAuto).character;
}

/** The makeup data of a run as the state stores it; valid with a valid level histogram. */
struct MakeupTexts
{
    bool valid = false;
    juce::String histogram, curves;
};

/** Writes the measurements and their trace into the state root. */
void writeMeasurements (juce::ValueTree& root, const vx9::LearnMeasurements& m)
{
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
}

/** Writes the makeup data (or removes an earlier one); the drive EQ table of an earlier Learn
    no longer applies. */
void writeMakeup (juce::ValueTree& root, const MakeupTexts& makeup)
{
    if (makeup.valid)
    {
        root.setProperty (vx9::keys::makeupHist, makeup.histogram, nullptr);
        root.setProperty (vx9::keys::makeupCurve, makeup.curves, nullptr);
    }
    else
    {
        root.removeProperty (vx9::keys::makeupHist, nullptr);
        root.removeProperty (vx9::keys::makeupCurve, nullptr);
    }
    root.removeProperty (vx9::keys::driveEq, nullptr);
}
} // namespace

/** The steps of finishing a Learn run that read or write the processor's own bookkeeping. */
struct LearnCompletion
{
    /** The level histogram of the captured audio (kept as the learned one) and, when it is valid,
    the makeup curves of the result, as state texts. */
    static MakeupTexts computeLearnedMakeup (VX9AudioProcessor& p, const vx9::LearnResult& result,
                                             const std::vector<float>& mono, double captureRate)
    {
        MakeupTexts makeup;
        p.learnedHistogram = vx9::computeLevelHistogram (mono, captureRate);
        makeup.valid = p.learnedHistogram.valid;
        if (makeup.valid)
        {
            std::array<vx9::MakeupCurve, 3> curves;
            p.computeMakeupProfile (result, mono, captureRate, curves);
            makeup.histogram = vx9::levelHistogramToText (p.learnedHistogram);
            makeup.curves = vx9::makeupCurveSetToText (curves);
        }
        return makeup;
    }

    /** Stores the learned data in the state (measurements, what they were applied for, a new learn
        identifier, the profile's own target, the makeup data) and hands the new profile to the
        audio thread. Returns the new learn identifier, or nothing when a host load during the run
        discards it. */
    static std::optional<int> storeLearnedState (VX9AudioProcessor& p, const LearnChoice& choice, float targetDb,
                                                 const MakeupTexts& makeup)
    {
        const VX9AudioProcessor::StateScope scope (p);
        if (p.loadEpoch.load() != p.learnRunEpoch)
            return std::nullopt;

        // Measurements, trace, and what they were applied for.
        auto root = p.parameters.state;
        writeMeasurements (root, p.learnedMeasurements);
        root.setProperty (vx9::keys::appliedSource, choice.source, nullptr);
        root.setProperty (vx9::keys::appliedNuance, choice.nuance, nullptr);

        // A new identifier for this Learn.
        const int previousId = vx9::readIntProperty (root.getProperty (vx9::keys::learnId), 0);
        const int learnId = drawLearnId (previousId);
        root.setProperty (vx9::keys::learnId, learnId, nullptr);

        // The learned target is the profile's own.
        p.writeTargetState (targetDb);
        ++p.learnGeneration;

        writeMakeup (root, makeup);

        // Hand the new profile to the audio thread.
        p.publishProfile (vx9::readLoudnessProfile (root));
        return learnId;
    }

    /** The learned parameters and baselines, unless a host load came in meanwhile. */
    static void applyLearnedParameters (VX9AudioProcessor& p, int autoChoice)
    {
        const VX9AudioProcessor::StateScope scope (p);
        if (p.loadEpoch.load() == p.learnRunEpoch)
            p.applyLearnResult (p.lastLearnResult, false, autoChoice);
    }
};

namespace
{
/** Starts measuring the drive EQ table in the background on the captured audio, with the
    settings now in force; without a valid profile stops any job instead. */
void startDriveEqMeasurement (VX9AudioProcessor& p, int learnId, double captureRate, std::vector<float> mono,
                              std::vector<std::vector<float>> channels)
{
    vx9::LoudnessProfile profileNow;
    vx9::CompressorSettings jobSettings;
    {
        const VX9AudioProcessor::StateScope scope (p);
        profileNow = vx9::readLoudnessProfile (p.parameters.state);
        if (profileNow.valid)
            jobSettings = p.currentSettings (profileNow);
    }
    if (! profileNow.valid)
    {
        p.driveEqPending.exchange (false);
        p.driveEqWorker.stop();
        return;
    }

    vx9::DriveEqJob job;
    job.sampleRate = captureRate;
    job.learnId = learnId;
    job.settings = jobSettings;
    job.monoAudio = std::move (mono);
    job.channelAudio = std::move (channels);
    // A refused start (the previous job's thread overran its stop wait) brings no table:
    // nothing may then wait for one, or undo would stay disabled.
    p.pendingLearnId.exchange (learnId);
    p.driveEqPending.exchange (true);
    if (! p.driveEqWorker.startJob (std::move (job)))
        p.driveEqPending.exchange (false);
}
} // namespace

void VX9AudioProcessor::computeMakeupProfile (const vx9::LearnResult& result, const std::vector<float>& mono,
                                              double sampleRate, std::array<vx9::MakeupCurve, 3>& out) const
{
    out = vx9::computeMakeupCurves (result, mono, learnedMeasurements.trace, learnedHistogram, sampleRate);
}

void VX9AudioProcessor::finishLearn()
{
    // Stop the capture and reduce the run.
    learnedMeasurements = learnRun.stopAndReduce();

    // The state before the run, for the single undo step.
    undoHistory.synchronise();
    auto preLearn = makeSnapshot();

    // What the run was decided with, and the captured audio with its rate: a host may prepare
    // for another rate on its own thread.
    const auto choice = readChoice (*this);
    std::vector<float> mono;
    std::vector<std::vector<float>> channels;
    const double captureRate = learnRun.takeCapture (mono, channels);

    const auto profile = vx9::profileFor (choice.source, choice.nuance);
    const auto result = decideWithProfileTarget (learnedMeasurements, choice, profile);
    lastLearnResult = result;
    if (! result.valid)
        return learnRun.end();
    const int autoChoice = autoChoiceFor (learnedMeasurements, choice, result);

    // Makeup data, before any lock is taken.
    const auto makeup = LearnCompletion::computeLearnedMakeup (*this, result, mono, captureRate);

    const auto learnId = LearnCompletion::storeLearnedState (*this, choice, profile.targetDb, makeup);
    if (! learnId.has_value())
    {
        // A host load during the run discards it.
        lastLearnResult = {};
        return learnRun.end();
    }

    // The learned data is saved state beyond the parameters.
    notifyHostOfStateChange();

    // The whole Learn is one undo step.
    undoHistory.stacks.pushNew (std::move (preLearn));
    undoHistory.candidate.reset();

    LearnCompletion::applyLearnedParameters (*this, autoChoice);
    startDriveEqMeasurement (*this, *learnId, captureRate, std::move (mono), std::move (channels));
    learnRun.end();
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
