#pragma once

#include "learn/LearnMeasurements.h"
#include "learn/LearnResult.h"
#include "learn/SourceProfile.h"
#include "learn/ThresholdModel.h"

namespace vx9
{
/** The lightest and deepest TARGET, dB of gain reduction. */
inline constexpr float kLeastTargetDb = 1.0f;
inline constexpr float kMostTargetDb = 20.0f;

/** Ratio, knee and threshold that TARGET derives from a learned decision for one target. */
struct TargetSettings
{
    /** The target the settings were derived for, limited to 1..20 dB. */
    float targetDb = 1.0f;
    float ratio = 1.0f;
    /** Knee as the "Knee" parameter holds it: whole percent of 24 dB. */
    float kneePercent = 0.0f;
    /** The same knee in dB (kneePercent x 0.24). */
    float kneeDb = 0.0f;
    /** dBFS, -60..-1. */
    float thresholdDb = -1.0f;
};

/** The ratio and knee for target T (dB): both scale with sqrt(T / base target) from the
    learned ones; the ratio is held under the profile's ceiling and kept at or above 1.2 (a
    ratio that would fall below gives 1.1999999), rounded to 0.01; the knee is rounded to whole
    percent of 24 dB, at least 1 dB. Pure. */
void targetRatioAndKnee (float targetDb, const LearnResult& result, const SourceProfile& profile, float& ratio,
                         float& kneePercent, float& kneeDb);

/** The whole target rule: ratio and knee as above, and the threshold at which the learned
    material gets that much gain reduction (threshold model). Pure; message thread in practice
    (one threshold-model answer, about 19 trace simulations). */
TargetSettings applyTargetRule (float targetDb, const LearnMeasurements& measurements, const LearnResult& result,
                                const SourceProfile& profile);

/** The same rule with the threshold model already built for these measurements and result. */
TargetSettings applyTargetRule (float targetDb, const ThresholdModel& model, const LearnResult& result,
                                const SourceProfile& profile);

/** The deepest target (1..20 dB, on a 0.1 dB grid) that the learned material can reach with the
    target rule's ratio and knee at a -60 dBFS threshold; 1 without a usable trace. Pure. */
float findMaxTarget (const LearnMeasurements& measurements, const LearnResult& result, const SourceProfile& profile);

/** The same search with the threshold model already built for the measurements and result. */
float findMaxTarget (const ThresholdModel& model, const LearnResult& result, const SourceProfile& profile);

/** A requested target as TARGET applies it: the base target exactly when within 0.005 dB of it,
    otherwise rounded to 0.1 dB (halves away from zero), limited to 1..20 and to maxTargetDb. */
float quantiseTarget (float requestedDb, float baseTargetDb, float maxTargetDb);

/** The target as the state stores it: rounded to 0.01 dB, halves away from zero. */
double storedTargetDb (float targetDb);
} // namespace vx9
