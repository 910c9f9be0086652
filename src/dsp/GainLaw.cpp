#include "dsp/GainLaw.h"

#include <algorithm>
#include <cmath>

namespace vx9
{
CharacterTraits characterTraits (int character) noexcept
{
    switch (character)
    {
        case 1: return { 0.030f, 0.050f, 0.0f, 0.100f, 0.0f, 1.0f };
        case 2: return { 0.005f, 0.010f, 1.0f, 0.070f, 1.0f, 0.0f };
        default: return { 0.005f, 0.025f, 0.5f, 0.100f, 0.0f, 0.0f };
    }
}

float staticGainReductionDb (float overDb, float kneeDb, float ratio, float fet, float opto, float prevGrDb) noexcept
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

float settledGainReductionDb (float overDb, float kneeDb, float ratio, int character) noexcept
{
    const auto traits = characterTraits (character);
    const int passes = character == 1 ? 4 : 1;
    float gr = 0.0f;
    for (int i = 0; i < passes; ++i)
        gr = staticGainReductionDb (overDb, kneeDb, ratio, traits.fet, traits.opto, gr);
    return gr;
}

float dbToGain (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}
} // namespace vx9
