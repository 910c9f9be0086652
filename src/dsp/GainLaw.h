#pragma once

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
float staticGainReductionDb (float overDb, float kneeDb, float ratio, float fet, float opto,
                             float prevGrDb) noexcept;

/** The static law settled for a steady level: once, or four passes for OPTO (each feeding its
    result back as the previous reduction). */
float settledGainReductionDb (float overDb, float kneeDb, float ratio, int character) noexcept;

/** dB to linear gain; 0 at -100 dB or below. */
float dbToGain (float db) noexcept;
} // namespace vx9
