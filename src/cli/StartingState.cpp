/*
 * Builds a command's starting processor state in a fixed order. First the optional state file is
 * loaded, then the --set words are parsed into assignments that are not yet applied, and only then
 * are Learn's choices applied. The assignments go back to the caller to apply later. When Learn's
 * choices are given, --set may not name Source, Detail or Character.
 */
#include "cli/StartingState.h"

#include "cli/CommandLine.h"
#include "cli/StateFile.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

namespace vx9::cli
{
namespace
{
/** With a Learn to come, Source, Detail and Character are Learn's own choices and belong to
    --source, --detail and --character. */
void refuseLearnChoicesInSettings (const std::vector<Assignment>& assignments, const juce::String& command)
{
    for (const auto& a : assignments)
    {
        // Each assignment whose parameter is Source, Detail (whose ID is nuance) or Character
        // leads to a usage error naming the option to use instead. The message gives the
        // parameter's ID, so Detail shows up under that ID.
        const auto paramId = parameterId (*a.parameter);
        if (paramId != IDs::source.getParamID() && paramId != IDs::nuance.getParamID()
            && paramId != IDs::character.getParamID())
            continue;
        const auto option = paramId == IDs::source.getParamID()   ? "--source"
                            : paramId == IDs::nuance.getParamID() ? "--detail"
                                                                  : "--character";
        usageError (command, "with --learn, choose " + paramId + " with " + option
                                 + ", which Learn decides with, not with --set");
    }
}
} // namespace

std::vector<Assignment> loadStartingState (VX9AudioProcessor& processor, const StartingState& start,
                                           const juce::String& command)
{
    if (start.statePath.isNotEmpty())
        loadStateInto (processor, readStateFile (resolvePath (start.statePath), start.statePath), start.statePath);
    auto assignments = readAssignments (processor, start.settings, command);
    if (start.learnChoices != nullptr)
    {
        // The check runs before applyLearnChoices, so a conflicting --set is reported before
        // Learn's choices touch the processor.
        refuseLearnChoicesInSettings (assignments, command);
        applyLearnChoices (processor, *start.learnChoices, command);
    }
    return assignments;
}
} // namespace vx9::cli
