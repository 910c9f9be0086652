#pragma once

#include "dsp/NaturalExpLog.h"

#include <algorithm>
#include <cmath>

namespace vx9
{
/** Detector and gain-law constants of one character. */
struct CharacterTraits
{
    float meanSquareTimeS;     ///< mean-square detector time constant, seconds
    float peakReleaseTimeS;    ///< peak detector release time constant, seconds
    float detectorBlend;       ///< 0 mean-square only, 1 peak only
    float autoReleaseTimeS;    ///< release used when auto release is on, seconds
    float fet;                 ///< 1 for FET (steeper near the threshold, colour)
    float opto;                ///< 1 for OPTO (ratio grows with the reduction)
};

/** Traits of a character value (1 OPTO, 2 FET, anything else VCA). */
CharacterTraits characterTraits (int character) noexcept;

/** FET's steepening of the law at an overshoot of the detector over the threshold (dB):
    e^(-max(overDb, 0) / 6), 1 at and below the threshold. */
inline float fetSteepening (float overDb) noexcept
{
    // The exponential of the overshoot as it is, then 1 below the threshold: the same values,
    // and no constant argument that would tempt the compiler into a branch.
    const float steepening = naturalExp (-overDb / 6.0f);
    return overDb < 0.0f ? 1.0f : steepening;
}

/** staticGainReductionDb with FET's steepening given: fetSteepening (overDb), or any value when
    fet is 0. Written with selects instead of branches, so that loops over it vectorise. */
inline float staticGainReductionSteepenedDb (float overDb, float kneeDb, float ratio, float fet, float steepening,
                                             float opto, float prevGrDb) noexcept
{
    const float knee = kneeDb < 0.01f ? 0.01f : kneeDb;

    // FET is steeper just above the threshold (up to 1.6x the ratio, fading over ~6 dB);
    // OPTO's ratio grows by up to 40 % as its reduction approaches 10 dB.
    const float fetBoost = fet > 0.0f ? 0.6f * fet * steepening : 0.0f;
    const float heldShare = prevGrDb / 10.0f;
    const float optoBoost = 0.4f * opto * (heldShare < 0.0f ? 0.0f : (1.0f < heldShare ? 1.0f : heldShare));
    const float boosted = ratio * (1.0f + fetBoost + optoBoost);
    const float effectiveRatio = boosted < 1.0f ? 1.0f : boosted;
    const float slope = 1.0f - 1.0f / effectiveRatio;

    // Quadratic knee of width `knee` centred on the threshold, joining the straight line.
    const float x = overDb + knee * 0.5f;
    const float inKnee = slope * x * x / (2.0f * knee);
    const float beyond = slope * overDb;
    return overDb < -knee * 0.5f ? 0.0f : (knee >= 2.0f * std::abs (overDb) ? inKnee : beyond);
}

/** Static gain reduction in dB (>= 0) for an overshoot of the detector over the threshold (dB).
    kneeDb is floored at 0.01 dB. fet and opto are the (possibly ramping) 0-to-1 character
    flags; prevGrDb is the previous gain reduction, which lets OPTO's ratio grow with it. */
inline float staticGainReductionDb (float overDb, float kneeDb, float ratio, float fet, float opto,
                                    float prevGrDb) noexcept
{
    return staticGainReductionSteepenedDb (overDb, kneeDb, ratio, fet, fet > 0.0f ? fetSteepening (overDb) : 1.0f,
                                           opto, prevGrDb);
}

/** The static law settled for a steady level: once, or four passes for OPTO (each feeding its
    result back as the previous reduction). */
float settledGainReductionDb (float overDb, float kneeDb, float ratio, int character) noexcept;

/** dB to linear gain; 0 at -100 dB or below. */
float dbToGain (float db) noexcept;
} // namespace vx9
