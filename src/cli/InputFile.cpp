#include "cli/InputFile.h"

#include "cli/CommandLine.h"
#include "cli/FlacScan.h"
#include "dsp/SampleRateRange.h"

#include <cerrno>
#include <cmath>
#include <unistd.h>

namespace vx9::cli
{
namespace
{
/** The reader's own name of the formats whose audio data is checked against the header. */
constexpr const char* kWavFormatName = "WAV file";
constexpr const char* kAiffFormatName = "AIFF file";
constexpr const char* kFlacFormatName = "FLAC file";

/** A length for messages: "1.500 s (72000 samples)". */
juce::String describeLength (juce::int64 samples, double sampleRate)
{
    return juce::String ((double) samples / sampleRate, 3) + " s (" + juce::String (samples) + " samples)";
}

/** A sample rate as the header gives it, every digit of a whole number ("2147483647"). */
juce::String describeRate (double rate)
{
    constexpr double kLargestExactWhole = 9.0e15;
    return std::abs (rate) < kLargestExactWhole && rate == std::floor (rate) ? juce::String ((juce::int64) rate)
                                                                             : formatNumber (rate);
}

/** The sample frames of a WAV or AIFF file's data that the file really holds: the part of the
    data chunk that lies inside the file. The framework's reader believes the header, and pads
    what lies beyond the end with silence. */
juce::int64 pcmFramesPresent (juce::AudioFormatManager& formats, const juce::File& file,
                              const juce::AudioFormatReader& reader)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (format->getFormatName() != reader.getFormatName())
            continue;
        // The mapping is clipped to the file, so its end is where the data really ends. A file
        // system that cannot map files leaves the header's word as the only one there is.
        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));
        if (mapped == nullptr || ! mapped->mapEntireFile())
            return reader.lengthInSamples;
        return mapped->getMappedSection().getEnd();
    }
    return reader.lengthInSamples;
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> openInput (juce::AudioFormatManager& formats, const juce::File& file,
                                                    const juce::String& path)
{
    const auto fail = [&path] (const juce::String& reason) {
        runError ("cannot read " + quoted (path) + ": " + reason);
    };

    if (! file.exists())
        fail ("no such file");
    // The readers seek: a FIFO or a device would hang or give endless noise.
    if (const auto kind = specialFileKind (file); kind.isNotEmpty())
        fail (notARegularFile (kind));
    if (::access (file.getFullPathName().toRawUTF8(), R_OK) != 0)
        fail (describeErrno (errno));

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples < 0)
        fail ("not a readable WAV, AIFF or FLAC file");

    const double rate = reader->sampleRate;
    if (! (rate >= kLowestSampleRate && rate <= kHighestSampleRate))
        fail ("its sample rate, " + describeRate (rate) + " Hz, is outside the " + formatNumber (kLowestSampleRate)
              + " to " + formatNumber (kHighestSampleRate) + " Hz that VX-9 works at");

    // Work on the audio that is really there, whatever the header claims.
    const auto claimed = reader->lengthInSamples;
    auto present = claimed;
    const auto formatName = reader->getFormatName();
    if (formatName == kWavFormatName || formatName == kAiffFormatName)
    {
        present = std::min (claimed, pcmFramesPresent (formats, file, *reader));
    }
    else if (formatName == kFlacFormatName)
    {
        const auto scan = scanFlac (file);
        if (scan.fault.isNotEmpty())
            fail ("damaged FLAC data after " + describeLength (scan.samples, rate) + ": " + scan.fault);
        // A stream header may leave the length unknown (0); the frames then tell it.
        present = claimed > 0 ? std::min (claimed, scan.samples) : scan.samples;
    }

    if (present <= 0)
        fail (claimed > 0 ? "the file holds no audio, though its header claims " + describeLength (claimed, rate)
                          : juce::String ("the file holds no audio"));
    if (present < claimed)
        printErr ("vx9: " + quoted (path) + " ends early: it holds " + describeLength (present, rate) + " of audio, "
                  + "its header claims " + describeLength (claimed, rate) + "; only what is there is used");
    reader->lengthInSamples = present;
    return reader;
}
} // namespace vx9::cli
