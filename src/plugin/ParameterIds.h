#pragma once

#include "state/ParameterNames.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Identifiers of the sixteen host parameters, made from their names (state/ParameterNames.h).
    Version hint 1 for all. Everything else about a parameter, and the host order, is in its row
    (plugin/ParameterTable.h). */
namespace IDs
{
/** The version hint every parameter carries. */
inline constexpr int kVersionHint = 1;

inline const juce::ParameterID threshold { vx9::parameterNames::threshold, kVersionHint };
inline const juce::ParameterID ratio { vx9::parameterNames::ratio, kVersionHint };
inline const juce::ParameterID attack { vx9::parameterNames::attack, kVersionHint };
inline const juce::ParameterID release { vx9::parameterNames::release, kVersionHint };
inline const juce::ParameterID knee { vx9::parameterNames::knee, kVersionHint };
inline const juce::ParameterID mix { vx9::parameterNames::mix, kVersionHint };
inline const juce::ParameterID output { vx9::parameterNames::output, kVersionHint };
inline const juce::ParameterID autoMakeup { vx9::parameterNames::autoMakeup, kVersionHint };
inline const juce::ParameterID autoRelease { vx9::parameterNames::autoRelease, kVersionHint };
inline const juce::ParameterID character { vx9::parameterNames::character, kVersionHint };
inline const juce::ParameterID source { vx9::parameterNames::source, kVersionHint };
inline const juce::ParameterID nuance { vx9::parameterNames::nuance, kVersionHint };
inline const juce::ParameterID bypass { vx9::parameterNames::bypass, kVersionHint };
inline const juce::ParameterID driveOn { vx9::parameterNames::driveOn, kVersionHint };
inline const juce::ParameterID drive { vx9::parameterNames::drive, kVersionHint };
inline const juce::ParameterID driveType { vx9::parameterNames::driveType, kVersionHint };

} // namespace IDs
