#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

class VX9AudioProcessor;
class VX9AudioProcessorEditor;

namespace vx9::cli
{
/** A host's timeline for a picture of the editor at work: the processor plays a sound file in
    blocks as an audio callback would, and between the blocks the editor's 33 ms refresh and the
    processor's 40 ms housekeeping tick run on a clock that follows the audio, so the meters,
    the level history and Learn's progress show exactly what that much playing shows, however
    fast the tool runs. The editor's clock is this timeline's from construction on.
    Message thread; the processor is prepared by play(). */
class SnapshotTimeline
{
public:
    SnapshotTimeline (VX9AudioProcessor& processor, VX9AudioProcessorEditor& editor);

    /** Plays the whole file once. path is the input as the user typed it, for messages. */
    void play (juce::AudioFormatReader& reader, const juce::String& path);

    /** Presses LEARN and plays the file (round again from its start while the run needs more)
        until the run has decided and its drive EQ table is in, or, with listeningSeconds above
        0, until Learn has heard that many seconds of audio (the run keeps going). Fails like
        'vx9 learn' when the material never reaches Learn's level. Returns true when the run
        decided. */
    bool learn (juce::AudioFormatReader& reader, const juce::String& path, double listeningSeconds);

    /** The timeline's present time, ms. */
    double nowMs() const noexcept { return timeMs; }

    /** Samples per block, as a host with a 512-sample buffer plays them. */
    static constexpr int kBlockSize = 512;

private:
    /** Prepares the processor for the reader as a host would and starts at the file's beginning. */
    void prepareFor (juce::AudioFormatReader& reader, const juce::String& path);
    /** Plays one block from the position (wrapping at the file's end) and ticks the timers that
        fall due within it. */
    void playBlock (juce::AudioFormatReader& reader, const juce::String& path);
    void advanceTo (double ms);

    VX9AudioProcessor& processor;
    VX9AudioProcessorEditor& editor;
    double timeMs = 0.0, nextEditorTickMs = 0.0, nextProcessorTickMs = 0.0;
    juce::int64 position = 0;
    juce::AudioBuffer<float> block;
};
} // namespace vx9::cli
