/*
 * Runs the learn subcommand from start to end. Options are parsed first. Then the processor gets
 * its starting state and choices, the input is opened at its true length, and the save-state
 * target is checked, all before any audio runs. The processor is prepared like a host at
 * LearnSession's block size and the session plays the file. The report is then put together from
 * the processor plus the facts of the file and the run. A requested state file is committed only
 * after a last interrupt check, and the report goes to stdout as text or JSON.
 */
#include "cli/LearnCommand.h"

#include "cli/CommandLine.h"
#include "cli/HostSetup.h"
#include "cli/InputFile.h"
#include "cli/InterruptGuard.h"
#include "cli/LearnOptions.h"
#include "cli/LearnReport.h"
#include "cli/LearnSession.h"
#include "cli/OptionParser.h"
#include "cli/StartingState.h"
#include "cli/StateFile.h"
#include "plugin/PluginProcessor.h"

namespace vx9::cli
{
juce::String learnHelp()
{
    // The figures in this text (512-sample blocks, 8 s above -60 dBFS, the exit codes) are plain
    // text; nothing here links them to the values the code uses.
    return "Usage: vx9 learn IN [--source NAME] [--detail NAME]\n"
           "                    [--character AUTO|OPTO|FET|VCA] [--state FILE]\n"
           "                    [--save-state FILE] [--json] [--quiet]\n"
           "\n"
           "Runs Learn on the sound file IN (WAV, AIFF or FLAC at 8 to 768 kHz; mono or\n"
           "stereo) the way the plug-in does it in a host: LEARN is pressed, the file plays\n"
           "through the processor in blocks of 512 samples at its own rate (faster than\n"
           "real time, without losing any of the audio Learn listens to) until Learn has\n"
           "counted 8 s of audio above -60 dBFS, and Learn decides the settings. A file\n"
           "with less than that plays again from its start, and the tool says so. Then the\n"
           "tool waits while the plug-in measures how loud each drive model makes the\n"
           "material (the drive EQ table).\n"
           "\n"
           "Progress shows on stderr in the plug-in's own words (\"Listening... 6.5 s left\").\n"
           "A file that brings no audio above -60 dBFS in a whole pass is an error.\n"
           "\n"
           "Options:\n"
           "  --source NAME    the Source Learn starts from: Universal, Vocal, Drum,\n"
           "                   Percussion, Bass, Guitar, Piano, Keys, Synth, Strings, Brass,\n"
           "                   Woodwind or MIX (any case). Default: as the state has it, or\n"
           "                   Universal\n"
           "  --detail NAME    the source's Detail (Vocal: Lead or Backing; Drum: Kick,\n"
           "                   Snare, ...; an unknown name gets the list). Default:\n"
           "                   unchanged when the source is, else the source's first\n"
           "  --character AUTO|OPTO|FET|VCA\n"
           "                   the Character to decide for; AUTO lets Learn choose\n"
           "  --state FILE     load a saved plug-in state first (the exact bytes a host\n"
           "                   stores for VX-9, or a .vstpreset or LV2 state.ttl holding\n"
           "                   them); Learn then changes it as it would in a host\n"
           "  --save-state FILE\n"
           "                   write the plug-in state after Learn and its drive EQ table,\n"
           "                   as a host would store it ('vx9 state show', 'vx9 process\n"
           "                   --state' read it), or as a VST3 preset that VST3 hosts\n"
           "                   import when FILE ends in .vstpreset. Written under a\n"
           "                   temporary name and renamed; never IN or the --state file\n"
           "  --json           print one JSON object instead of the text: file, sampleRate,\n"
           "                   channels, durationSeconds, run (heardSeconds, looped),\n"
           "                   measurements (seconds, peak, rms, crest, p50, p75, p90,\n"
           "                   p95, rise, riseN, decay, decayN, onsetRate, onsetIvl, hf,\n"
           "                   sustain), decision (source, detail, character,\n"
           "                   characterSetting, chosenByAuto, autoCharacter, thresholdDb,\n"
           "                   ratio, attackMs, releaseMs, kneePercent, kneeDb, mixPercent,\n"
           "                   autoMakeup, autoRelease, drivePercent, driveType, driveOn),\n"
           "                   target (db, learnedDb, maxDb, requestedDb), driveEqTable,\n"
           "                   stateSaved\n"
           "  --quiet          no progress on stderr\n"
           "  -h, --help       show this help\n"
           "\n"
           "The report gives what Learn measured (counted seconds, peak, RMS, crest, the\n"
           "50th and 95th percentile levels, rise time, onset rate) and what it decided:\n"
           "character (and whether AUTO chose it), threshold, ratio, attack, release, knee,\n"
           "mix, drive amount and type, and TARGET, the gain reduction aimed for.\n"
           "'vx9 process IN OUT --learn' learns and renders in one go.\n"
           "\n"
           "Exit status: 0 done; 1 a file could not be read or written, or Learn could not\n"
           "complete; 2 bad command line or name; 130 interrupted.\n";
}

namespace
{
// Empty paths mean the option was not given; choices collects the raw Source, Detail and Character
// names unchecked.
struct LearnCommandOptions
{
    juce::String inPath, statePath, saveStatePath;
    LearnChoices choices;
    bool json = false;
    bool quiet = false;
};

LearnCommandOptions parseOptions (const juce::StringArray& args)
{
    LearnCommandOptions options;
    OptionParser parser ("learn");
    // The reader hook hands each option to takeLearnChoice, which claims --source, --detail and
    // --character and rejects a repeat or an empty name.
    parser.reader ([&] (ArgumentCursor& cursor) { return takeLearnChoice (cursor, options.choices); })
        .fileName ("--state", options.statePath)
        .fileName ("--save-state", options.saveStatePath)
        .flag ("--json", options.json)
        .flag ("--quiet", options.quiet);
    const auto positionals = parser.parse (args);
    // An empty list is a usage error here, before positionals[0] is read; after the next check the
    // input path is the only positional.
    if (positionals.isEmpty())
        usageError ("learn", "missing input file");
    parser.rejectExtraPositionals (positionals, 1);
    options.inPath = positionals[0];
    return options;
}
} // namespace

int runLearnCommand (const juce::StringArray& args)
{
    const auto options = parseOptions (args);

    VX9AudioProcessor processor;
    // The state and the choices are applied before the input is even opened, so a bad --state file
    // or name fails without touching the audio.
    loadStartingState (processor, { options.statePath, {}, &options.choices }, "learn");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // inFile is the resolved path, while options.inPath stays as typed for every message and the
    // report.
    const auto inFile = resolvePath (options.inPath);
    auto reader = openInput (formats, inFile, options.inPath);

    // The state goes to its own file: never over the input or the loaded state.
    juce::File stateTarget;
    // Checked before any audio runs, so a clash with IN or the --state file fails at once rather
    // than after a whole Learn.
    if (options.saveStatePath.isNotEmpty())
        stateTarget = checkSaveStateTarget (options.saveStatePath, options.statePath, inFile);

    const int channels = (int) reader->numChannels;
    const double sampleRate = reader->sampleRate;
    // The session's block size is passed as the largest block, so the processor is prepared for
    // exactly the blocks it will get.
    prepareLikeHost (processor, channels, sampleRate, LearnSession::kBlockSize,
                     "cannot learn on " + quoted (options.inPath));

    // The guard spans the session and the state write; an interrupt surfaces as a Failure thrown
    // from check, which unwinds past the pending file without committing it.
    InterruptGuard interrupts;
    LearnSession session (processor, *reader, options.inPath, ! options.quiet);
    const auto run = session.run();

    // readLearnReport reads only the processor; the input path, rate, channels, trimmed length and
    // run outcome are added here.
    auto report = readLearnReport (processor);
    report.run = run;
    report.inputPath = options.inPath;
    report.sampleRate = sampleRate;
    report.channels = channels;
    // This is the length openInput trimmed to the audio really present, not the header's claim.
    report.length = reader->lengthInSamples;

    if (options.saveStatePath.isNotEmpty())
    {
        juce::MemoryBlock state;
        // Taken after the run, so the state holds Learn's decisions and the drive EQ table the
        // session waited for.
        processor.getStateInformation (state);
        // stateFileBytes picks the form from the target's name (host bytes, or a VST3 preset for
        // .vstpreset); the bytes are staged under a temporary name.
        PendingFile file (stateTarget, options.saveStatePath, stateFileBytes (stateTarget, state));
        // The last interrupt check comes before commit, so an interrupted run never leaves a
        // renamed state file behind.
        InterruptGuard::check();
        file.commit();
        // Set only once commit has returned, so the report names the state as saved only when the
        // write went through.
        report.savedStatePath = options.saveStatePath;
    }

    if (options.json)
        printOut (learnReportJson (report));
    else
        std::fputs (learnReportText (report).toRawUTF8(), stdout);
    // Flushed here so the whole report is out before the caller receives the exit status.
    std::fflush (stdout);
    return kExitOk;
}
} // namespace vx9::cli
