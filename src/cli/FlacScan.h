#pragma once

#include <juce_core/juce_core.h>

namespace vx9::cli
{
/** What a FLAC file really holds, found by decoding every frame once: the framework's reader
    pads a stream that ends early with silence and renders a damaged frame as silence, without
    a word. */
struct FlacScan
{
    /** The decoder could open the file and read its stream header. */
    bool opened = false;
    /** Sample frames decoded whole, from the start up to the end of the data or the first fault. */
    juce::int64 samples = 0;
    /** Why the data cannot be trusted ("a frame fails its CRC check"); empty when every frame up
        to the end decoded. A stream that merely stops early, in or between frames, is no fault:
        samples then says how far it goes. */
    juce::String fault;
};

/** Decodes the FLAC file without keeping its audio. */
FlacScan scanFlac (const juce::File& file);
} // namespace vx9::cli
