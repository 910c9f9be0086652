#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vx9::cli
{
/** Opens a sound file (WAV, AIFF or FLAC: whatever the manager knows) for reading, with its
    length set to the audio the file really holds: a file cut short, or whose header claims more
    than it holds, is read to the end of its data, never padded, and a line on stderr says how
    much was found against what the header claimed. Fails with "cannot read PATH: REASON" (exit
    1) when the file is missing, not a regular file, unreadable, not audio, at a sample rate
    outside 8 to 768 kHz, without any audio data, or when a FLAC frame is damaged; path is the
    name as the user typed it, for the messages. */
std::unique_ptr<juce::AudioFormatReader> openInput (juce::AudioFormatManager& formats, const juce::File& file,
                                                    const juce::String& path);
} // namespace vx9::cli
