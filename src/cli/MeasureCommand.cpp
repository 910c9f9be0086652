/*
 * Measures one sound file from the command line: runMeasureCommand reads the words after the
 * command, opens the file through the shared input helpers, and feeds it to a LevelMeter in blocks
 * of at most kReadBlock samples. The reader's rate, channel count and length are kept in a
 * Measurement beside the meter. Both go to printText or printJson only after the last block has
 * been added. A bad command line or a failed read ends the run through usageError or runError
 * before anything is printed.
 */
#include "cli/MeasureCommand.h"

#include "cli/CommandLine.h"
#include "cli/InputFile.h"
#include "cli/LevelMeter.h"
#include "cli/OptionParser.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace vx9::cli
{
juce::String measureHelp()
{
    return "Usage: vx9 measure FILE [--json]\n"
           "\n"
           "Reads the sound file FILE (WAV, AIFF or FLAC) and prints its integrated loudness,\n"
           "sample peak and true peak, with its duration, sample rate and channel count.\n"
           "\n"
           "  loudness      integrated loudness in LKFS (the same scale as LUFS): K-weighted,\n"
           "                in 400 ms blocks every 100 ms, gated at -70 LKFS and at 10 LU\n"
           "                below the level of the blocks above that. Every channel counts\n"
           "                with weight 1, which is right for mono and stereo; surround\n"
           "                weights are not applied. A file shorter than 0.4 s, or silent,\n"
           "                has no loudness: the row says 'unmeasurable' and why.\n"
           "  sample peak   the largest sample magnitude, in dBFS\n"
           "  true peak     the largest magnitude at and between the samples, interpolated\n"
           "                at four times the rate, in dBFS (can be above 0 dBFS)\n"
           "\n"
           "Options:\n"
           "  --json       print one JSON object with the keys file, durationSeconds,\n"
           "               samples, sampleRate, channels, integratedLkfs, samplePeakDbfs\n"
           "               and truePeakDbfs (rounded to 0.01 as in the text); a figure that\n"
           "               does not exist (no loudness, the peaks of silence) is null\n"
           "  -h, --help   show this help\n"
           "\n"
           "Exit status: 0 done (also when the loudness is unmeasurable); 1 the file could\n"
           "not be read; 2 bad command line.\n";
}

namespace
{
/** Samples read per step: a second or so, whatever the file's length. */
constexpr int kReadBlock = 65536;

// Facts about the file kept apart from the meter: the path as the user typed it, which every
// message quotes, and the reader's rate, channels and length.
struct Measurement
{
    juce::String path;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 length = 0;
};

// Words for one and two channels, a count for the rest: 6 gives "6 channels".
juce::String channelsText (int channels)
{
    if (channels == 1)
        return "mono";
    if (channels == 2)
        return "stereo";
    return juce::String (channels) + " channels";
}

void printText (const Measurement& m, const LevelMeter& meter)
{
    // Each label is indented two spaces and padded to 18 characters, so the values start in one
    // column.
    const auto row = [] (const char* label, const juce::String& value) {
        printOut ("  " + juce::String (label).paddedRight (' ', 18) + value);
    };
    printOut ("vx9: " + quoted (m.path));
    // The duration is the length divided by the rate, shown with three decimals: 96000 samples at
    // 48000 Hz give "2.000 s".
    row ("duration", juce::String ((double) m.length / m.sampleRate, 3) + " s (" + juce::String (m.length)
                         + " samples at " + formatNumber (m.sampleRate) + " Hz, " + channelsText (m.channels) + ")");
    row ("loudness", formatLoudness (meter));
    row ("sample peak", formatPeakDbfs (meter.samplePeak()));
    row ("true peak", formatPeakDbfs (meter.truePeak()));
}

void printJson (const Measurement& m, const LevelMeter& meter)
{
    // The var built below takes over the object through release(), so the unique_ptr must not
    // delete it.
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("file", m.path);
    object->setProperty ("durationSeconds", (double) m.length / m.sampleRate);
    object->setProperty ("samples", m.length);
    object->setProperty ("sampleRate", m.sampleRate);
    object->setProperty ("channels", m.channels);
    object->setProperty ("integratedLkfs", loudnessValue (meter));
    object->setProperty ("samplePeakDbfs", peakDbfsValue (meter.samplePeak()));
    object->setProperty ("truePeakDbfs", peakDbfsValue (meter.truePeak()));
    // The true argument asks JUCE to print the whole object on one line.
    printOut (juce::JSON::toString (juce::var (object.release()), true));
}
} // namespace

int runMeasureCommand (const juce::StringArray& args)
{
    bool json = false;
    OptionParser parser ("measure");
    // The only option is --json. Every positional is collected, so the two checks that follow
    // report a missing file or a second one.
    const auto positionals = parser.flag ("--json", json).parse (args);
    if (positionals.isEmpty())
        usageError ("measure", "missing file to measure");
    parser.rejectExtraPositionals (positionals, 1);

    Measurement m;
    m.path = positionals[0];

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // resolvePath gives the file to open, while m.path keeps the user's spelling for messages.
    auto reader = openInput (formats, resolvePath (m.path), m.path);
    m.sampleRate = reader->sampleRate;
    m.channels = (int) reader->numChannels;
    m.length = reader->lengthInSamples;
    // A reader with no channels is refused here, before the meter and the buffer are sized by the
    // channel count.
    if (m.channels < 1)
        runError ("cannot read " + quoted (m.path) + ": the file has no channels");

    LevelMeter meter (m.channels, m.sampleRate);
    // The buffer is as long as the file, but at most kReadBlock and at least one sample. A
    // 1000-sample file gets 1000 samples, an empty file gets 1, and a longer file reuses one
    // 65536-sample buffer.
    juce::AudioBuffer<float> block (m.channels,
                                    (int) std::min<juce::int64> (kReadBlock, std::max<juce::int64> (1, m.length)));
    // On the last step n is whatever remains: 150000 samples are read as 65536, 65536 and 18928.
    // An empty file skips the loop, and the meter then reports it as too short.
    for (juce::int64 done = 0; done < m.length;)
    {
        const int n = (int) std::min<juce::int64> (block.getNumSamples(), m.length - done);
        // A failed read names the first sample of the block it was reading.
        if (! reader->read (block.getArrayOfWritePointers(), m.channels, done, n))
            runError ("cannot read " + quoted (m.path) + ": read failed at sample " + juce::String (done));
        // Only the n samples just read go to the meter. Older data further along the reused buffer
        // is never measured.
        meter.add (block.getArrayOfReadPointers(), n);
        done += n;
    }

    if (json)
        printJson (m, meter);
    else
        printText (m, meter);
    // The run exits 0 even when the loudness is unmeasurable, as the help text says.
    return kExitOk;
}
} // namespace vx9::cli
