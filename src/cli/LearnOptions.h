#pragma once

#include <juce_core/juce_core.h>

class VX9AudioProcessor;

/** The options that steer Learn and TARGET from the command line, shared by "vx9 learn" and
    "vx9 process --learn". */
namespace vx9::cli
{
class ArgumentCursor;

/** Source, Detail and Character by name, as the parameters show them ("Drum", "Kick", "FET");
    an empty name leaves the control as it is. */
struct LearnChoices
{
    juce::String source, detail, character;

    bool any() const { return source.isNotEmpty() || detail.isNotEmpty() || character.isNotEmpty(); }
};

/** Takes the option under the cursor into choices when it is --source, --detail or --character
    and returns true; false for any other option. Each may be given once; an empty name or a
    repeat is a usage error of the cursor's command. */
bool takeLearnChoice (ArgumentCursor& cursor, LearnChoices& choices);

/** Sets Source, Detail and Character as the editor's source menu and character chips do: one
    user edit (gesture) through the processor's own writes. Names are matched ignoring case
    against the Source and Character choices and the chosen source's Detail names; an unknown
    name is a usage error (exit 2) that lists the valid names. Without a Detail, Detail stays as
    it is when the source does not change and becomes the source's first Detail when it does.
    Message thread, while no Learn runs. */
void applyLearnChoices (VX9AudioProcessor& processor, const LearnChoices& choices, const juce::String& command);

/** Reads the value of --target: a number of dB from 1 to 20; anything else is a usage error of
    the command. */
float parseTargetOption (const juce::String& text, const juce::String& command);

/** What moving TARGET did. */
struct TargetMove
{
    /** Asked for and now in force (on the 0.1 dB grid, at most maxDb), dB. */
    float requestedDb = 0.0f, appliedDb = 0.0f;
    /** The learned (base) target of the source and Detail, and the deepest reachable, dB. */
    float learnedDb = 0.0f, maxDb = 0.0f;
};

/** Moves TARGET as the editor's marker does: inside one user gesture, setTarget (which sets
    threshold, ratio and knee from the learned material). Without learned data in the processor
    this is a usage error (exit 2) that says where learned data comes from (statePath: the
    --state file, if any, for the message); a refusal by the processor is a failure (exit 1).
    Message thread, while no Learn runs. */
TargetMove moveTarget (VX9AudioProcessor& processor, float requestedDb, const juce::String& statePath);
} // namespace vx9::cli
