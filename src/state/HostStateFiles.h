#pragma once

#include <juce_core/juce_core.h>

namespace vx9
{
/** What a file meant to hold the plug-in's state turned out to hold. */
struct HostStateContents
{
    juce::MemoryBlock state; ///< the plug-in's own state (getStateInformation's bytes); empty on failure
    juce::String problem;    ///< why no state could be taken out ("a VST3 preset of another plug-in"); empty on success
};

/** The plug-in's own state inside what a host saved:
    - the plug-in's state as is (it begins "VC2!"; anything not recognised below is also passed on
      as is, for the state reader to judge);
    - an LV2 state in Turtle, as lilv-based hosts write it (Ardour's state.ttl, an LV2 preset, the
      state JUCE's LV2 host keeps): the wrapper's base64 "StateString" property of this plug-in's
      LV2 URI;
    - a VST3 preset file (.vstpreset), as VST3 hosts export it: the component state chunk of this
      plug-in's class, without the VST3 wrapper's trailer.
    Pure; any thread. */
HostStateContents stateFromHostFile (const juce::MemoryBlock& bytes);

/** A VST3 preset file holding the plug-in's own state as its component state, which VST3 hosts
    import as a preset of this plug-in. */
juce::MemoryBlock vst3PresetHolding (const juce::MemoryBlock& state);

/** This plug-in's VST3 component class id as hosts and preset files write it: 32 hex digits. */
juce::String vst3ComponentClassId();
} // namespace vx9
