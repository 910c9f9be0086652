#pragma once

#include "plugin/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

/** Value texts and choice lists of the parameters, shared by the layout, the CLI and the tests. */
namespace vx9::params
{
inline const juce::StringArray& characterChoices = infoOf (Param::character).choices;
inline const juce::StringArray& sourceChoices = infoOf (Param::source).choices;
inline const juce::StringArray& driveTypeChoices = infoOf (Param::driveType).choices;

/** Round to the nearest integer, halves to even (the framework's fast float rounding). */
int roundToInt (float value) noexcept;

juce::String decibelText (float valueDb); // "-18.0 dB"
juce::String ratioText (float ratio);     // "4.0 :1"
juce::String timeText (float valueMs);    // "9.5 ms", "10 ms"
juce::String kneeText (float percent);    // "HARD", "25", "SOFT"
juce::String percentText (float percent); // "100 %"
float kneeFromText (const juce::String& text);

/** Name of a Detail value under a source (clamped into that source's nuance list). */
juce::String detailText (int source, int value);
/** Index of the first nuance name of the source that equals the text ignoring case; 0 if none. */
int detailFromText (int source, const juce::String& text);

/** The parameters of parameterTable(), in host order. The Detail texts read the shared source
    index. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout (std::shared_ptr<std::atomic<int>> currentSourceIndex);
} // namespace vx9::params
