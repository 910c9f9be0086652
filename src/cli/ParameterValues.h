#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** How the command-line tool names, finds and reads the processor's parameters. Values are given
    in the parameter's own units ("-24", "4", "50") or as one of the texts the parameter shows
    ("SOFT", "FET", "Drum", "On"), and always go through the parameter's own conversion. */
namespace vx9::cli
{
/** The parameter's string identifier ("threshold"). */
juce::String parameterId (const juce::RangedAudioParameter& parameter);
/** "float", "int", "bool" or "choice". */
juce::String parameterKind (const juce::RangedAudioParameter& parameter);
/** The choice names of a choice parameter, empty for the other kinds. */
juce::StringArray parameterChoices (const juce::RangedAudioParameter& parameter);

/** The parameter with this identifier, matched exactly or else ignoring case; nullptr if none. */
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id);

/** The normalised value (0 to 1) of a value text for the parameter. Numbers must lie inside the
    parameter's range (whole numbers for int, bool and choice); texts must be one the parameter
    shows (compared ignoring case), or for bools one of on/off, true/false, yes/no. Anything else
    fails with a one-line usage error naming the parameter and what it accepts. */
float parseParameterValue (const juce::RangedAudioParameter& parameter, const juce::String& text);
} // namespace vx9::cli
