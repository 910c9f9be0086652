#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <thread>

class VX9AudioProcessor;

namespace vx9::cli
{
/** The audio thread of a Learn run in the tool: plays a sound file through the processor's
    processBlock in blocks of a fixed size, as a host's audio callback would, from the file's
    start and round again from the start for as long as the run needs material.

    Playback waits until the processor's timer has started the run (the capture state leaves
    off), so that the first block it plays opens the capture, and ends by itself when the
    capture state returns to off (the run finished or was cancelled). It runs faster than real
    time but never outruns the timer: before each block it waits until the samples waiting in the capture
    (written by the audio thread and not yet taken by the analyzer) plus the block come to at
    most the capture's capacity less one block, so that no captured sample is ever dropped.

    The reader belongs to this thread from start() until stop() returns. */
class LearnPlayback
{
public:
    /** The processor must be prepared for the file's rate and channel count with a largest
        block of at least blockSize, and its capture must hold at least three blocks. */
    LearnPlayback (VX9AudioProcessor& processor, juce::AudioFormatReader& reader, int blockSize);
    /** Stops and joins the thread. */
    ~LearnPlayback();

    /** Starts the audio thread; the file must hold at least one sample. Message thread; once. */
    void start();
    /** Asks the thread to end after the block it is in and waits for it. Message thread; safe to
        call again. */
    void stop();

    /** The sample of the file at which reading failed, or -1 while reading went well. Any thread. */
    juce::int64 getReadFailure() const noexcept { return readFailure.load(); }

private:
    void run();
    /** Fills the block from the file at the play position, wrapping at its end. */
    bool readBlock (juce::AudioBuffer<float>& block);

    VX9AudioProcessor& processor;
    juce::AudioFormatReader& reader;
    const int blockSize;
    const int channels;
    const juce::int64 length;
    juce::int64 position = 0;

    std::atomic<bool> stopRequested { false };
    std::atomic<juce::int64> readFailure { -1 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (LearnPlayback)
};
} // namespace vx9::cli
