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
