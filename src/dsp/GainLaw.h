#pragma once

#include "dsp/Decibels.h"
#include "dsp/NaturalExpLog.h"

#include <algorithm>
#include <cmath>

namespace vx9
{
/** What sets one character apart, in double precision: the audio path takes these as floats
    (CharacterTraits), Learn's simulation of the path takes them as they are. */
struct CharacterConstants
{
    double meanSquareTimeS;  ///< mean-square detector time constant, seconds
    double peakReleaseTimeS; ///< peak detector release time constant, seconds
    double detectorBlend;    ///< the peak detector's share of the level: 0 mean square only, 1 peak only
    double autoReleaseMs;    ///< release used when auto release is on, ms
    bool fet;                ///< steeper just above the threshold, and the FET colour
    bool opto;               ///< the ratio grows with the reduction held
};

/** Constants of a character value (kCharacterOpto, kCharacterFet; anything else behaves as VCA). */
CharacterConstants characterConstants (int character) noexcept;

/** Detector and gain-law constants of one character, as the audio path uses them. */
struct CharacterTraits
{
    float meanSquareTimeS;  ///< mean-square detector time constant, seconds
    float peakReleaseTimeS; ///< peak detector release time constant, seconds
    float detectorBlend;    ///< 0 mean-square only, 1 peak only
    float autoReleaseTimeS; ///< release used when auto release is on, seconds
    float fet;              ///< 1 for FET (steeper near the threshold, colour)
    float opto;             ///< 1 for OPTO (ratio grows with the reduction)
};

/** Traits of a character value (kCharacterOpto, kCharacterFet; anything else behaves as VCA). */
CharacterTraits characterTraits (int character) noexcept;

/** The shape of the characters' gain law: one definition for the audio path (in float) and
    for Learn's simulation of it (in double). */
namespace lawshape
{
/** FET's ratio rises by up to this share just above the threshold... */
inline constexpr double kFetRatioBoost = 0.6;
/** ...fading as e^(-overshoot / this many dB). */
inline constexpr double kFetSteepeningDb = 6.0;
/** OPTO's ratio grows by up to this share... */
inline constexpr double kOptoRatioBoost = 0.4;
/** ...as the reduction it holds approaches this many dB. */
inline constexpr double kOptoFullBoostDb = 10.0;
/** For a steady level OPTO's reduction is taken as settled after this many passes of the
    law, each feeding its result back as the reduction held. */
inline constexpr int kOptoSettlingPasses = 4;
} // namespace lawshape

/** How lawGainReductionDb chooses between its regions. */
enum class LawEvaluation
{
    selects, ///< every region worked out and one selected: no branches, so loops over it vectorise
    branches ///< only the region the overshoot lies in worked out: cheaper for one value at a time
};

/** The static law: the gain reduction in dB (>= 0) for an overshoot of the detector over the
    threshold (dB). The ratio is raised by FET just above the threshold (fet the 0-to-1 FET
    amount, steepening e^(-overshoot / 6 dB), any value where fet is 0) and by OPTO as its
    reduction grows (opto the 0-to-1 OPTO amount, heldDb the reduction held); its slope
    1 - 1/ratio runs through a quadratic knee of width kneeDb (> 0) centred on the threshold
    into the straight line. Both evaluations give the same values. Written as one function: split
    into parts, the compiler turns the selects into branches. */
template <typename Sample, LawEvaluation evaluation = LawEvaluation::selects>
inline Sample lawGainReductionDb (Sample overDb, Sample kneeDb, Sample ratio, Sample fet, Sample steepening,
                                  Sample opto, Sample heldDb) noexcept
{
    using namespace lawshape;
    const Sample zero (0), half (0.5), one (1), two (2);
    const bool belowKnee = overDb < -kneeDb * half;
    if constexpr (evaluation == LawEvaluation::branches)
        if (belowKnee)
            return zero;

    const Sample fetBoost = fet > zero ? Sample (kFetRatioBoost) * fet * steepening : zero;
    const Sample heldShare = heldDb / Sample (kOptoFullBoostDb);
    const Sample optoBoost = Sample (kOptoRatioBoost) * opto
                             * (heldShare < zero ? zero : (one < heldShare ? one : heldShare));
    const Sample boosted = ratio * (one + fetBoost + optoBoost);
    const Sample effectiveRatio = boosted < one ? one : boosted;
    const Sample slope = one - one / effectiveRatio;

    const bool inKnee = kneeDb >= two * std::abs (overDb);
    const Sample x = overDb + kneeDb * half;
    if constexpr (evaluation == LawEvaluation::branches)
        return inKnee ? slope * x * x / (two * kneeDb) : slope * overDb;

    const Sample kneeCurve = slope * x * x / (two * kneeDb);
    const Sample line = slope * overDb;
    return belowKnee ? zero : (inKnee ? kneeCurve : line);
}

/** FET's steepening of the law at an overshoot of the detector over the threshold (dB):
    e^(-max(overDb, 0) / 6), 1 at and below the threshold. */
inline float fetSteepening (float overDb) noexcept
{
    // The exponential of the overshoot as it is, then 1 below the threshold: the same values,
    // and no constant argument that would tempt the compiler into a branch.
    const float steepening = naturalExp (-overDb / (float) lawshape::kFetSteepeningDb);
    return overDb < 0.0f ? 1.0f : steepening;
}

/** The narrowest knee the audio path runs, dB: a hard knee is softened to this width. */
inline constexpr float kNarrowestKneeDb = 0.01f;

/** staticGainReductionDb with FET's steepening given: fetSteepening (overDb), or any value when
    fet is 0. */
inline float staticGainReductionSteepenedDb (float overDb, float kneeDb, float ratio, float fet, float steepening,
                                             float opto, float prevGrDb) noexcept
{
    const float knee = kneeDb < kNarrowestKneeDb ? kNarrowestKneeDb : kneeDb;
    return lawGainReductionDb (overDb, knee, ratio, fet, steepening, opto, prevGrDb);
}

/** Static gain reduction in dB (>= 0) for an overshoot of the detector over the threshold (dB).
    kneeDb is floored at 0.01 dB. fet and opto are the (possibly ramping) 0-to-1 character
    flags; prevGrDb is the previous gain reduction, which lets OPTO's ratio grow with it. */
inline float staticGainReductionDb (float overDb, float kneeDb, float ratio, float fet, float opto,
                                    float prevGrDb) noexcept
{
    return staticGainReductionSteepenedDb (overDb, kneeDb, ratio, fet, fet > 0.0f ? fetSteepening (overDb) : 1.0f, opto,
                                           prevGrDb);
}

/** The static law settled for a steady level: once, or kOptoSettlingPasses for OPTO. */
float settledGainReductionDb (float overDb, float kneeDb, float ratio, int character) noexcept;
} // namespace vx9
