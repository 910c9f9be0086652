#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

class VX9AudioProcessor;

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

/** One --set ID=VALUE: the parameter, the value as given, and the value read early when it does
    not depend on another setting. */
struct Assignment
{
    juce::RangedAudioParameter* parameter;
    juce::String text;
    std::optional<float> normalised;
};

/** Reads --set ID=VALUE words (command names the command in usage errors): every id, and every
    value but a Detail's, whose names depend on the Source it ends up with, so that a mistake
    fails before any work. Source comes first, so that Detail texts name its nuances. */
std::vector<Assignment> readAssignments (juce::AudioProcessor& processor, const juce::StringArray& settings,
                                         const juce::String& command);

/** Applies assignments in their order (Source first), as a host's automation would. */
void applySettings (VX9AudioProcessor& processor, const std::vector<Assignment>& assignments);
} // namespace vx9::cli
