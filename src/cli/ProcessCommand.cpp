/*
 * Implements "vx9 process". The command line is parsed and checked, the output type is chosen from
 * OUT's extension, the starting state and --set assignments are loaded, and IN is opened and
 * checked. The processor is then prepared as a host would, optional Learn and TARGET moves run,
 * the assignments are applied, and render feeds IN through processBlock into an OutputFile while
 * RenderStats meters both sides. commitOutputs puts OUT and the saved state in place only after
 * both are complete, and printSummary reports the run. The order in runProcessCommand matters:
 * state before Learn, --set after it, and a reset before the render.
 */
#include "cli/ProcessCommand.h"

#include "cli/CommandLine.h"
#include "cli/HostSetup.h"
#include "cli/InputFile.h"
#include "cli/InterruptGuard.h"
#include "cli/LearnOptions.h"
#include "cli/LearnReport.h"
#include "cli/LearnSession.h"
#include "cli/LevelMeter.h"
#include "cli/OptionParser.h"
#include "cli/OutputFile.h"
#include "cli/ParameterValues.h"
#include "cli/ProgressDisplay.h"
#include "cli/StartingState.h"
#include "cli/StateFile.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace vx9::cli
{
juce::String processHelp()
{
    return "Usage: vx9 process IN OUT [--state FILE] [--learn [--source NAME] [--detail NAME]\n"
           "                         [--character AUTO|OPTO|FET|VCA]] [--target DB]\n"
           "                         [--set ID=VALUE]... [--save-state FILE]\n"
           "                         [--block N] [--raw] [--float | --bits 16|24] [--quiet]\n"
           "\n"
           "Runs the sound file IN (WAV, AIFF or FLAC at 8 to 768 kHz; mono or stereo;\n"
           "a file cut short is processed as far as its data goes) through the VX-9\n"
           "processor block by block, as a host would, and writes OUT with the same sample\n"
           "rate, channel count and length. The type of OUT follows its extension: .wav,\n"
           ".aif/.aiff or .flac. OUT is written under a temporary name beside it and renamed\n"
           "at the end, so a failed run leaves an existing OUT as it was. IN is never written,\n"
           "and OUT must be a new name or a regular file (never a device, FIFO or socket).\n"
           "\n"
           "Options:\n"
           "  --state FILE     load a saved plug-in state before processing: the exact bytes\n"
           "                   a host stores for VX-9 (parameters, learned data, baselines,\n"
           "                   target), as 'vx9 state show' reads them, or a VST3 preset\n"
           "                   (.vstpreset) or an LV2 state (Ardour's state.ttl) holding\n"
           "                   them. --set values apply on top of it. A file that is not a\n"
           "                   VX-9 state is an error.\n"
           "  --save-state FILE\n"
           "                   write the plug-in state after processing, in the same form (a\n"
           "                   VST3 preset when FILE ends in .vstpreset), so a host or a later\n"
           "                   --state can load it. Written under a temporary name and\n"
           "                   renamed; never IN, OUT or the --state file.\n"
           "  --learn          run Learn on IN first, exactly as 'vx9 learn' does (the same\n"
           "                   progress on stderr, the same report of what was measured and\n"
           "                   decided on stdout), then process IN from its start with the\n"
           "                   learned settings, the processor reset and the drive EQ table\n"
           "                   in place\n"
           "  --source NAME, --detail NAME, --character AUTO|OPTO|FET|VCA\n"
           "                   what Learn decides with (see 'vx9 learn --help'); only with\n"
           "                   --learn, which takes them from these options, not from --set\n"
           "  --target DB      move TARGET, the gain reduction aimed for (1 to 20 dB), as the\n"
           "                   plug-in's TARGET marker does: threshold, ratio and knee follow\n"
           "                   on the learned material. Needs --learn, or a --state that holds\n"
           "                   a Learn. The deepest target the material reaches is the limit;\n"
           "                   the report gives the target applied\n"
           "  --set ID=VALUE   set a parameter before processing. VALUE is a number in the\n"
           "                   parameter's own units (threshold=-24, ratio=4, mix=50) or a text\n"
           "                   the parameter shows (knee=SOFT, character=FET, source=Drum,\n"
           "                   autoMakeup=On; bools also take true/false, yes/no, 1/0).\n"
           "                   Repeatable; for the same ID the last one wins. Source is applied\n"
           "                   first, so Detail (nuance) names refer to the chosen source.\n"
           "                   'vx9 params' lists the ids, ranges and choices.\n"
           "  --block N        block size in samples, 1 to 65536 (default 512)\n"
           "  --raw            leave the processor's latency in: OUT starts with the latency's\n"
           "                   worth of output that a host would discard (default: OUT is\n"
           "                   aligned with IN)\n"
           "  --float          write 32-bit float samples (WAV only)\n"
           "  --bits 16|24     write integer samples of this size (default 24), rounded to\n"
           "                   the nearest step and clipped at full scale, without dither\n"
           "  --quiet          no progress display (shown on stderr for files over 5 s, and\n"
           "                   while Learn runs)\n"
           "  -h, --help       show this help\n"
           "\n"
           "Order: the --state file is loaded; with --learn, Source, Detail and Character\n"
           "are chosen and Learn runs on IN; --target moves TARGET; the --set values come\n"
           "last, on top of all that, like a hand on the controls after Learn; then IN is\n"
           "processed and --save-state written.\n"
           "\n"
           "The summary on stdout gives the duration, the input and output sample peaks, the\n"
           "largest and mean gain reduction over the blocks, the integrated loudness (LKFS)\n"
           "and true peak of IN and of OUT, and the latency. OUT's figures are taken before\n"
           "the rounding and clipping to integer samples; 'vx9 measure OUT' reads the file.\n"
           "\n"
           "Exit status: 0 done; 1 a file could not be read or written, or Learn could not\n"
           "complete; 2 bad command line, parameter, name or value; 130 interrupted.\n";
}

namespace
{
constexpr int kDefaultBlock = 512;
// The upper bound accepted by --block.
constexpr int kLargestBlock = 65536;
/** Files longer than this (seconds) show progress. */
constexpr double kProgressMinSeconds = 5.0;

// Filled once by parseOptions and read by every later step. bits applies only when floatOutput is
// false. bitsGiven tells an explicit --bits from the default, so that --float with --bits can be
// refused.
struct ProcessOptions
{
    juce::String inPath, outPath;
    juce::String statePath, saveStatePath;
    juce::StringArray settings;
    int blockSize = kDefaultBlock;
    bool raw = false;
    bool quiet = false;
    bool floatOutput = false;
    int bits = 24;
    bool bitsGiven = false;
    bool learn = false;
    LearnChoices choices;
    std::optional<float> targetDb;
};

// Accepts only a whole number within [min, max]: for --block, "512" gives 512, while "2.5", "0"
// and "70000" are each reported as a usage error naming the option and range.
int parseWholeOption (const juce::String& option, const juce::String& text, int min, int max)
{
    double value = 0.0;
    if (! parseNumber (text, value) || value != std::floor (value) || value < min || value > max)
        usageError ("process", "bad value '" + text + "' for " + option + ": expected a whole number from "
                                   + juce::String (min) + " to " + juce::String (max));
    return (int) value;
}

ProcessOptions parseOptions (const juce::StringArray& args)
{
    ProcessOptions options;
    OptionParser parser ("process");
    // --set texts are only collected here, in the order given; loadStartingState interprets them,
    // so the last one for an ID wins there.
    parser.value ("--set", [&] (const juce::String& text) { options.settings.add (text); })
        .value (
            "--block",
            [&] (const juce::String& text) {
        options.blockSize = parseWholeOption ("--block", text, 1, kLargestBlock);
            })
        .value (
            "--bits",
            [&] (const juce::String& text) {
        // The text is compared trimmed, so " 16" is accepted before getIntValue reads it.
        if (text.trim() != "16" && text.trim() != "24")
            usageError ("process", "bad value '" + text + "' for --bits: expected 16 or 24");
        options.bits = text.getIntValue();
        options.bitsGiven = true;
            })
        .value (
            "--target", [&] (const juce::String& text) { options.targetDb = parseTargetOption (text, "process"); },
            OptionParser::Repeat::refused)
        .fileName ("--state", options.statePath)
        .fileName ("--save-state", options.saveStatePath)
        .flag ("--raw", options.raw)
        .flag ("--float", options.floatOutput)
        .flag ("--quiet", options.quiet)
        .flag ("--learn", options.learn)
        .reader ([&] (ArgumentCursor& cursor) { return takeLearnChoice (cursor, options.choices); });
    // Option values are handled by the callbacks above during parse; what is returned is the
    // positional arguments.
    const auto positionals = parser.parse (args);

    // IN and OUT are both required; a missing one is named before any extra positional is
    // reported.
    if (positionals.size() < 2)
        usageError ("process", positionals.isEmpty() ? "missing input and output files" : "missing output file");
    parser.rejectExtraPositionals (positionals, 2);
    if (options.floatOutput && options.bitsGiven)
        usageError ("process", "--float and --bits exclude each other");
    // The Learn choices only steer Learn, so without --learn they are refused rather than silently
    // ignored.
    if (options.choices.any() && ! options.learn)
        usageError ("process", "--source, --detail and --character choose what Learn decides with: they need "
                               "--learn (without it, use --set source=NAME)");

    options.inPath = positionals[0];
    options.outPath = positionals[1];
    return options;
}

//==============================================================================
OutputType chooseOutputType (const ProcessOptions& options)
{
    // The extension is lowercased, so "OUT.WAV" and "out.Flac" choose their formats too.
    const auto extension = resolvePath (options.outPath).getFileExtension().toLowerCase();
    OutputType type;
    if (extension == ".wav" || extension == ".wave")
    {
        type.format = std::make_unique<juce::WavAudioFormat>();
        type.name = "WAV";
    }
    else if (extension == ".aif" || extension == ".aiff")
    {
        type.format = std::make_unique<juce::AiffAudioFormat>();
        type.name = "AIFF";
    }
    else if (extension == ".flac")
    {
        type.format = std::make_unique<juce::FlacAudioFormat>();
        type.name = "FLAC";
    }
    else
    {
        valueError ("cannot write " + quoted (options.outPath)
                    + ": unknown file type (use a .wav, .aif, .aiff or .flac name)");
    }

    type.isFloat = options.floatOutput;
    // Float output is always 32-bit; otherwise bits is 16 or 24, as parseOptions allows.
    type.bits = options.floatOutput ? 32 : options.bits;
    // Of the three formats chosen here, only WAV is accepted for float samples.
    if (type.isFloat && type.name != "WAV")
        valueError ("cannot write " + quoted (options.outPath) + ": " + type.name
                    + " output cannot hold 32-bit float samples (use a .wav name, or --bits 16|24)");
    return type;
}

//==============================================================================
/** What the summary reports, gathered block by block: the meters take the section of the
    input read from IN and the section of the output that goes into OUT. */
struct RenderStats
{
    // Both meters get the file's channel count and rate, so input and output figures are measured
    // alike.
    RenderStats (int channels, double sampleRate) : input (channels, sampleRate), output (channels, sampleRate) {}

    void addInput (const juce::AudioBuffer<float>& buffer, int start, int n) { add (input, buffer, start, n); }
    void addOutput (const juce::AudioBuffer<float>& buffer, int start, int n) { add (output, buffer, start, n); }

    // Called once per processed block: the maximum starts at 0, so a run that never reduces gain
    // reports 0, and printSummary divides the sum by blocks for the mean.
    void addGainReduction (float blockDb)
    {
        maxGainReductionDb = std::max (maxGainReductionDb, blockDb);
        sumGainReductionDb += blockDb;
        ++blocks;
    }

    LevelMeter input, output;
    float maxGainReductionDb = 0.0f;
    double sumGainReductionDb = 0.0;
    juce::int64 blocks = 0;

private:
    // At most two channels are passed, the second pointer staying null for mono. Each pointer
    // starts at start, so the meter sees n frames from that offset.
    static void add (LevelMeter& meter, const juce::AudioBuffer<float>& buffer, int start, int n)
    {
        const float* channels[2] = {};
        for (int ch = 0; ch < std::min (2, buffer.getNumChannels()); ++ch)
            channels[ch] = buffer.getReadPointer (ch, start);
        meter.add (channels, n);
    }
};

void printSummary (const ProcessOptions& options, const OutputType& type, double sampleRate, int channels,
                   juce::int64 length, int latency, const RenderStats& stats, juce::int64 clipped)
{
    const auto row = [] (const char* label, const juce::String& value) {
        printOut ("  " + juce::String (label).paddedRight (' ', 18) + value);
    };
    // The mean is guarded against zero blocks, which happens only when there is nothing to feed
    // (an empty IN with no latency to skip).
    const double meanGr = stats.blocks > 0 ? stats.sumGainReductionDb / (double) stats.blocks : 0.0;

    printOut ("vx9: " + quoted (options.inPath) + " -> " + quoted (options.outPath));
    // Duration is length / sampleRate: 441000 samples at 44100 Hz print as "10.000 s".
    row ("duration", juce::String ((double) length / sampleRate, 3) + " s (" + juce::String (length) + " samples at "
                         + formatNumber (sampleRate) + " Hz, " + channelName (channels) + ")");
    row ("output file", type.name + ", " + juce::String (type.bits) + "-bit" + (type.isFloat ? " float" : ""));
    row ("input peak", formatPeakDbfs (stats.input.samplePeak()));
    row ("output peak", formatPeakDbfs (stats.output.samplePeak()));
    if (clipped > 0)
        row ("clipped", juce::String (clipped) + " samples above full scale");
    row ("gain reduction", "max " + juce::String (stats.maxGainReductionDb, 2) + " dB, mean " + juce::String (meanGr, 2)
                               + " dB (over " + juce::String (stats.blocks)
                               + (stats.blocks == 1 ? " block of " : " blocks of ") + juce::String (options.blockSize)
                               + ")");
    row ("input loudness", formatLoudness (stats.input));
    row ("output loudness", formatLoudness (stats.output));
    row ("input true peak", formatPeakDbfs (stats.input.truePeak()));
    row ("output true peak", formatPeakDbfs (stats.output.truePeak()));
    // Milliseconds are 1000 * latency / sampleRate: 64 samples at 48000 Hz give 1.33 ms.
    row ("latency", juce::String (latency) + " samples (" + juce::String (1000.0 * latency / sampleRate, 2) + " ms), "
                        + (options.raw ? "left in (--raw)" : "compensated"));
    if (options.statePath.isNotEmpty())
        row ("state loaded", quoted (options.statePath));
    if (options.saveStatePath.isNotEmpty())
        row ("state saved", quoted (options.saveStatePath));
    std::fflush (stdout);
}

//==============================================================================
/** The files of a run, opened and checked before any work is done. */
struct ProcessFiles
{
    // Filled by openFiles; reader stays open for Learn and the render, which both read from it.
    juce::File inFile, outFile;
    std::unique_ptr<juce::AudioFormatReader> reader;
    /** Where OUT and the --save-state file really go (checkOutputTarget). */
    juce::File target, stateTarget;
    int channels = 0;
};

/** Opens IN and checks OUT and the --save-state file: neither may be an input, and each must be
    a place a file can be written. */
ProcessFiles openFiles (juce::AudioFormatManager& formats, const ProcessOptions& options)
{
    // IN is opened first, so an unreadable input fails before any output check.
    ProcessFiles files;
    files.inFile = resolvePath (options.inPath);
    files.outFile = resolvePath (options.outPath);
    files.reader = openInput (formats, files.inFile, options.inPath);
    if (isSameFile (files.inFile, files.outFile))
        runError ("cannot write " + quoted (options.outPath) + ": it is the input file");
    if (options.statePath.isNotEmpty() && isSameFile (resolvePath (options.statePath), files.outFile))
        runError ("cannot write " + quoted (options.outPath) + ": it is the --state file");

    // The state goes to its own file: never over an input or the sound output.
    if (options.saveStatePath.isNotEmpty())
        files.stateTarget = checkSaveStateTarget (options.saveStatePath, options.statePath, files.inFile,
                                                  files.outFile);

    // Only mono and stereo pass, which matches the two channel pointers RenderStats hands its
    // meters.
    files.channels = (int) files.reader->numChannels;
    if (files.channels != 1 && files.channels != 2)
        runError ("cannot process " + quoted (options.inPath) + ": unsupported channel count "
                  + juce::String (files.channels) + " (mono or stereo only)");

    files.target = checkOutputTarget (files.outFile, options.outPath);
    return files;
}

/** The host's side of the contract: layout, rate and block size, then prepare. Learn plays in
    blocks of its own size, which the largest block covers. */
void prepareProcessor (VX9AudioProcessor& processor, const ProcessOptions& options, const ProcessFiles& files)
{
    const int blockSize = options.blockSize;
    // The processor is flagged realtime while Learn runs and non-realtime otherwise;
    // runProcessCommand sets it to non-realtime again before the render in either case.
    processor.setNonRealtime (! options.learn);
    // With --learn, the prepared size is the larger of --block and Learn's block, so both fit. For
    // example, --block 64 is prepared at LearnSession::kBlockSize if that is larger.
    prepareLikeHost (processor, files.channels, files.reader->sampleRate,
                     options.learn ? std::max (blockSize, LearnSession::kBlockSize) : blockSize,
                     "cannot process " + quoted (options.inPath));
}

/** Learn on IN (--learn), then TARGET (--target), with the report of both on stdout. */
void learnAndMoveTarget (VX9AudioProcessor& processor, const ProcessOptions& options, const ProcessFiles& files)
{
    auto& reader = *files.reader;
    std::optional<LearnOutcome> learnRun;
    if (options.learn)
    {
        // Learn reads IN through the same reader and shows its progress unless --quiet.
        LearnSession session (processor, reader, options.inPath, ! options.quiet);
        learnRun = session.run();
    }
    std::optional<TargetMove> move;
    if (options.targetDb.has_value())
        move = moveTarget (processor, *options.targetDb, options.statePath);
    // With neither Learn nor a TARGET move there is nothing to report, and stdout keeps only the
    // summary.
    if (! options.learn && ! move.has_value())
        return;

    // The report is read from the processor after Learn and the TARGET move, so it shows the
    // settings they left; the input facts are filled only when Learn actually heard IN.
    auto report = readLearnReport (processor);
    report.run = learnRun;
    if (options.learn)
    {
        report.inputPath = options.inPath;
        report.sampleRate = reader.sampleRate;
        report.channels = files.channels;
        report.length = reader.lengthInSamples;
    }
    report.statePath = options.statePath;
    if (move.has_value())
        report.targetRequestedDb = move->requestedDb;
    std::fputs (learnReportText (report).toRawUTF8(), stdout);
    std::fflush (stdout);
}

/** Plays IN through the prepared processor block by block into OUT, with the progress
    display, gathering the summary's figures. Aligned output (without --raw) feeds the latency's
    worth of zeros after the file and drops as many samples from the front. */
void render (VX9AudioProcessor& processor, const ProcessOptions& options, const ProcessFiles& files, int latency,
             OutputFile& output, RenderStats& stats)
{
    auto& reader = *files.reader;
    const int channels = files.channels;
    const int blockSize = options.blockSize;
    const juce::int64 length = reader.lengthInSamples;
    // Without --raw the stream is lengthened by the latency and its first latency samples are
    // dropped. With length 1000, latency 64 and block 512, blocks of 512, 512 and 40 are fed, and
    // OUT takes [64, 1064): 448 + 512 + 40 = 1000 samples.
    const juce::int64 skip = options.raw ? 0 : latency;
    const juce::int64 toFeed = length + skip;

    ProgressDisplay progress (options.inPath,
                              ! options.quiet && (double) length > kProgressMinSeconds * reader.sampleRate);

    // Allocated once at the largest size. Each view wraps the first n samples of these channels,
    // so the last, shorter block reuses the same memory.
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 fed = 0; fed < toFeed;)
    {
        InterruptGuard::check();

        // n is the whole block except at the end of the stream, where it is what remains to feed.
        const int n = (int) std::min<juce::int64> (blockSize, toFeed - fed);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), channels, 0, n);
        // fromFile is what IN still has for this block, clamped to [0, n]. Once fed passes length
        // it is 0 and the block is all zeros, which flushes the latency.
        const int fromFile = (int) juce::jlimit<juce::int64> (0, n, length - fed);
        if (fromFile > 0 && ! reader.read (view.getArrayOfWritePointers(), channels, fed, fromFile))
            runError ("cannot read " + quoted (options.inPath) + ": read failed at sample " + juce::String (fed));
        // The part past IN's end is zeroed, so processBlock never sees a previous block's samples
        // there.
        if (fromFile < n)
            view.clear (fromFile, n - fromFile);
        // The input meter sees only samples read from IN, never the padding zeros.
        if (fromFile > 0)
            stats.addInput (view, 0, fromFile);

        processor.processBlock (view, midi);
        // The peaks are taken once per block, so each block adds exactly one gain-reduction
        // figure.
        stats.addGainReduction (processor.meters().takePeaks().gainReductionDb);

        // This block covers [fed, fed + n) of the processed stream; OUT takes [skip, skip + length).
        const juce::int64 first = std::max (fed, skip);
        const juce::int64 last = std::min (fed + n, skip + length);
        if (last > first)
        {
            // The offsets here are relative to the view: in the example, the first block starts at
            // offset 64 and writes 448 samples.
            stats.addOutput (view, (int) (first - fed), (int) (last - first));
            output.write (view, (int) (first - fed), (int) (last - first));
        }

        fed += n;
        progress.update (fed, toFeed);
    }
}

/** Puts OUT and the --save-state file in place: both are complete under their temporary names
    before either is renamed. */
void commitOutputs (VX9AudioProcessor& processor, const ProcessOptions& options, const ProcessFiles& files,
                    juce::AudioFormatManager& formats, OutputFile& output)
{
    // The state is read after the render, so it holds whatever Learn, TARGET and --set left in the
    // processor.
    std::unique_ptr<PendingFile> stateOutput;
    if (options.saveStatePath.isNotEmpty())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        stateOutput = std::make_unique<PendingFile> (files.stateTarget, options.saveStatePath,
                                                     stateFileBytes (files.stateTarget, state));
    }
    // OUT is committed before the state file; the state's bytes were already complete in the
    // PendingFile.
    output.commit (formats);
    if (stateOutput != nullptr)
        stateOutput->commit();
}
} // namespace

//==============================================================================
int runProcessCommand (const juce::StringArray& args)
{
    const auto options = parseOptions (args);
    auto outputType = chooseOutputType (options);

    VX9AudioProcessor processor;
    // The Learn choices are passed only with --learn. The returned assignments are applied after
    // Learn, so --set overrides what Learn decided.
    const auto assignments = loadStartingState (
        processor, { options.statePath, options.settings, options.learn ? &options.choices : nullptr }, "process");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Files are opened only after the options and the state are known good, so a bad state or
    // --set fails before IN is touched.
    const auto files = openFiles (formats, options);
    prepareProcessor (processor, options, files);

    // Covers Learn, the render and the rename: a signal that arrives after the last block lets
    // the run finish.
    InterruptGuard interrupts;

    // Learn on IN, then TARGET, then the hand settings.
    learnAndMoveTarget (processor, options, files);
    // The --set values come after Learn and TARGET, matching the order given in the help text.
    applySettings (processor, assignments);

    // A fresh start for the render: a host stops, rewinds and plays again.
    processor.setNonRealtime (true);
    processor.reset();

    // Read after Learn and the settings, so it is the latency of the settings that the render
    // uses.
    const int latency = processor.getLatencySamples();
    const double sampleRate = files.reader->sampleRate;
    // The output type is moved into the OutputFile; the summary reads it back through getType.
    OutputFile output (files.target, options.outPath, std::move (outputType), sampleRate, files.channels,
                       options.blockSize);
    RenderStats stats (files.channels, sampleRate);
    render (processor, options, files, latency, output, stats);
    // Resources are released before the outputs are committed, once no more blocks will be
    // processed.
    processor.releaseResources();

    commitOutputs (processor, options, files, formats, output);
    // The clipped count is reported only when integer output clipped samples above full scale.
    printSummary (options, output.getType(), sampleRate, files.channels, files.reader->lengthInSamples, latency, stats,
                  output.getClippedSamples());
    return kExitOk;
}
} // namespace vx9::cli
