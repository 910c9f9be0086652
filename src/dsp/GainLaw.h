#pragma once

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

/** Static gain reduction in dB (>= 0) for an overshoot of the detector over the threshold (dB).
    kneeDb is floored at 0.01 dB. fet and opto are the (possibly ramping) 0-to-1 character
    flags; prevGrDb is the previous gain reduction, which lets OPTO's ratio grow with it. */
inline float staticGainReductionDb (float overDb, float kneeDb, float ratio, float fet, float opto,
                                    float prevGrDb) noexcept
{
    const float knee = std::max (kneeDb, 0.01f);
    if (overDb < -knee * 0.5f)
        return 0.0f;

    // FET is steeper just above the threshold (up to 1.6x the ratio, fading over ~6 dB);
    // OPTO's ratio grows by up to 40 % as its reduction approaches 10 dB.
    float fetBoost = 0.0f;
    if (fet > 0.0f)
        fetBoost = 0.6f * fet * std::exp (-std::max (overDb, 0.0f) / 6.0f);
    const float optoBoost = 0.4f * opto * std::clamp (prevGrDb / 10.0f, 0.0f, 1.0f);
    const float effectiveRatio = std::max (ratio * (1.0f + fetBoost + optoBoost), 1.0f);
    const float slope = 1.0f - 1.0f / effectiveRatio;

    // Quadratic knee of width `knee` centred on the threshold, joining the straight line.
    if (knee >= 2.0f * std::abs (overDb))
    {
        const float x = overDb + knee * 0.5f;
        return slope * x * x / (2.0f * knee);
    }
    return slope * overDb;
}

/** The static law settled for a steady level: once, or four passes for OPTO (each feeding its
    result back as the previous reduction). */
float settledGainReductionDb (float overDb, float kneeDb, float ratio, int character) noexcept;

/** dB to linear gain; 0 at -100 dB or below. */
float dbToGain (float db) noexcept;
} // namespace vx9
