#pragma once

/** String identifiers of the sixteen host parameters, as hosts and saved projects address them.
    Never rename or reuse one. The state layer names parameters by these (baselines); the plug-in
    makes its juce::ParameterID constants from them (plugin/ParameterIds.h). */
namespace vx9::parameterNames
{
inline constexpr const char* threshold = "threshold";
inline constexpr const char* ratio = "ratio";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* knee = "knee";
inline constexpr const char* mix = "mix";
inline constexpr const char* output = "output";
inline constexpr const char* autoMakeup = "autoMakeup";
inline constexpr const char* autoRelease = "autoRelease";
inline constexpr const char* character = "character";
inline constexpr const char* source = "source";
inline constexpr const char* nuance = "nuance";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* driveOn = "driveOn";
inline constexpr const char* drive = "drive";
inline constexpr const char* driveType = "driveType";
} // namespace vx9::parameterNames
