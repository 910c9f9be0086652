// The vx9 command-line tool, run as a child process on files the tests write.

#include "cli/CliHarness.h"
#include "common/ParameterContract.h"
#include "common/Signals.h"
#include "dsp/Loudness.h"
#include "plugin/ParameterIds.h"
#include "plugin/ParameterTable.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

using namespace vx9test;

namespace
{
/** One step of 24-bit audio. */
const float kLsb24 = 1.0f / 8388608.0f;

/** Text with {dir}, {in} and {out} replaced by the paths of the test's folder. */
juce::String expand (const juce::String& text, const juce::File& dir)
{
    // {in} always means in.wav and {out} always out.wav inside the folder; cases that need other
    // names spell them out with {dir}, which is replaced last.
    return text.replace ("{in}", dir.getChildFile ("in.wav").getFullPathName())
        .replace ("{out}", dir.getChildFile ("out.wav").getFullPathName())
        .replace ("{dir}", dir.getFullPathName());
}

/** The number after a label in the summary ("latency" -> 44), NaN if the line is missing. */
double summaryValue (const juce::String& summary, const juce::String& label, const juce::String& after = {})
{
    // The first line whose trimmed text starts with the label wins, so a label must not be a
    // prefix of an earlier row's label.
    for (const auto& line : juce::StringArray::fromLines (summary))
        if (line.trim().startsWith (label))
        {
            const auto rest = line.trim().substring (label.length());
            // With after set, the number is read from past that word, so "gain reduction" with
            // "max" reads what follows max. getDoubleValue reads the leading number and ignores
            // units: " -23.05 LKFS" gives -23.05. A row with no number, such as an unmeasurable
            // loudness, gives 0 rather than NaN.
            const auto text = after.isEmpty() ? rest : rest.fromFirstOccurrenceOf (after, false, false);
            return text.trim().getDoubleValue();
        }
    // NaN fails any EXPECT_NEAR it reaches, so a missing row shows up as a failure and never as a
    // near match.
    return std::nan ("");
}

/** The text after a label in the summary ("loudness" -> "-23.05 LKFS"), empty if missing. */
juce::String summaryRow (const juce::String& summary, const juce::String& label)
{
    // Returns the whole remainder, units included, for exact string comparisons such as "-inf
    // dBFS" or rows compared across two runs.
    for (const auto& line : juce::StringArray::fromLines (summary))
        if (line.trim().startsWith (label))
            return line.trim().substring (label.length()).trim();
    return {};
}

/** Agreement of the integrated loudness with ffmpeg's meter (LU); its summary has one decimal. */
constexpr double kFfmpegTolLu = 0.1;
/** Agreement of the true peak with ffmpeg's (dB): its meter interpolates differently. */
constexpr double kFfmpegTruePeakTolDb = 0.5;

/** What ffmpeg's ebur128 meter says of a file. */
struct FfmpegReading
{
    double lufs = 0.0, truePeakDbfs = 0.0;
};

bool haveFfmpeg()
{
    // Only a run that exits 0 within the minute and prints the version banner counts, so a missing
    // or broken ffmpeg makes the caller skip.
    const auto out = runForOutput ({ "ffmpeg", "-hide_banner", "-version" });
    return out.has_value() && out->startsWith ("ffmpeg version");
}

/** The integrated loudness (LUFS) and true peak (dBFS) of the summary that ffmpeg's ebur128
    meter prints for a file. Nothing if ffmpeg did not finish or printed no such summary. */
std::optional<FfmpegReading> ffmpegMeter (const juce::File& file)
{
    // peak=true adds true-peak measurement to ebur128. "-f null -" decodes without writing a file,
    // -nostdin keeps ffmpeg from reading input, and -nostats keeps progress lines out of the
    // captured output, which runForOutput takes from both stdout and stderr.
    const auto out = runForOutput ({ "ffmpeg", "-nostdin", "-nostats", "-hide_banner", "-i", file.getFullPathName(),
                                     "-af", "ebur128=peak=true", "-f", "null", "-" });
    if (! out.has_value() || ! out->contains ("Summary:"))
        return std::nullopt;
    // The last Summary: block covers the whole file; within it, the first "I:" is the integrated
    // loudness and the first "Peak:" the true peak.
    const auto summary = out->fromLastOccurrenceOf ("Summary:", false, false);
    const auto integrated = summary.fromFirstOccurrenceOf ("I:", false, false);
    const auto peak = summary.fromFirstOccurrenceOf ("Peak:", false, false);
    // The unit must sit on the same line as the value, so a changed layout gives nothing rather
    // than a number read from the wrong row.
    if (! integrated.upToFirstOccurrenceOf ("\n", false, false).contains ("LUFS")
        || ! peak.upToFirstOccurrenceOf ("\n", false, false).contains ("dBFS"))
        return std::nullopt;
    return FfmpegReading { integrated.trim().getDoubleValue(), peak.trim().getDoubleValue() };
}

/** A sine with a phase, so that its peaks can fall between the samples. */
juce::AudioBuffer<float> phasedSine (int channels, int samples, double rate, double hz, double peakDb, double phase)
{
    juce::AudioBuffer<float> b (channels, samples);
    // amp = 10^(peakDb / 20): -6 dB gives about 0.501. Every channel gets the same wave.
    const double amp = std::pow (10.0, peakDb / 20.0);
    // At 12 kHz and 48 kHz the phase advances a quarter turn per sample. With phase pi/4, every
    // sample falls at pi/4 + k pi/2, where |sin| is 0.707, so the sample peak lies 3 dB under the
    // wave's peak.
    for (int i = 0; i < samples; ++i)
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i,
                         (float) (amp * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate + phase)));
    return b;
}

/** The buffer with raised-cosine fades in and out over the given samples: an abrupt start or
    end would ring above the signal's own peak in any band-limited reconstruction. */
juce::AudioBuffer<float> faded (juce::AudioBuffer<float> b, int fadeSamples)
{
    const int n = b.getNumSamples();
    // Stopping at half the length keeps the fade in and the fade out from scaling the same sample
    // twice; a buffer shorter than two fades never reaches full gain.
    for (int i = 0; i < std::min (fadeSamples, n / 2); ++i)
    {
        // g rises from 0 at i = 0 towards 1 at i = fadeSamples, and the same g scales sample i and
        // its mirror n - 1 - i. With 960 samples at 48 kHz, each fade lasts 20 ms.
        const auto g = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / fadeSamples));
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
        {
            b.setSample (ch, i, b.getSample (ch, i) * g);
            b.setSample (ch, n - 1 - i, b.getSample (ch, n - 1 - i) * g);
        }
    }
    return b;
}

/** The buffer through a fourth-order low-pass (two Butterworth sections) at hz. */
juce::AudioBuffer<float> lowpassed (juce::AudioBuffer<float> b, double rate, double hz)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int section = 0; section < 2; ++section)
        {
            // A new filter for each channel and each section, so no filter state carries from one
            // channel into the next; running the same second-order low-pass twice gives the fourth
            // order.
            juce::IIRFilter filter;
            filter.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, hz));
            filter.processSamples (b.getWritePointer (ch), b.getNumSamples());
        }
    return b;
}

/** Largest sample magnitude of a buffer in dBFS (-inf for silence). */
double samplePeakDb (const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        peak = std::max (peak, b.getMagnitude (ch, 0, b.getNumSamples()));
    // -HUGE_VAL is negative infinity; callers compare against it exactly to detect silence.
    return peak > 0.0f ? 20.0 * std::log10 (peak) : -HUGE_VAL;
}

/** A folder of its own per test, with the vx9 binary run against it. */
class CliTest : public CliHarness
{
protected:
    // The harness makes a fresh, uniquely named child of the temporary folder from this root name
    // for each test and deletes it afterwards.
    CliTest() : CliHarness ("vx9-cli-test") {}

    /** Runs "vx9 process" with the paths in args expanded. */
    CliResult process (const juce::StringArray& args) const
    {
        // {in} and {out} are replaced only here; the harness replaces {dir} alone.
        juce::StringArray words { "process" };
        for (const auto& a : args)
            words.add (expand (a, dir));
        return run (words);
    }

    /** Runs "vx9 measure" on a file, with --json if asked. */
    CliResult measure (const juce::File& file, bool json = false) const
    {
        // The path is passed as given, without expansion, so callers expand {dir} first when they
        // need it.
        juce::StringArray words { "measure", file.getFullPathName() };
        if (json)
            words.add ("--json");
        return run (words);
    }
};
} // namespace

//==============================================================================
TEST_F (CliTest, HelpVersionAndCommandLineMistakes)
{
    struct Case
    {
        const char* name;
        juce::StringArray args;
        int exitCode;
        const char* fragment; // in stdout when exit 0, in the one stderr line otherwise
    };
    // Every help request exits 0, including -h after the two files, and every command-line mistake
    // exits 2. The fragment only has to be contained, so each case pins just the part that
    // matters.
    const Case cases[] = {
        { "version", { "--version" }, 0, "VX-9 1.0.0\n" },
        { "tool help", { "--help" }, 0, "Usage: vx9 COMMAND" },
        { "help without a command", { "help" }, 0, "Usage: vx9 COMMAND" },
        { "help process", { "help", "process" }, 0, "Usage: vx9 process IN OUT" },
        { "process --help", { "process", "--help" }, 0, "Usage: vx9 process IN OUT" },
        { "process -h after files", { "process", "a.wav", "b.wav", "-h" }, 0, "Usage: vx9 process IN OUT" },
        { "help params", { "help", "params" }, 0, "Usage: vx9 params" },
        { "params --help", { "params", "--help" }, 0, "Usage: vx9 params" },
        { "tool help lists measure", { "--help" }, 0, "\n  measure   print the loudness" },
        { "help measure", { "help", "measure" }, 0, "Usage: vx9 measure FILE [--json]" },
        { "measure --help", { "measure", "--help" }, 0, "Usage: vx9 measure FILE [--json]" },
        { "no command", {}, 2, "no command given (see 'vx9 --help')" },
        { "unknown command", { "squash" }, 2, "unknown command 'squash' (see 'vx9 --help')" },
        { "unknown tool option", { "--loud" }, 2, "unknown option '--loud' (see 'vx9 --help')" },
        { "help for an unknown command", { "help", "squash" }, 2, "unknown command 'squash'" },
        { "unknown params option", { "params", "--xml" }, 2, "unknown option '--xml' (see 'vx9 params --help')" },
        { "params with an argument", { "params", "threshold" }, 2, "unexpected argument 'threshold'" },
        { "measure without a file", { "measure" }, 2, "missing file to measure (see 'vx9 measure --help')" },
        { "measure with two files", { "measure", "a.wav", "b.wav" }, 2, "unexpected argument 'b.wav'" },
        { "unknown measure option",
          { "measure", "a.wav", "--lufs" },
          2,
          "unknown option '--lufs' (see 'vx9 measure --help')" },
        { "measure --json with a value", { "measure", "a.wav", "--json=yes" }, 2, "option --json takes no value" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = run (c.args);
        EXPECT_EQ (r.exitCode, c.exitCode);
        expectHelpOrError (r, c.exitCode, c.fragment);
    }
    // The cases check containment only; this pins the whole version output, newline included.
    EXPECT_EQ (run ({ "--version" }).out, "VX-9 1.0.0\n");
}

TEST_F (CliTest, FailedRunsWriteNothingAndSayWhyOnOneLine)
{
    // Fixtures: a readable stereo input, a three-channel file, a text file named .wav, a folder
    // named dir.wav and a symbolic link link.wav pointing at in.wav.
    writeAudio (dir.getChildFile ("in.wav"), noise (2, 4800, 0.5f, 11), 48000.0);
    writeAudio (dir.getChildFile ("three.wav"), noise (3, 4800, 0.5f, 12), 48000.0);
    ASSERT_TRUE (dir.getChildFile ("text.wav").replaceWithText ("not audio at all\n"));
    ASSERT_TRUE (dir.getChildFile ("dir.wav").createDirectory());
    ASSERT_TRUE (dir.getChildFile ("in.wav").createSymbolicLink (dir.getChildFile ("link.wav"), true));
    // Rereads the input on each call, so a run that wrote into in.wav, directly or through the
    // link, shows up as changed bytes.
    const auto inputBytes = [this] {
        juce::MemoryBlock bytes;
        dir.getChildFile ("in.wav").loadFileAsData (bytes);
        return bytes;
    };
    const auto originalInput = inputBytes();
    // The folder's listing before any run; each case must leave exactly these names behind.
    const auto before = listing();

    struct Case
    {
        const char* name;
        juce::StringArray args;
        int exitCode;
        const char* fragment;
        /** OUT is a fresh file name: the case runs once without it and once over an existing one. */
        const char* freshOut;
    };
    // Exit code 1 means a file that cannot be read or written. Exit code 2 means a mistake in the
    // command line, which includes an unknown output type and float into FLAC or AIFF.
    // dir.wav/../in.wav passes into the folder and back out, naming in.wav by another path. Cases
    // whose OUT is the input, a folder or an unreachable path, or is absent, have no fresh name.
    const Case cases[] = {
        { "missing input", { "{dir}/none.wav", "{out}" }, 1, "cannot read '{dir}/none.wav': no such file", "out.wav" },
        { "input is a folder",
          { "{dir}/dir.wav", "{out}" },
          1,
          "cannot read '{dir}/dir.wav': is a directory",
          "out.wav" },
        { "input is not audio",
          { "{dir}/text.wav", "{out}" },
          1,
          "cannot read '{dir}/text.wav': not a readable",
          "out.wav" },
        { "three channels",
          { "{dir}/three.wav", "{out}" },
          1,
          "'{dir}/three.wav': unsupported channel count 3",
          "out.wav" },
        { "output is the input", { "{in}", "{in}" }, 1, "cannot write '{in}': it is the input file", nullptr },
        { "output is the input through a symlink",
          { "{in}", "{dir}/link.wav" },
          1,
          "cannot write '{dir}/link.wav': it is the input file",
          nullptr },
        { "output is the input spelt differently",
          { "{in}", "{dir}/dir.wav/../in.wav" },
          1,
          "it is the input file",
          nullptr },
        { "output folder missing",
          { "{in}", "{dir}/nowhere/out.wav" },
          1,
          "cannot write '{dir}/nowhere/out.wav': no such directory",
          nullptr },
        { "output is a folder",
          { "{in}", "{dir}/dir.wav" },
          1,
          "cannot write '{dir}/dir.wav': is a directory",
          nullptr },
        { "unknown output type",
          { "{in}", "{dir}/out.mp3" },
          2,
          "cannot write '{dir}/out.mp3': unknown file type",
          "out.mp3" },
        { "float into FLAC",
          { "{in}", "{dir}/out.flac", "--float" },
          2,
          "cannot write '{dir}/out.flac': FLAC",
          "out.flac" },
        { "float into AIFF",
          { "{in}", "{dir}/out.aiff", "--float" },
          2,
          "AIFF output cannot hold 32-bit float",
          "out.aiff" },
        { "unknown parameter",
          { "{in}", "{out}", "--set", "loudness=3" },
          2,
          "unknown parameter 'loudness'",
          "out.wav" },
        { "ratio above its range",
          { "{in}", "{out}", "--set", "ratio=50" },
          2,
          "value 50 for 'ratio' is out of range (1 to 20)",
          "out.wav" },
        { "threshold below its range",
          { "{in}", "{out}", "--set", "threshold=-61dB" },
          2,
          "for 'threshold' is out of range (-60 to 0)",
          "out.wav" },
        { "unknown knee text",
          { "{in}", "{out}", "--set", "knee=MEDIUM" },
          2,
          "bad value 'MEDIUM' for 'knee': expected a number from 0 to 100, HARD or SOFT",
          "out.wav" },
        { "unknown choice",
          { "{in}", "{out}", "--set", "character=TUBE" },
          2,
          "bad value 'TUBE' for 'character': expected one of AUTO, OPTO, FET or VCA",
          "out.wav" },
        { "choice index out of range", { "{in}", "{out}", "--set", "driveType=4" }, 2, "for 'driveType'", "out.wav" },
        { "bad bool",
          { "{in}", "{out}", "--set", "autoMakeup=maybe" },
          2,
          "bad value 'maybe' for 'autoMakeup'",
          "out.wav" },
        { "Detail name of another source",
          { "{in}", "{out}", "--set", "nuance=Snare" },
          2,
          "bad value 'Snare' for 'nuance': expected a whole number from 0 to 7, Gentle, Natural or Strong",
          "out.wav" },
        { "fractional Detail",
          { "{in}", "{out}", "--set", "nuance=1.5" },
          2,
          "bad value '1.5' for 'nuance'",
          "out.wav" },
        { "value with a foreign unit",
          { "{in}", "{out}", "--set", "mix=50 dB" },
          2,
          "bad value '50 dB' for 'mix'",
          "out.wav" },
        { "set without a value", { "{in}", "{out}", "--set", "ratio" }, 2, "--set needs ID=VALUE", "out.wav" },
        { "set at the end", { "{in}", "{out}", "--set" }, 2, "option --set needs a value", "out.wav" },
        { "bits not 16 or 24", { "{in}", "{out}", "--bits", "12" }, 2, "expected 16 or 24", "out.wav" },
        { "block of zero", { "{in}", "{out}", "--block", "0" }, 2, "bad value '0' for --block", "out.wav" },
        { "float and bits",
          { "{in}", "{out}", "--float", "--bits", "16" },
          2,
          "--float and --bits exclude each other",
          "out.wav" },
        { "flag with a value", { "{in}", "{out}", "--raw=yes" }, 2, "option --raw takes no value", "out.wav" },
        { "unknown option",
          { "{in}", "{out}", "--loud" },
          2,
          "unknown option '--loud' (see 'vx9 process --help')",
          "out.wav" },
        { "missing output", { "{in}" }, 2, "missing output file", nullptr },
        { "three files", { "{in}", "{out}", "{dir}/more.wav" }, 2, "unexpected argument", "out.wav" },
    };

    for (const auto& c : cases)
    {
        // Each case runs first with OUT absent and then, if it has a fresh name, with OUT already
        // holding text, showing that a failed run neither creates nor overwrites it.
        for (const bool outExists : { false, true })
        {
            if (outExists && c.freshOut == nullptr)
                continue;
            SCOPED_TRACE (juce::String (c.name) + (outExists ? ", over an existing output" : ""));

            // Cases without a fresh name get an empty File, which is used only when outExists; the
            // skip above rules that out for those cases.
            const auto out = c.freshOut != nullptr ? dir.getChildFile (c.freshOut) : juce::File();
            if (outExists)
            {
                ASSERT_TRUE (out.replaceWithText ("left alone"));
            }

            const auto r = process (c.args);
            EXPECT_EQ (r.exitCode, c.exitCode);
            EXPECT_TRUE (r.out.isEmpty()) << r.out;
            // The fragment is expanded too, so the expected text carries the real folder path that
            // the tool prints.
            expectOneErrorLine (r, expand (c.fragment, dir));

            EXPECT_TRUE (inputBytes() == originalInput);
            if (outExists)
            {
                EXPECT_EQ (out.loadFileAsString(), "left alone");
                // Deleting the planted file lets the listing match the one taken before the loop.
                EXPECT_TRUE (out.deleteFile());
            }
            EXPECT_EQ (listing(), before); // no output, no temporary file left behind
        }
    }
}

TEST_F (CliTest, RoundTripKeepsRateChannelsAndLength)
{
    struct Case
    {
        const char* name;
        int channels;
        double rate;
        int samples;
        const char* inName;
        const char* outName;
        juce::StringArray options;
        int bits;
        bool isFloat;
    };
    // Sample counts are not multiples of the block sizes, so the last block is short: 24003 in
    // blocks of 64 leaves 3, and 4801 in blocks of 1000 leaves 801. Where neither --float nor
    // --bits is given, 24-bit integer output is expected; --float gives 32-bit float and --bits 16
    // gives 16-bit.
    const Case cases[] = {
        { "mono 44.1 kHz WAV, defaults", 1, 44100.0, 22067, "in.wav", "out.wav", {}, 24, false },
        { "stereo 48 kHz to float WAV, blocks of 64",
          2,
          48000.0,
          24003,
          "in.wav",
          "out.wav",
          { "--float", "--block", "64" },
          32,
          true },
        { "stereo 96 kHz AIFF to 16-bit AIFF, raw",
          2,
          96000.0,
          19201,
          "in.aiff",
          "out.aiff",
          { "--bits", "16", "--raw" },
          16,
          false },
        { "mono 48 kHz FLAC to FLAC, blocks of 1000",
          1,
          48000.0,
          4801,
          "in.flac",
          "out.flac",
          { "--block", "1000" },
          24,
          false },
        { "stereo 22.05 kHz WAV to FLAC, blocks of 1",
          2,
          22050.0,
          2205,
          "in.wav",
          "out.flac",
          { "--block", "1" },
          24,
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The sanitizer build cannot read FLAC back, so cases with a FLAC input or output are
        // skipped there.
        if (! kCanReadFlac
            && (juce::String (c.inName).endsWith (".flac") || juce::String (c.outName).endsWith (".flac")))
            continue;
        const auto in = dir.getChildFile (c.inName);
        const auto out = dir.getChildFile (c.outName);
        writeAudio (in, noise (c.channels, c.samples, 0.7f, 21), c.rate);
        // A stale OUT is planted to show that a successful run replaces it.
        ASSERT_TRUE (out.replaceWithText ("an older output, replaced on success"));

        juce::StringArray args { in.getFullPathName(), out.getFullPathName() };
        args.addArray (c.options);
        const auto r = process (args);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        EXPECT_TRUE (r.err.isEmpty()) << r.err; // short files show no progress
        EXPECT_TRUE (r.out.contains ("output peak")) << r.out;

        const auto result = readAudio (out);
        EXPECT_EQ (result.rate, c.rate);
        EXPECT_EQ (result.samples.getNumChannels(), c.channels);
        // The length matches the input in every case, --raw included.
        EXPECT_EQ (result.samples.getNumSamples(), c.samples);
        EXPECT_EQ (result.bits, c.bits);
        EXPECT_EQ (result.isFloat, c.isFloat);
        EXPECT_TRUE (allFinite (result.samples));
        // Only channel 0 is checked against 0.01, which is enough to show the output is not
        // silence.
        EXPECT_GT (result.samples.getMagnitude (0, result.samples.getNumSamples()), 0.01f);

        // Only the input and output remain, so nothing the tool writes along the way survives.
        EXPECT_EQ (listing(), juce::StringArray ({ c.inName, c.outName }));
        // Deleted so that the next case, whose file names may differ, starts from an empty folder.
        in.deleteFile();
        out.deleteFile();
    }
}

TEST_F (CliTest, ZeroMixGivesBackTheInputAlignedOrDelayedWhenRaw)
{
    struct Case
    {
        const char* name;
        const char* block;
        bool raw;
    };
    // None of the block sizes divides the 48123 samples, so every case ends on a short block:
    // blocks of 100 leave 23, blocks of 37 also leave 23, and blocks of 4096 leave 3067.
    const Case cases[] = {
        { "blocks of 512", "512", false },   { "blocks of 100, a short last block", "100", false },
        { "blocks of 4096", "4096", false }, { "raw, blocks of 512", "512", true },
        { "raw, blocks of 37", "37", true },
    };

    // Different material per channel, so that a channel swap would show.
    auto signal = noise (2, 48000 + 123, 0.5f, 31);
    // Channel 1 is overwritten with a 440 Hz sine at -6 dB, while channel 0 stays noise.
    const auto tone = sine (1, signal.getNumSamples(), 48000.0, 440.0, -6.0);
    signal.copyFrom (1, 0, tone, 0, 0, tone.getNumSamples());
    writeAudio (dir.getChildFile ("in.wav"), signal, 48000.0);
    // Read back from the file, so the comparison uses the same 24-bit values the tool reads.
    const auto input = readAudio (dir.getChildFile ("in.wav")).samples;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Heavy compression stays set, so any wet signal leaking past mix=0 would show, with
        // output gain 0 and makeup off as well.
        juce::StringArray args { "{in}",     "{out}", "--block",        c.block, "--set",         "mix=0", "--set",
                                 "output=0", "--set", "autoMakeup=Off", "--set", "threshold=-50", "--set", "ratio=10" };
        if (c.raw)
            args.add ("--raw");
        const auto r = process (args);
        ASSERT_EQ (r.exitCode, 0) << r.err;

        const auto output = readAudio (dir.getChildFile ("out.wav")).samples;
        ASSERT_EQ (output.getNumChannels(), 2);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());

        // Read in every case, though only --raw uses it.
        const int latency = (int) summaryValue (r.out, "latency");
        ASSERT_GE (latency, 0) << r.out;
        // By default the output must line up with the input; with --raw it is delayed by the
        // reported latency, and the comparison skips those first samples.
        const int delay = c.raw ? latency : 0;
        // The input's last delay samples have no counterpart in the equal-length output, so only
        // input.getNumSamples() - delay samples are compared.
        const int compared = input.getNumSamples() - delay;
        juce::AudioBuffer<float> expected (2, compared), got (2, compared);
        for (int ch = 0; ch < 2; ++ch)
        {
            expected.copyFrom (ch, 0, input, ch, 0, compared);
            // got starts at sample delay of the output, so output sample delay + i is compared
            // with input sample i.
            got.copyFrom (ch, 0, output, ch, delay, compared);
            if (delay > 0)
            {
                // The delayed head must be exact silence, not just quiet.
                EXPECT_EQ (output.getMagnitude (ch, 0, delay), 0.0f);
            }
        }
        // One 24-bit step covers the rounding when the result is written back as 24-bit.
        EXPECT_LE (maxDifference (expected, got), kLsb24);
    }
}

TEST_F (CliTest, AcceptsValuesInUnitsAndAsTexts)
{
    struct Case
    {
        const char* name;
        juce::StringArray settings;
        bool dry; // the output equals the input; otherwise the heavy compression shows
    };
    // Names are matched without regard to case (opto, hard, off), numbers may carry units (dB, ms,
    // :1, %), and booleans accept On, true and 1. nuance=Snare passes here because source=Drum
    // follows in the same run, while on its own it fails among the failed runs. Only the bypass
    // cases and mix 0 are expected to be dry; the others must differ from the input.
    const Case cases[] = {
        { "character by name", { "character=FET" }, false },
        { "character in lower case", { "character=opto" }, false },
        { "character by index", { "character=3" }, false },
        { "knee SOFT", { "knee=SOFT" }, false },
        { "knee hard", { "knee=hard" }, false },
        { "knee in percent", { "knee=40" }, false },
        { "source by name", { "source=Drum" }, false },
        { "Detail named under a source set after it", { "nuance=Snare", "source=Drum" }, false },
        { "drive type and drive", { "driveType=TAPE", "driveOn=On", "drive=20" }, false },
        { "threshold with its unit", { "threshold=-40 dB" }, false },
        { "ratio at the top of its range", { "ratio=20:1" }, false },
        { "attack at the bottom of its range", { "attack=0.1", "release=2000ms" }, false },
        { "bypass On", { "bypass=On" }, true },
        { "bypass true", { "bypass=true" }, true },
        { "bypass 1", { "bypass=1" }, true },
        { "bypass off", { "bypass=off" }, false },
        { "mix 0 %", { "mix=0 %" }, true },
        { "the last value wins", { "mix=0", "mix=100" }, false },
    };

    writeAudio (dir.getChildFile ("in.wav"), noise (2, 9600, 0.5f, 41), 48000.0);
    // The 24-bit read-back that every case compares against.
    const auto input = readAudio (dir.getChildFile ("in.wav")).samples;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Heavy compression first, so a setting that went missing would show.
        juce::StringArray args { "{in}", "{out}", "--set", "threshold=-50", "--set", "ratio=10" };
        for (const auto& setting : c.settings)
        {
            args.add ("--set");
            args.add (setting);
        }
        const auto r = process (args);
        ASSERT_EQ (r.exitCode, 0) << r.err;

        const auto output = readAudio (dir.getChildFile ("out.wav")).samples;
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        // Dry allows one 24-bit step of difference; every other case must differ by more than 0.05
        // at some sample.
        if (c.dry)
            EXPECT_LE (maxDifference (input, output), kLsb24);
        else
            EXPECT_GT (maxDifference (input, output), 0.05f);
    }
}

TEST_F (CliTest, StaticCompressionLawThroughTheTool)
{
    const double rate = 48000.0;
    // Each case gives a sine level, a threshold and a ratio, and dropDb() gives the drop expected
    // from them.
    for (const auto& c : staticLawCases())
    {
        SCOPED_TRACE (c.name());
        writeAudio (dir.getChildFile ("in.wav"), sine (1, (int) (3 * rate), rate, 1000.0, c.peakDb), rate);
        // VCA character with a hard knee and no makeup, so the level drop follows the static law
        // alone; --float keeps the output from being clipped or rounded.
        const auto r = process ({ "{in}", "{out}", "--float", "--set", "character=VCA", "--set",
                                  "ratio=" + juce::String (c.ratio), "--set", "knee=HARD", "--set",
                                  "threshold=" + juce::String (c.thresholdDb), "--set", "autoMakeup=Off" });
        ASSERT_EQ (r.exitCode, 0) << r.err;

        const auto input = readAudio (dir.getChildFile ("in.wav")).samples;
        const auto output = readAudio (dir.getChildFile ("out.wav")).samples;
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());

        // The first second is skipped so the compressor has settled. The window then runs 2 x
        // 48000 - 1 = 95999 samples and ends one sample before the file does.
        const int start = (int) rate, count = (int) (2 * rate) - 1;
        const double expectedDb = c.dropDb();
        // Input RMS minus output RMS in dB is the measured drop; a steady sine's RMS and peak move
        // together, so this equals the gain reduction.
        EXPECT_NEAR (rmsDb (input, 0, start, count) - rmsDb (output, 0, start, count), expectedDb,
                     StaticLawCase::toleranceDb);

        // The summary reports the same file: its input peak and the gain reduction meter.
        EXPECT_NEAR (summaryValue (r.out, "input peak"), c.peakDb, 0.01) << r.out;
        // The meter's maximum only has to come within 1 dB of the expected drop, much looser than
        // the RMS check.
        EXPECT_NEAR (summaryValue (r.out, "gain reduction", "max"), expectedDb, 1.0) << r.out;
    }
}

TEST_F (CliTest, ProgressOnlyForLongFilesAndNeverWhenQuiet)
{
    struct Case
    {
        const char* name;
        double seconds;
        bool quiet;
        int lines;
    };
    // Six seconds report progress in four lines, one per quarter, when stderr is not a terminal;
    // four seconds report nothing, and --quiet silences even the long file.
    const Case cases[] = {
        { "6 s, not a terminal: a line per quarter", 6.0, false, 4 },
        { "6 s, quiet", 6.0, true, 0 },
        { "4 s", 4.0, false, 0 },
    };
    // 8 kHz keeps the files small: 6 s is 48000 samples.
    const double rate = 8000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeAudio (dir.getChildFile ("in.wav"), noise (1, (int) (c.seconds * rate), 0.25f, 51), rate);
        juce::StringArray args { "{in}", "{out}" };
        if (c.quiet)
            args.add ("--quiet");
        const auto r = process (args);
        ASSERT_EQ (r.exitCode, 0) << r.err;

        // trimEnd drops the final newline, so it does not count as an empty line.
        const auto lines = juce::StringArray::fromLines (r.err.trimEnd());
        if (c.lines == 0)
        {
            EXPECT_TRUE (r.err.isEmpty()) << r.err;
        }
        else
        {
            // ASSERT rather than EXPECT, because lines[c.lines - 1] below needs the count to be
            // right.
            ASSERT_EQ (lines.size(), c.lines) << r.err;
            // Only the last line's ending is fixed; the earlier percentages are not checked.
            EXPECT_TRUE (lines[c.lines - 1].endsWith (": 100%")) << r.err;
        }
        // The summary goes to stdout in every case, --quiet included.
        EXPECT_TRUE (r.out.contains ("duration")) << r.out;
    }
}

TEST_F (CliTest, ParamsListsTheSixteenParametersInHostOrder)
{
    const auto r = run ({ "params", "--json" });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    const auto json = juce::JSON::parse (r.out);
    ASSERT_TRUE (json.isArray()) << r.out;
    ASSERT_EQ (json.size(), (int) vx9::parameterTable().size());

    std::map<juce::String, juce::var> byId;
    for (int i = 0; i < json.size(); ++i)
    {
        // Entry i must carry the id of table row i, so the printed order is the table's.
        EXPECT_EQ (json[i]["id"].toString(), vx9::parameterTable()[(size_t) i].id.getParamID());
        // Indexed by id so the contract loop can look each entry up; a missing id yields a void
        // var from operator[], whose fields then fail the checks.
        byId[json[i]["id"].toString()] = json[i];
    }

    // The tool's names for the kinds of parameter.
    const std::map<ParameterContract::Kind, juce::String> kinds { { ParameterContract::Kind::number, "float" },
                                                                  { ParameterContract::Kind::integer, "int" },
                                                                  { ParameterContract::Kind::toggle, "bool" },
                                                                  { ParameterContract::Kind::choice, "choice" } };
    for (const auto& c : parameterContract())
    {
        SCOPED_TRACE (c.id);
        const auto& p = byId[c.id];
        EXPECT_EQ (p["name"].toString(), c.name);
        // kinds.at throws for a kind missing from the map, which gtest reports as a failure of the
        // test.
        EXPECT_EQ (p["kind"].toString(), kinds.at (c.kind));
        // The table holds the framework's single-precision values; the tool prints them rounded.
        constexpr double kFloatTolerance = 1.0e-6;
        EXPECT_NEAR ((double) p["min"], (double) c.minimum, kFloatTolerance);
        EXPECT_NEAR ((double) p["max"], (double) c.maximum, kFloatTolerance);
        EXPECT_NEAR ((double) p["step"], (double) c.interval, kFloatTolerance);
        EXPECT_NEAR ((double) p["default"], (double) c.defaultValue, kFloatTolerance);
        EXPECT_EQ (p["defaultText"].toString(), c.defaultText());
        // Only choices list their labels; switches take Off and On.
        juce::StringArray choices;
        // getArray gives null when the entry has no choices list, leaving choices empty.
        if (const auto* list = p["choices"].getArray())
            for (const auto& choice : *list)
                choices.add (choice.toString());
        // A choice parameter must list exactly the contract's texts, in order; every other kind
        // must list none.
        const auto expected = c.kind == ParameterContract::Kind::choice
                                  ? juce::StringArray (c.texts.data(), (int) c.texts.size())
                                  : juce::StringArray();
        EXPECT_EQ (choices, expected);
    }

    // The plain table: a header, then one row per parameter starting with its id.
    const auto table = run ({ "params" });
    ASSERT_EQ (table.exitCode, 0) << table.err;
    const auto rows = juce::StringArray::fromLines (table.out.trimEnd());
    // One header row plus one row per parameter, after trimEnd removes the trailing newline.
    ASSERT_EQ (rows.size(), (int) vx9::parameterTable().size() + 1) << table.out;
    // The id must be followed by a space, so a shorter id such as drive cannot match a row that
    // starts with driveType.
    for (size_t i = 0; i < vx9::parameterTable().size(); ++i)
        EXPECT_TRUE (rows[(int) i + 1].startsWith (vx9::parameterTable()[i].id.getParamID() + " "))
            << rows[(int) i + 1];
}

//==============================================================================
TEST_F (CliTest, MeasureAgreesWithFfmpegsMeter)
{
    // Needs ffmpeg on the search path; without it the test is skipped, not failed.
    if (! haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";

    struct Case
    {
        const char* name;
        const char* file;
        double rate;
        // Built only when the case runs, after the skip check.
        std::function<juce::AudioBuffer<float>()> signal;
        /** The true peak is compared for band-limited signals only: near the Nyquist frequency
            the four-phase detector reads low (white noise: about 1 dB under ffmpeg's). */
        bool compareTruePeak;
    };
    const Case cases[] = {
        { "997 Hz sine, -12 dBFS, mono 44.1 kHz AIFF", "sine.aiff", 44100.0,
          [] { return sine (1, 3 * 44100, 44100.0, 997.0, -12.0); }, true },
        { "stereo white noise, channels apart, 48 kHz", "white.wav", 48000.0,
          [] {
              auto b = noise (2, 4 * 48000, 0.5f, 61);
              // Channel 1 is scaled to 0.3, so the two channels differ in level.
              b.applyGain (1, 0, b.getNumSamples(), 0.3f);
              return b;
          },
          false },
        { "stereo noise under 8 kHz, 44.1 kHz", "noise.wav", 44100.0,
          [] { return lowpassed (noise (2, 4 * 44100, 0.9f, 64), 44100.0, 8000.0); }, true },
        { "tone at a quarter of the rate, peaks between the samples (sample peak 3 dB under)", "quarter.wav",
          48000.0,
          [] {
              // Every sample of this 12 kHz wave lies at 0.707 of its peak, so the -6 dB wave has
              // a sample peak near -9 dB. The 960-sample fades (20 ms) keep the start and end from
              // ringing.
              return faded (phasedSine (2, 2 * 48000, 48000.0, 12000.0, -6.0, juce::MathConstants<double>::pi / 4),
                            960);
          },
          true },
        { "loud part, a quiet part under the relative gate, silence under the absolute one", "gated.wav", 96000.0,
          [] {
              // Two seconds of noise at 0.9 and two at 0.009 (40 dB lower, under the -10 LU
              // relative gate), then one second of silence (under the -70 LUFS absolute gate), all
              // at 96 kHz.
              return joined ({ lowpassed (noise (2, 2 * 96000, 0.9f, 62), 96000.0, 12000.0),
                               lowpassed (noise (2, 2 * 96000, 0.009f, 63), 96000.0, 12000.0),
                               silence (2, 96000) });
          },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = dir.getChildFile (c.file);
        // Written as 24-bit integer, the harness default.
        writeAudio (file, c.signal(), c.rate);

        const auto r = measure (file);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        EXPECT_TRUE (r.err.isEmpty()) << r.err;
        const auto reference = ffmpegMeter (file);
        // Once ffmpeg is installed it must produce a reading; otherwise the case fails rather than
        // skips.
        ASSERT_TRUE (reference.has_value());

        const double lkfs = summaryValue (r.out, "loudness");
        const double truePeak = summaryValue (r.out, "true peak");
        EXPECT_TRUE (summaryRow (r.out, "loudness").endsWith (" LKFS")) << r.out;
        EXPECT_NEAR (lkfs, reference->lufs, kFfmpegTolLu) << r.out;
        // White noise is compared one way only: the tool may read up to 0.5 dB above ffmpeg's true
        // peak, and any amount below it.
        if (c.compareTruePeak)
            EXPECT_NEAR (truePeak, reference->truePeakDbfs, kFfmpegTruePeakTolDb) << r.out;
        else
            EXPECT_LE (truePeak, reference->truePeakDbfs + kFfmpegTruePeakTolDb) << r.out;
        // The differences go into the test report as properties, so it shows how close each case
        // came even when it passes.
        RecordProperty (c.name, (juce::String (lkfs - reference->lufs, 2) + " LU, true peak "
                                 + juce::String (truePeak - reference->truePeakDbfs, 2) + " dB")
                                    .toStdString());

        // The sample peak is the file's own largest sample; the true peak is never under it.
        const auto samples = readAudio (file).samples;
        // 0.0051 dB allows for the rounding of a figure printed to two decimals.
        EXPECT_NEAR (summaryValue (r.out, "sample peak"), samplePeakDb (samples), 0.0051) << r.out;
        EXPECT_GE (truePeak, summaryValue (r.out, "sample peak")) << r.out;
    }
}

TEST_F (CliTest, MeasureJsonCarriesTheSameFiguresAndNullForWhatIsMissing)
{
    struct Case
    {
        const char* name;
        const char* file;
        juce::AudioBuffer<float> signal;
        double rate;
        /** Part of the loudness row's reason when there is no loudness; nullptr when there is one. */
        const char* unmeasurable;
    };
    // 19200 samples at 48 kHz is exactly one 400 ms block and is measurable, while 19199 is not. A
    // tenth of a second is too short, and silence has no loudness at all.
    const Case cases[] = {
        { "stereo noise, WAV", "noise.wav", noise (2, 48000 + 321, 0.5f, 71), 48000.0, nullptr },
        { "the same noise, AIFF", "noise.aiff", noise (2, 48000 + 321, 0.5f, 71), 48000.0, nullptr },
        { "the same noise, FLAC", "noise.flac", noise (2, 48000 + 321, 0.5f, 71), 48000.0, nullptr },
        { "mono sine at 22.05 kHz", "sine.wav", sine (1, 22050, 22050.0, 440.0, -20.0), 22050.0, nullptr },
        { "three channels, every one weighted 1", "three.wav", noise (3, 24000, 0.25f, 75), 48000.0, nullptr },
        { "exactly one 400 ms block", "block.wav", noise (2, 19200, 0.5f, 72), 48000.0, nullptr },
        { "one sample under 400 ms", "short.wav", noise (2, 19199, 0.5f, 73), 48000.0, "shorter than 0.4 s" },
        { "a tenth of a second, mono", "blip.wav", noise (1, 4410, 0.5f, 74), 44100.0, "shorter than 0.4 s" },
        { "one second of silence", "silence.wav", silence (2, 48000), 48000.0, "silent" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (! kCanReadFlac && juce::String (c.file).endsWith (".flac"))
            continue;
        const auto file = dir.getChildFile (c.file);
        writeAudio (file, c.signal, c.rate);

        // The same file is measured twice, as text and as JSON, so each figure can be checked in
        // both.
        const auto text = measure (file);
        const auto json = measure (file, true);
        ASSERT_EQ (text.exitCode, 0) << text.err;
        ASSERT_EQ (json.exitCode, 0) << json.err;
        EXPECT_TRUE (text.err.isEmpty() && json.err.isEmpty()) << text.err << json.err;

        // One object on one line.
        EXPECT_EQ (json.out.trimEnd().indexOfChar ('\n'), -1) << json.out;
        const auto parsed = juce::JSON::parse (json.out);
        ASSERT_TRUE (parsed.isObject()) << json.out;
        EXPECT_EQ (parsed["file"].toString(), file.getFullPathName());
        // Read as int64, since a sample count may exceed int.
        EXPECT_EQ ((juce::int64) parsed["samples"], (juce::int64) c.signal.getNumSamples());
        EXPECT_EQ ((double) parsed["sampleRate"], c.rate);
        EXPECT_EQ ((int) parsed["channels"], c.signal.getNumChannels());
        EXPECT_NEAR ((double) parsed["durationSeconds"], c.signal.getNumSamples() / c.rate, 1.0e-9);
        // The text row is rounded, so it only has to come within 0.0005 s: 24000 samples at 48 kHz
        // must read 0.5.
        EXPECT_NEAR (summaryValue (text.out, "duration"), c.signal.getNumSamples() / c.rate, 0.0005) << text.out;
        const int channels = c.signal.getNumChannels();
        // The row ends with the layout in parentheses: mono, stereo, or a count such as "3
        // channels".
        EXPECT_TRUE (summaryRow (text.out, "duration")
                         .endsWith (channels == 1   ? "mono)"
                                    : channels == 2 ? "stereo)"
                                                    : juce::String (channels) + " channels)"))
            << text.out;

        // The loudness: the library's own figure for the whole file, or null and the reason.
        const auto samples = readAudio (file).samples;
        // The library's measurement of the samples as read back from the file, the same data the
        // tool reads.
        const float library = vx9::measureLkfsMulti (samples.getArrayOfReadPointers(), samples.getNumChannels(),
                                                     samples.getNumSamples(), c.rate);
        const auto loudness = parsed["integratedLkfs"];
        if (c.unmeasurable != nullptr)
        {
            EXPECT_TRUE (loudness.isVoid()) << json.out;
            EXPECT_TRUE (summaryRow (text.out, "loudness").startsWith ("unmeasurable")) << text.out;
            EXPECT_TRUE (summaryRow (text.out, "loudness").contains (c.unmeasurable)) << text.out;
            // For a file too short or silent to measure, the library's figure must be -100.
            EXPECT_EQ (library, -100.0f);
        }
        else
        {
            ASSERT_TRUE (loudness.isDouble()) << json.out;
            // Exact equality: JSON and text must print the same rounded figure.
            EXPECT_EQ ((double) loudness, summaryValue (text.out, "loudness")) << text.out;
            // That figure must also lie within 0.0051 LU of the library's unrounded one.
            EXPECT_NEAR ((double) loudness, library, 0.0051) << json.out;
        }

        // The peaks: the same figures as the text, null (and -inf in the text) for silence.
        for (const auto& [key, label] :
             { std::pair ("samplePeakDbfs", "sample peak"), std::pair ("truePeakDbfs", "true peak") })
        {
            SCOPED_TRACE (label);
            const auto value = parsed[key];
            // Silence gives -inf from samplePeakDb; both peaks must then be null in JSON and "-inf
            // dBFS" in the text.
            if (samplePeakDb (samples) == -HUGE_VAL)
            {
                EXPECT_TRUE (value.isVoid()) << json.out;
                EXPECT_EQ (summaryRow (text.out, label), "-inf dBFS") << text.out;
            }
            else
            {
                // A whole-number figure such as 0 may parse as an int, so either type is accepted.
                ASSERT_TRUE (value.isDouble() || value.isInt()) << json.out;
                EXPECT_EQ ((double) value, summaryValue (text.out, label)) << text.out;
            }
        }
        // Checked outside the loop, since only the sample peak can be compared with the file's own
        // largest sample.
        if (samplePeakDb (samples) > -HUGE_VAL)
        {
            EXPECT_NEAR ((double) parsed["samplePeakDbfs"], samplePeakDb (samples), 0.0051);
        }
    }
}

TEST_F (CliTest, MeasureFailuresSayWhyOnOneLine)
{
    ASSERT_TRUE (dir.getChildFile ("text.wav").replaceWithText ("not audio at all\n"));
    ASSERT_TRUE (dir.getChildFile ("dir.wav").createDirectory());

    struct Case
    {
        const char* name;
        const char* file;
        const char* fragment;
    };
    const Case cases[] = {
        { "missing file", "{dir}/none.wav", "cannot read '{dir}/none.wav': no such file" },
        { "a folder", "{dir}/dir.wav", "cannot read '{dir}/dir.wav': is a directory" },
        { "not audio", "{dir}/text.wav", "cannot read '{dir}/text.wav': not a readable WAV, AIFF or FLAC file" },
    };
    for (const auto& c : cases)
    {
        // Each failure runs without and then with --json; in both, the error stays a single plain
        // line on stderr with exit code 1, and stdout stays empty.
        for (const bool json : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (json ? ", --json" : ""));
            const auto r = measure (juce::File (expand (c.file, dir)), json);
            EXPECT_EQ (r.exitCode, 1);
            EXPECT_TRUE (r.out.isEmpty()) << r.out;
            expectOneErrorLine (r, expand (c.fragment, dir));
        }
    }
}

TEST_F (CliTest, ProcessSummaryGivesTheLoudnessOfInputAndOutput)
{
    struct Case
    {
        const char* name;
        juce::StringArray settings;
        /** Bounds of input loudness minus output loudness (LU). */
        double minDropLu, maxDropLu;
    };
    // The drop is input minus output loudness. The dry case must stay within 0.05 LU, heavy
    // compression must lose between 3 and 40 LU, and +6 dB of output gain must read 6 LU louder, a
    // drop of -6 within 0.05.
    const Case cases[] = {
        { "dry: mix 0, no output gain, no makeup", { "mix=0", "output=0", "autoMakeup=Off" }, -0.05, 0.05 },
        { "heavy compression without makeup", { "threshold=-50", "ratio=10", "autoMakeup=Off" }, 3.0, 40.0 },
        { "output gain +6 dB on a dry signal", { "mix=0", "output=6", "autoMakeup=Off" }, -6.05, -5.95 },
    };

    const auto in = dir.getChildFile ("in.wav");
    const auto out = dir.getChildFile ("out.wav");
    auto signal = noise (2, 2 * 48000 + 77, 0.5f, 81);
    // Channel 1 at half level, so the channels differ.
    signal.applyGain (1, 0, signal.getNumSamples(), 0.5f);
    writeAudio (in, signal, 48000.0);
    // Measured once before the loop; the input does not change, so every case compares against
    // this.
    const auto measuredIn = measure (in);
    ASSERT_EQ (measuredIn.exitCode, 0) << measuredIn.err;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray args { "{in}", "{out}", "--float" };
        for (const auto& setting : c.settings)
        {
            args.add ("--set");
            args.add (setting);
        }
        const auto r = process (args);
        ASSERT_EQ (r.exitCode, 0) << r.err;

        // The same figures as measuring the files: IN as read, OUT as written (float, unclipped).
        const auto measuredOut = measure (out);
        ASSERT_EQ (measuredOut.exitCode, 0) << measuredOut.err;
        // The process summary rows must equal, character for character, what measure prints for
        // the same files.
        EXPECT_EQ (summaryRow (r.out, "input loudness"), summaryRow (measuredIn.out, "loudness")) << r.out;
        EXPECT_EQ (summaryRow (r.out, "output loudness"), summaryRow (measuredOut.out, "loudness")) << r.out;
        EXPECT_EQ (summaryRow (r.out, "input true peak"), summaryRow (measuredIn.out, "true peak")) << r.out;
        EXPECT_EQ (summaryRow (r.out, "output true peak"), summaryRow (measuredOut.out, "true peak")) << r.out;

        const double inLkfs = summaryValue (r.out, "input loudness");
        const double outLkfs = summaryValue (r.out, "output loudness");
        EXPECT_TRUE (summaryRow (r.out, "output loudness").endsWith (" LKFS")) << r.out;
        EXPECT_GT (inLkfs, -20.0) << r.out; // noise at half scale: about -9 LKFS
        EXPECT_LT (inLkfs, 0.0) << r.out;
        EXPECT_GE (inLkfs - outLkfs, c.minDropLu) << r.out;
        EXPECT_LE (inLkfs - outLkfs, c.maxDropLu) << r.out;
    }

    // A file too short for a loudness still processes; both rows say so.
    writeAudio (in, noise (2, 9600, 0.5f, 82), 48000.0);
    // 9600 samples at 48 kHz is 0.2 s, under the 0.4 s a loudness needs; processing must still
    // exit 0, and the true peak row must still give a figure in dBFS.
    const auto r = process ({ "{in}", "{out}" });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_EQ (summaryRow (r.out, "input loudness"), "unmeasurable (shorter than 0.4 s)") << r.out;
    EXPECT_EQ (summaryRow (r.out, "output loudness"), "unmeasurable (shorter than 0.4 s)") << r.out;
    EXPECT_TRUE (summaryRow (r.out, "output true peak").endsWith (" dBFS")) << r.out;
}
