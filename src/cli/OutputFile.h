#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace vx9::cli
{
/** Where an output really goes (through a symlink to its target, so the link stays a link),
    after checking that a file can be created or replaced there. Fails with "cannot write PATH:
    REASON" (exit 1) for anything but a regular file or a new name (a folder, a device, a FIFO,
    a socket, or a symlink to one of them), a missing or unwritable folder, or an unwritable
    file; path is the name as the user typed it. */
juce::File checkOutputTarget (const juce::File& outFile, const juce::String& path);

/** Renames a finished temporary file over its target, after looking once more that the target
    is still a regular file or nothing. Fails with "cannot write PATH: REASON" (exit 1). */
void replaceTarget (juce::TemporaryFile& temporary, const juce::String& path);

/** The file type and sample format of an output file. */
struct OutputType
{
    std::unique_ptr<juce::AudioFormat> format;
    /** "WAV", "AIFF" or "FLAC", for messages and the summary. */
    juce::String name;
    int bits = 24;
    bool isFloat = false;
};

/** An output sound file under construction: a hidden temporary file beside the target, an
    audio writer on it, and the conversion to integer samples. The temporary file is deleted
    unless commit() succeeds, so a failed run never leaves a partial file or touches the target.
    Every failure is a Failure naming the path as the user gave it. */
class OutputFile
{
public:
    /** Opens the temporary file; blockSize is the largest n that write() will be given. */
    OutputFile (const juce::File& target, juce::String displayPath, OutputType type, double sampleRate, int numChannels,
                int blockSize);

    /** Appends samples [start, start + n) of the buffer's first channels. Integer output is
        rounded to the nearest step (ties to even) and clipped at full scale, without dither. */
    void write (const juce::AudioBuffer<float>& buffer, int start, int n);

    /** Finishes the file, checks that it reads back whole, and renames it over the target. */
    void commit (juce::AudioFormatManager& formats);

    const OutputType& getType() const { return type; }
    /** Samples clipped at full scale so far (integer output only). */
    juce::int64 getClippedSamples() const { return clippedSamples; }

private:
    [[noreturn]] void fail (const juce::String& reason) const;

    juce::TemporaryFile temporary;
    juce::String path;
    /** Why writing the file failed, kept by its sink; declared before the writer that owns the
        sink, so that it outlives it. */
    juce::String writeProblem;
    OutputType type;
    int channels;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::vector<std::vector<int>> codes;
    std::vector<const int*> codePointers;
    juce::int64 framesWritten = 0;
    juce::int64 clippedSamples = 0;
};
} // namespace vx9::cli
