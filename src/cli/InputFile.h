#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vx9::cli
{
/** Opens a sound file (WAV, AIFF or FLAC: whatever the manager knows) for reading. Fails with
    "cannot read PATH: REASON" (exit 1) when the file is missing, a folder, unreadable or not
    audio; path is the name as the user typed it, for the message. */
std::unique_ptr<juce::AudioFormatReader> openInput (juce::AudioFormatManager& formats, const juce::File& file,
                                                    const juce::String& path);
} // namespace vx9::cli
