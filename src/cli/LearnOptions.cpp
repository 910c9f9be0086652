/*
 * Turns the Learn-related command-line values into processor edits. takeLearnChoice only stores
 * raw names while parsing. applyLearnChoices later matches them against the parameter choice lists
 * and writes the changes in one user edit. parseTargetOption checks the --target number, and
 * moveTarget applies it in a gesture and reads back what the target view then shows.
 */
#include "cli/LearnOptions.h"

#include "cli/CommandLine.h"
#include "learn/NuanceNames.h"
#include "plugin/ParameterIds.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "plugin/UserEditScope.h"
#include "state/TargetRule.h"

#include <cmath>

namespace vx9::cli
{
namespace
{
/** "a, b or c". */
juce::String listOf (const juce::StringArray& words)
{
    // Zero or one word comes back as itself (or empty); {Lead, Backing} gives "Lead or Backing",
    // and {A, B, C} joins the first two with commas: "A, B or C".
    if (words.size() < 2)
        return words.joinIntoString ({});
    return words.joinIntoString (", ", 0, words.size() - 1) + " or " + words[words.size() - 1];
}

/** The index of name among names ignoring case; otherwise a usage error "unknown WHAT 'NAME'
    WHERE: expected ..." that lists the names there are. */
int indexOfName (const juce::StringArray& names, const juce::String& name, const juce::String& what,
                 const juce::String& where, const juce::String& command)
{
    // Spaces around the name are dropped and case is ignored, so " fet " matches "FET"; the error
    // still quotes the name as typed.
    const int index = names.indexOf (name.trim(), true);
    if (index < 0)
        usageError (command, "unknown " + what + " '" + name + "'" + where + ": expected " + listOf (names));
    return index;
}

float valueOf (VX9AudioProcessor& processor, const juce::ParameterID& id)
{
    // Maps the normalised value back to the parameter's real range, so a choice parameter yields
    // its index as a float.
    auto* parameter = processor.parameters.getParameter (id.getParamID());
    return parameter->convertFrom0to1 (parameter->getValue());
}
} // namespace

bool takeLearnChoice (ArgumentCursor& cursor, LearnChoices& choices)
{
    const auto& name = cursor.name();
    juce::String* slot = name == "--source"      ? &choices.source
                         : name == "--detail"    ? &choices.detail
                         : name == "--character" ? &choices.character
                                                 : nullptr;
    if (slot == nullptr)
        return false;
    // An empty value is rejected below, so a non-empty slot can only mean the option was already
    // taken.
    if (slot->isNotEmpty())
        usageError (cursor.command, name + " given twice");
    *slot = cursor.value();
    if (slot->trim().isEmpty())
        usageError (cursor.command, "option " + name + " needs a name");
    return true;
}

void applyLearnChoices (VX9AudioProcessor& processor, const LearnChoices& choices, const juce::String& command)
{
    // Every name is checked before anything is written.
    const int currentSource = (int) std::lround (valueOf (processor, IDs::source));
    const int currentNuance = (int) std::lround (valueOf (processor, IDs::nuance));
    const int source = choices.source.isNotEmpty()
                           ? indexOfName (params::sourceChoices, choices.source, "source", {}, command)
                           : currentSource;
    // A new source starts at its first Detail (index 0); the same source keeps the current one.
    // With Drum/Snare, --source drum keeps Snare, while --source bass gives Bass's first Detail.
    int nuance = source == currentSource ? currentNuance : 0;
    if (choices.detail.isNotEmpty())
        nuance = indexOfName (nuanceNames (source), choices.detail, "detail",
                              " for source " + params::sourceChoices[source], command);
    const int currentCharacter = (int) std::lround (valueOf (processor, IDs::character));
    const int character = choices.character.isNotEmpty()
                              ? indexOfName (params::characterChoices, choices.character, "character", {}, command)
                              : currentCharacter;
    // With no choice given there is no edit at all, not even an empty gesture.
    if (! choices.any())
        return;

    // One edit, as a choice in the source menu or a click on a character chip makes one; a
    // control that already holds its value is not written.
    const UserEditScope edit (processor);
    if (source != currentSource)
        processor.setParam (IDs::source, (float) source);
    // The Detail texts follow the shared source index, which the audio block keeps current.
    processor.currentSourceIndex->store (source);
    // Written whenever the source changed, even when the index number is the same, because that
    // index names a different Detail under another source.
    if (nuance != currentNuance || source != currentSource)
        processor.setParam (IDs::nuance, (float) nuance);
    if (character != currentCharacter)
        processor.setParam (IDs::character, (float) character);
}

float parseTargetOption (const juce::String& text, const juce::String& command)
{
    double value = 0.0;
    // Both limits are allowed: with 1 to 20 dB, "20" passes and "20.5" is a usage error.
    if (! parseNumber (text, value) || value < kLeastTargetDb || value > kMostTargetDb)
        usageError (command, "bad value '" + text + "' for --target: expected a gain reduction in dB from "
                                 + formatNumber (kLeastTargetDb) + " to " + formatNumber (kMostTargetDb));
    return (float) value;
}

TargetMove moveTarget (VX9AudioProcessor& processor, float requestedDb, const juce::String& statePath)
{
    // Refreshed first so that availability reflects the state just loaded or learned.
    processor.refreshTargetView();
    if (! processor.targetView().available)
        valueError ("--target needs learned data: add --learn"
                    + (statePath.isNotEmpty() ? juce::String (" (" + quoted (statePath) + " holds no Learn)")
                                              : juce::String (", or load a state that holds a Learn with --state")));

    // The TARGET marker's gesture: press, move, release.
    processor.beginUserGesture();
    // Called between begin and end so that its edits to threshold, ratio and knee count as one
    // gesture.
    const bool applied = processor.setTarget (requestedDb);
    processor.endUserGesture();
    if (! applied)
        runError ("cannot apply --target " + formatNumber (requestedDb) + ": the plug-in refused it");

    // Read again after the move. appliedDb can differ from requestedDb by the grid and the
    // ceiling: asking for 19 dB with maxDb at 12 reads back 12.
    processor.refreshTargetView();
    TargetMove move;
    move.requestedDb = requestedDb;
    const auto view = processor.targetView();
    move.appliedDb = view.viewDb;
    move.learnedDb = view.baseDb;
    move.maxDb = view.maxDb;
    return move;
}
} // namespace vx9::cli
