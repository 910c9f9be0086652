/*
 * Maps a character value to its detector and gain-law constants, kept in double for simulation and
 * rounded to float for the audio path. The static asserts check that each double rounds to the
 * same float decimal the audio path uses. settledGainReductionDb feeds each pass's reduction back
 * as the held reduction, so OPTO's ratio boost can build up over its passes.
 */
#include "dsp/GainLaw.h"

#include "dsp/CompressorSettings.h"

#include <algorithm>
#include <cmath>

namespace vx9
{
namespace
{
// The detectors: OPTO follows the mean square slowly, FET the peak with a short release, VCA
// blends the two.
constexpr CharacterConstants kOpto { 0.030, 0.050, 0.0, 100.0, false, true };
// Blend 1 takes the level from the peak detector alone.
constexpr CharacterConstants kFet { 0.005, 0.010, 1.0, 70.0, true, false };
constexpr CharacterConstants kVca { 0.005, 0.025, 0.5, 100.0, false, false };

constexpr float asFloat (double value) noexcept
{
    return (float) value;
}
constexpr float seconds (double ms) noexcept
{
    return (float) (ms * 0.001);
}

// The audio path's float constants are these decimals rounded once to float.
static_assert (asFloat (kOpto.meanSquareTimeS) == 0.030f && asFloat (kOpto.peakReleaseTimeS) == 0.050f);
static_assert (asFloat (kFet.peakReleaseTimeS) == 0.010f && asFloat (kVca.peakReleaseTimeS) == 0.025f);
static_assert (asFloat (kVca.meanSquareTimeS) == 0.005f && seconds (kFet.autoReleaseMs) == 0.070f);
static_assert (seconds (kVca.autoReleaseMs) == 0.100f && asFloat (lawshape::kFetRatioBoost) == 0.6f);
static_assert (asFloat (lawshape::kOptoRatioBoost) == 0.4f);
} // namespace

CharacterConstants characterConstants (int character) noexcept
{
    switch (character)
    {
        case kCharacterOpto: return kOpto;
        case kCharacterFet: return kFet;
        // Any other value, including one out of range, gets VCA.
        default: return kVca;
    }
}

CharacterTraits characterTraits (int character) noexcept
{
    const auto c = characterConstants (character);
    // The flags become 0-or-1 amounts, which the law scales its boosts by.
    return { asFloat (c.meanSquareTimeS), asFloat (c.peakReleaseTimeS), asFloat (c.detectorBlend),
             seconds (c.autoReleaseMs),   c.fet ? 1.0f : 0.0f,          c.opto ? 1.0f : 0.0f };
}

float settledGainReductionDb (float overDb, float kneeDb, float ratio, int character) noexcept
{
    const auto traits = characterTraits (character);
    const int passes = character == kCharacterOpto ? lawshape::kOptoSettlingPasses : 1;
    // The first pass starts with no reduction held. For example, OPTO at 10 dB over with ratio 4
    // gives 7.5 dB first, then ratio 5.2 and about 8.08 dB on the next pass.
    float gr = 0.0f;
    for (int i = 0; i < passes; ++i)
        gr = staticGainReductionDb (overDb, kneeDb, ratio, traits.fet, traits.opto, gr);
    return gr;
}
} // namespace vx9
