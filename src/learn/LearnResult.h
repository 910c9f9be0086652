#pragma once

#include "dsp/CompressorSettings.h"

namespace vx9
{
/** Learn never chooses a knee narrower than this, dB: a hard knee is the user's choice. */
inline constexpr float kNarrowestLearnedKneeDb = 1.0f;

/** The decision of a Learn: the compressor and drive settings chosen for the learned material,
    and a few values that show how the decision came about. The defaults also describe an
    invalid result, which is never written into the parameters. A plain value record. */
struct LearnResult
{
    /** A decision was made. */
    bool valid = false;
    /** Threshold, dBFS. */
    float thresholdDb = -18.0f;
    float ratio = 4.0f;
    float attackMs = 10.0f;
    float releaseMs = 200.0f;
    /** Knee width, dB. */
    float kneeDb = 6.0f;
    /** Parallel mix, percent. */
    float mixPct = 100.0f;
    /** A Character other than AUTO. */
    int character = kCharacterVca;
    bool autoRelease = false;
    /** Drive amount, 0..100 percent. */
    float drivePct = 0.0f;
    /** Target drive depth, -40..0 dB. */
    float driveDepthDb = 0.0f;
    /** The "Drive Type" parameter's value, a DriveType. */
    int driveType = kDriveTube;

    // Diagnostics: only the decision itself reads these.
    /** Character scores. */
    float optoScore = 0.0f, fetScore = 0.0f, vcaScore = 0.0f;
    /** p90 - p50 of the measurements, never negative, dB. */
    float levelSpreadDb = 0.0f;
    /** 0.8 x the median onset interval, ms. */
    float onsetReleaseCapMs = 0.0f;
    /** The release was shortened to the onset interval. */
    bool releaseCappedByOnsets = false;
    /** Too few rise times: the attack came from the source profile's bounds. */
    bool attackFromBounds = false;
};
} // namespace vx9
