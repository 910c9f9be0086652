#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vx9::baseline
{
/** True when a continuous control holds a baseline and its value lies more than 2e-6 (in the
    range's normalised 0..1 form) away from it: the user has moved it. Pure; any thread. */
inline bool touchedContinuous (const juce::NormalisableRange<float>& range, float value, bool hasBase, float base)
{
    if (! hasBase)
        return false;
    const float a = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (value));
    const float b = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (base));
    return std::abs (a - b) > 2.0e-6f;
}
} // namespace vx9::baseline
