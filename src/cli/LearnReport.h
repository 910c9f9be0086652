#pragma once

#include "cli/LearnOptions.h"
#include "cli/LearnSession.h"
#include "dsp/CompressorSettings.h"
#include "learn/LearnMeasurements.h"

#include <juce_core/juce_core.h>

#include <optional>

class VX9AudioProcessor;

namespace vx9::cli
{
/** What the tool reports of a Learn: where the learned data came from, what was measured, and
    the settings it decided as the processor now holds them (parameters, the character AUTO stands
    for, TARGET), read after the run, or after a loaded state and a TARGET move. */
struct LearnReport
{
    /** The sound file the processor learned on; empty when the data came from a loaded state. */
    juce::String inputPath;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 length = 0;
    /** The run, when the tool made one. */
    std::optional<LearnOutcome> run;
    /** The --state file the data came from, when it was not learned here. */
    juce::String statePath;

    /** The measurements as the state stores them. */
    bool hasMeasurements = false;
    LearnMeasurements measurements;

    /** Source and Detail names; Character as set (AUTO included) and as in force (OPTO, FET or
        VCA), and the character AUTO stands for. */
    juce::String source, detail;
    int characterSetting = kCharacterAuto, character = kCharacterVca, autoCharacter = kCharacterVca;

    // The decided settings in the parameters' own units, with the texts the plug-in shows.
    float thresholdDb = 0.0f, ratio = 1.0f, attackMs = 0.0f, releaseMs = 0.0f, kneePercent = 0.0f, mixPercent = 0.0f,
          drivePercent = 0.0f;
    bool autoMakeup = false, autoRelease = false, driveOn = false;
    int driveType = kDriveTube;
    juce::String thresholdText, ratioText, attackText, releaseText, kneeText, mixText, driveText;

    /** TARGET as the editor shows it; nothing when the processor has no learned target. */
    bool hasTarget = false;
    float targetDb = 0.0f, targetLearnedDb = 0.0f, targetMaxDb = 0.0f;
    /** What --target asked for, when it was given. */
    std::optional<float> targetRequestedDb;

    /** The state holds the drive EQ table of the learned data. */
    bool driveEqTable = false;
    /** Where --save-state wrote the state, if it did. */
    juce::String savedStatePath;
};

/** Reads the report's processor part (measurements, settings, target, drive EQ table) from a
    processor that is not learning. Message thread. */
LearnReport readLearnReport (VX9AudioProcessor& processor);

/** The report as text rows, several lines ending in a newline. */
juce::String learnReportText (const LearnReport& report);

/** The report as one JSON object: file, sampleRate, channels, durationSeconds, run (null when
    the data was loaded), measurements, decision, target (null without one), driveEqTable and
    stateSaved (null when not saved). */
juce::String learnReportJson (const LearnReport& report);
} // namespace vx9::cli
