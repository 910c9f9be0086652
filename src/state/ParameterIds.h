#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Identifiers of the sixteen host parameters. Never rename or reuse one: hosts and saved
    projects address parameters by these strings. Version hint 1 for all. Everything else about a
    parameter, and the host order, is in its spec (state/ParameterSpecs.h). */
namespace IDs
{
inline const juce::ParameterID threshold { "threshold", 1 };
inline const juce::ParameterID ratio { "ratio", 1 };
inline const juce::ParameterID attack { "attack", 1 };
inline const juce::ParameterID release { "release", 1 };
inline const juce::ParameterID knee { "knee", 1 };
inline const juce::ParameterID mix { "mix", 1 };
inline const juce::ParameterID output { "output", 1 };
inline const juce::ParameterID autoMakeup { "autoMakeup", 1 };
inline const juce::ParameterID autoRelease { "autoRelease", 1 };
inline const juce::ParameterID character { "character", 1 };
inline const juce::ParameterID source { "source", 1 };
inline const juce::ParameterID nuance { "nuance", 1 };
inline const juce::ParameterID bypass { "bypass", 1 };
inline const juce::ParameterID driveOn { "driveOn", 1 };
inline const juce::ParameterID drive { "drive", 1 };
inline const juce::ParameterID driveType { "driveType", 1 };

} // namespace IDs
