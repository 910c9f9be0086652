#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VX9AudioProcessor;

/** Saved plug-in states on disk: the exact bytes a host stores for the plug-in. */
namespace vx9::cli
{
/** Reads a state file whole and returns the plug-in's state in it: the file as is, or the state
    inside an LV2 state (Turtle, as lilv-based hosts save it) or a VST3 preset. A pipe or a FIFO
    is read to its end (a FIFO without a writer reads as empty, it never waits for one), a device
    as far as a state could go. Fails with "cannot read PATH: REASON" (exit 1) when it is
    missing, a folder or a socket, unreadable, empty, larger than any saved state could be, or a
    host's file without a VX-9 state in it. */
juce::MemoryBlock readStateFile (const juce::File& file, const juce::String& path);

/** What --save-state writes into `target`: a VST3 preset holding the state for a ".vstpreset"
    file (VST3 hosts import it), the plug-in's state as is otherwise. */
juce::MemoryBlock stateFileBytes (const juce::File& target, const juce::MemoryBlock& state);

/** Why the bytes are not a saved VX-9 state ("no \"VC2!\" header", "the root element is
    'X', not PARAMETERS"); empty when they are one the plug-in accepts. */
juce::String stateProblem (const juce::MemoryBlock& blob);

/** Loads a saved state into the processor as a host would. Fails with "cannot load PATH: not a
    VX-9 plug-in state (REASON)" (exit 1) when the plug-in would ignore the bytes. */
void loadStateInto (VX9AudioProcessor& processor, const juce::MemoryBlock& blob, const juce::String& path);

/** The file --save-state is to write (path as typed), checked before any work is done: it may
    be neither inFile, nor outFile (when there is one), nor the --state file (statePath, when
    given), each a failure "cannot write PATH: it is the ... file" (exit 1), and it must be a
    place a file can be written (checkOutputTarget). */
juce::File checkSaveStateTarget (const juce::String& path, const juce::String& statePath, const juce::File& inFile,
                                 const juce::File& outFile = {});

/** A file being written under a hidden temporary name beside its target; the target is only
    replaced by commit(), and the temporary file is deleted when the object goes without it. */
class PendingFile
{
public:
    /** Writes the data to the temporary file; fails with "cannot write PATH: REASON" (exit 1). */
    PendingFile (const juce::File& target, juce::String displayPath, const juce::MemoryBlock& data);

    /** Renames the temporary file over the target. */
    void commit();

private:
    juce::TemporaryFile temporary;
    juce::String path;
};
} // namespace vx9::cli
