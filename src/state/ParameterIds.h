#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Identifiers of the sixteen host parameters. Never rename or reuse one: hosts and saved
    projects address parameters by these strings. Version hint 1 for all. */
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

/** All sixteen, in the order the host enumerates them. */
inline const std::array<const juce::ParameterID*, 16> all { &threshold,   &ratio,     &attack, &release,
                                                            &knee,        &mix,       &output, &autoMakeup,
                                                            &autoRelease, &character, &source, &nuance,
                                                            &bypass,      &driveOn,   &drive,  &driveType };
} // namespace IDs
