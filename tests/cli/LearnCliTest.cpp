// The vx9 tool's Learn: "learn" and "process --learn / --target", run as a child process on
// files the tests synthesise. Learn's work does not depend on the rate, and a low one keeps the
// drive EQ measurement after each run short.

#include "cli/CliHarness.h"
#include "common/Signals.h"
#include "common/StateBlobs.h"
#include "learn/LevelTrace.h"
#include "plugin/ParameterIds.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "state/StateCodecs.h"
#include "state/StateKeys.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <optional>
#include <vector>

using namespace vx9test;

namespace
{
constexpr double kRate = 8000.0;

/** Bursts of a 500 Hz tone, perSecond of them evenly spaced: a linear rise over riseMs to
    peakDb, then an exponential fall (60 ms time constant) towards a floor 24 dB below the
    peak, so that every 50 ms window lies far above -60 dBFS. At 8 kHz the tone's crests fall on
    samples, so the sample peak is the burst's peak. The second channel, if any, is 3 dB lower. */
juce::AudioBuffer<float> bursts (int channels, double seconds, double perSecond, double peakDb, double riseMs)
{
    const int n = (int) std::lround (seconds * kRate);
    const double peak = std::pow (10.0, peakDb / 20.0);
    const double floor = peak * std::pow (10.0, -24.0 / 20.0);
    const double period = kRate / perSecond;
    const double rise = riseMs * 0.001 * kRate;
    juce::AudioBuffer<float> b (channels, n);
    for (int i = 0; i < n; ++i)
    {
        const double t = std::fmod ((double) i, period);
        const double envelope = t < rise ? floor + (peak - floor) * t / rise
                                         : floor + (peak - floor) * std::exp (-(t - rise) / (0.06 * kRate));
        const double x = envelope * std::sin (2.0 * juce::MathConstants<double>::pi * 500.0 * i / kRate);
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, (float) (ch == 0 ? x : x * std::pow (10.0, -3.0 / 20.0)));
    }
    return b;
}

/** A 500 Hz tone at peakDb whose level swings with a 3 Hz tremolo of 90 % depth. */
juce::AudioBuffer<float> tremoloTone (int channels, double seconds, double peakDb)
{
    const int n = (int) std::lround (seconds * kRate);
    const double peak = std::pow (10.0, peakDb / 20.0);
    juce::AudioBuffer<float> b (channels, n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / kRate;
        const double gain = 1.0 - 0.9 * (0.5 + 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * 3.0 * t));
        const double x = peak * gain * std::sin (2.0 * juce::MathConstants<double>::pi * 500.0 * t);
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, (float) x);
    }
    return b;
}

double peakDbOf (const juce::AudioBuffer<float>& b, int ch)
{
    return linearToDb (b.getMagnitude (ch, 0, b.getNumSamples()));
}

/** The text after a label on a row of a text report ("TARGET" -> "6.0 dB of ..."). */
juce::String reportRow (const juce::String& report, const juce::String& label)
{
    for (const auto& line : juce::StringArray::fromLines (report))
        if (line.trim().startsWith (label + " "))
            return line.trim().substring (label.length()).trim();
    return {};
}

/** The largest block gain reduction of a process summary, dB; NaN when the row is missing. */
double maxGainReduction (const juce::String& summary)
{
    const auto row = reportRow (summary, "gain reduction");
    if (! row.startsWith ("max "))
        return std::nan ("");
    return row.fromFirstOccurrenceOf ("max ", false, false).getDoubleValue();
}

/** The integrated loudness (LUFS) of a file by ffmpeg's ebur128 meter; nothing if ffmpeg did
    not finish or printed no summary. */
std::optional<double> ffmpegLoudness (const juce::File& file)
{
    const auto out = runForOutput ({ "ffmpeg", "-nostdin", "-nostats", "-hide_banner", "-i", file.getFullPathName(),
                                     "-af", "ebur128", "-f", "null", "-" });
    if (! out.has_value() || ! out->contains ("Summary:"))
        return std::nullopt;
    const auto integrated =
        out->fromLastOccurrenceOf ("Summary:", false, false).fromFirstOccurrenceOf ("I:", false, false);
    if (! integrated.upToFirstOccurrenceOf ("\n", false, false).contains ("LUFS"))
        return std::nullopt;
    return integrated.trim().getDoubleValue();
}

/** A folder of its own per test, with the vx9 binary run against it. */
class LearnCliTest : public CliHarness
{
protected:
    LearnCliTest() : CliHarness ("vx9-learn-cli-test") {}

    juce::File file (const char* name) const { return dir.getChildFile (name); }
};
} // namespace

//==============================================================================
TEST_F (LearnCliTest, HelpAndMistakesGiveOneLine)
{
    writeAudio (file ("in.wav"), tremoloTone (2, 1.0, -8.0), kRate);
    writeAudio (file ("silent.wav"), silence (1, 8000), kRate);
    writeAudio (file ("empty.wav"), silence (2, 0), kRate);
    writeAudio (file ("three.wav"), tremoloTone (3, 0.5, -8.0), kRate);
    ASSERT_TRUE (stateFixture ("fresh-v1.vc2").copyFileTo (file ("fresh.vc2")));

    struct Case
    {
        const char* name;
        juce::StringArray args;
        int exitCode;
        const char* fragment; // in stdout when exit 0, in the one stderr line otherwise
    };
    const Case cases[] = {
        { "learn --help", { "learn", "--help" }, 0, "Usage: vx9 learn IN [--source NAME] [--detail NAME]" },
        { "help learn", { "help", "learn" }, 0, "--save-state FILE" },
        { "tool help lists learn", { "--help" }, 0, "\n  learn     let Learn listen to a sound file" },
        { "process help names --learn", { "process", "--help" }, 0, "  --learn          run Learn on IN first" },
        { "process help names --target", { "process", "--help" }, 0, "  --target DB      move TARGET" },
        { "no input", { "learn" }, 2, "missing input file (see 'vx9 learn --help')" },
        { "two inputs", { "learn", "a.wav", "b.wav" }, 2, "unexpected argument 'b.wav'" },
        { "unknown option", { "learn", "{dir}/in.wav", "--target", "6" }, 2, "unknown option '--target'" },
        { "unknown source",
          { "learn", "{dir}/in.wav", "--source", "Vox" },
          2,
          "unknown source 'Vox': expected Universal, Vocal, Drum, Percussion, Bass, Guitar, Piano, Keys, Synth, "
          "Strings, Brass, Woodwind or MIX (see 'vx9 learn --help')" },
        { "detail of another source",
          { "learn", "{dir}/in.wav", "--source", "drum", "--detail", "Lead" },
          2,
          "unknown detail 'Lead' for source Drum: expected Kick, Snare, Hi-Hat, Toms, OH-Room, Full Kit or Loop" },
        { "detail of the default source",
          { "learn", "{dir}/in.wav", "--detail", "Kick" },
          2,
          "unknown detail 'Kick' for source Universal: expected Gentle, Natural or Strong" },
        { "unknown character",
          { "learn", "{dir}/in.wav", "--character", "TUBE" },
          2,
          "unknown character 'TUBE': expected AUTO, OPTO, FET or VCA" },
        { "source twice",
          { "learn", "{dir}/in.wav", "--source", "Bass", "--source", "Drum" },
          2,
          "--source given twice" },
        { "empty detail", { "learn", "{dir}/in.wav", "--detail=" }, 2, "option --detail needs a name" },
        { "missing input", { "learn", "{dir}/missing.wav" }, 1, "cannot read '{dir}/missing.wav': no such file" },
        { "state over the input",
          { "learn", "{dir}/in.wav", "--save-state", "{dir}/in.wav" },
          1,
          "cannot write '{dir}/in.wav': it is the input file" },
        { "three channels",
          { "learn", "{dir}/three.wav" },
          1,
          "cannot learn on '{dir}/three.wav': unsupported channel count 3 (mono or stereo only)" },
        { "empty file",
          { "learn", "{dir}/empty.wav", "--quiet" },
          1,
          "cannot read '{dir}/empty.wav': the file holds no audio" },
        { "silent file",
          { "learn", "{dir}/silent.wav", "--quiet" },
          1,
          "cannot learn on '{dir}/silent.wav': no audio above -60 dBFS in a whole pass of the file" },
        { "process: choice without --learn",
          { "process", "{dir}/in.wav", "{dir}/out.wav", "--source", "Drum" },
          2,
          "--source, --detail and --character choose what Learn decides with: they need --learn" },
        { "process: source by --set with --learn",
          { "process", "{dir}/in.wav", "{dir}/out.wav", "--learn", "--set", "source=Drum" },
          2,
          "with --learn, choose source with --source, which Learn decides with, not with --set" },
        { "process: bad source with --learn",
          { "process", "{dir}/in.wav", "{dir}/out.wav", "--learn", "--source", "Vox" },
          2,
          "unknown source 'Vox'" },
        { "process: bad --set value with --learn",
          { "process", "{dir}/in.wav", "{dir}/out.wav", "--learn", "--set", "ratio=fast" },
          2,
          "bad value 'fast' for 'ratio'" },
        { "process: target without learned data",
          { "process", "{dir}/in.wav", "{dir}/out.wav", "--target", "6" },
          2,
          "--target needs learned data: add --learn, or load a state that holds a Learn with --state" },
        { "process: target on a state without a Learn",
          { "process", "{dir}/in.wav", "{dir}/out.wav", "--state", "{dir}/fresh.vc2", "--target", "6" },
          2,
          "--target needs learned data: add --learn ('{dir}/fresh.vc2' holds no Learn)" },
        { "process: target out of range",
          { "process", "{dir}/in.wav", "{dir}/out.wav", "--target", "0.5" },
          2,
          "bad value '0.5' for --target: expected a gain reduction in dB from 1 to 20" },
        { "process: target twice",
          { "process", "{dir}/in.wav", "{dir}/out.wav", "--target", "6", "--target", "7" },
          2,
          "--target given twice" },
        { "process: silent file with --learn",
          { "process", "{dir}/silent.wav", "{dir}/out.wav", "--learn", "--quiet" },
          1,
          "cannot learn on '{dir}/silent.wav': no audio above -60 dBFS" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = run (c.args);
        EXPECT_EQ (r.exitCode, c.exitCode);
        const auto fragment = juce::String (c.fragment).replace ("{dir}", dir.getFullPathName());
        expectHelpOrError (r, c.exitCode, fragment);
        EXPECT_FALSE (file ("out.wav").exists());
    }
    // Only the inputs remain: no temporary files.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 5);
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 5);
}

TEST_F (LearnCliTest, LearnLoopsAShortFileAndReportsWhatItMeasuredAndDecided)
{
    // Two seconds of four bursts a second: the 8 s Learn counts take four passes.
    const auto input = file ("bursts.wav");
    writeAudio (input, bursts (2, 2.0, 4.0, -6.0, 5.0), kRate);
    const auto played = readAudio (input).samples;
    ASSERT_EQ (played.getNumSamples(), 16000);

    const auto r = run ({ "learn", input.getFullPathName(), "--source", "drum", "--detail", "KICK", "--json",
                          "--save-state", "{dir}/learned.vc2" });
    ASSERT_EQ (r.exitCode, 0) << r.err;

    // Progress in Learn's own words on stderr; the loop said once.
    EXPECT_TRUE (r.err.contains ("vx9: learning '" + input.getFullPathName() + "': Listening... ")) << r.err;
    EXPECT_TRUE (r.err.contains (" s left\n")) << r.err;
    EXPECT_EQ (r.err.indexOf ("that Learn needs: it plays in a loop"),
               r.err.lastIndexOf ("that Learn needs: it plays in a loop"));
    EXPECT_TRUE (
        r.err.contains ("holds less than the 8 s of audio above -60 dBFS that Learn needs: it plays in a loop"))
        << r.err;
    EXPECT_TRUE (r.err.contains ("measuring how loud each drive model makes the material (drive EQ table)")) << r.err;

    const auto json = juce::JSON::parse (r.out);
    ASSERT_TRUE (json.isObject()) << r.out;
    EXPECT_EQ ((double) json["sampleRate"], kRate);
    EXPECT_EQ ((int) json["channels"], 2);
    EXPECT_EQ ((double) json["durationSeconds"], 2.0);
    EXPECT_TRUE ((bool) json["run"]["looped"]);
    // Every 50 ms window counts, so Learn hears exactly what it counts: four whole passes.
    EXPECT_NEAR ((double) json["run"]["heardSeconds"], 8.0, 0.01);

    // What was measured, against the file itself.
    const auto m = json["measurements"];
    const double peakDb = peakDbOf (played, 0);
    const double rmsDb = vx9test::rmsDb (played, 0, 0, played.getNumSamples());
    EXPECT_NEAR ((double) m["seconds"], 8.0, 0.01);
    EXPECT_NEAR ((double) m["peak"], peakDb, 0.01);
    EXPECT_NEAR ((double) m["rms"], rmsDb, 0.01);
    EXPECT_NEAR ((double) m["crest"], peakDb - rmsDb, 0.02);
    EXPECT_LT ((double) m["p50"], (double) m["p95"]);
    EXPECT_LT ((double) m["p95"], peakDb);
    EXPECT_NEAR ((double) m["onsetRate"], 4.0, 0.01);
    // The 5 ms linear rise runs from 10 % to 90 % of the peak in 4 ms; the level detector
    // rides the tone's crests, 1 ms apart, which adds up to a crest either way.
    EXPECT_GE ((double) m["rise"], 3.0);
    EXPECT_LE ((double) m["rise"], 6.0);

    // What was decided.
    const auto d = json["decision"];
    EXPECT_EQ (d["source"].toString(), "Drum");
    EXPECT_EQ (d["detail"].toString(), "Kick");
    EXPECT_EQ (d["characterSetting"].toString(), "AUTO");
    EXPECT_TRUE ((bool) d["chosenByAuto"]);
    EXPECT_EQ (d["character"].toString(), d["autoCharacter"].toString());
    EXPECT_TRUE ((bool) d["autoMakeup"]);
    EXPECT_FALSE ((bool) d["driveOn"]); // Learn leaves the switch alone
    const auto t = json["target"];
    ASSERT_TRUE (t.isObject()) << r.out;
    EXPECT_EQ ((double) t["db"], (double) t["learnedDb"]);
    EXPECT_GE ((double) t["maxDb"], (double) t["db"]);
    EXPECT_TRUE (t["requestedDb"].isVoid());
    EXPECT_TRUE ((bool) json["driveEqTable"]);
    EXPECT_EQ (json["stateSaved"].toString(), dir.getFullPathName() + "/learned.vc2");

    // The saved state, loaded as a host would: the same decision, the measurements, the target
    // and the drive EQ table.
    VX9AudioProcessor p;
    juce::MemoryBlock blob;
    ASSERT_TRUE (file ("learned.vc2").loadFileAsData (blob));
    loadState (p, blob);
    EXPECT_NEAR (valueOf (p, IDs::threshold), (double) d["thresholdDb"], 1.0e-4);
    EXPECT_NEAR (valueOf (p, IDs::ratio), (double) d["ratio"], 1.0e-4);
    EXPECT_NEAR (valueOf (p, IDs::attack), (double) d["attackMs"], 1.0e-4);
    EXPECT_NEAR (valueOf (p, IDs::release), (double) d["releaseMs"], 1.0e-3);
    EXPECT_NEAR (valueOf (p, IDs::knee), (double) d["kneePercent"], 1.0e-4);
    EXPECT_EQ (valueOf (p, IDs::source), (float) vx9::kSourceDrum);
    EXPECT_EQ (valueOf (p, IDs::nuance), 0.0f);
    EXPECT_EQ (p.autoCharacter.load(), vx9::params::characterChoices.indexOf (d["autoCharacter"].toString()));
    const juce::ScopedLock lock (p.stateLock);
    vx9::LearnMeasurements stored;
    ASSERT_TRUE (vx9::loadMeasurements (p.parameters.state, stored, nullptr));
    EXPECT_NEAR (stored.seconds, 8.0, 0.01);

    // The level trace of what Learn captured is that of four passes of the file from its first
    // sample (the first channel is the louder one, so it is what Learn hears): playback started
    // with the capture and not a sample was dropped on the way.
    std::vector<float> fourPasses;
    for (int pass = 0; pass < 4; ++pass)
        fourPasses.insert (fourPasses.end(), played.getReadPointer (0),
                           played.getReadPointer (0) + played.getNumSamples());
    const auto expected = vx9::makeLevelTrace (fourPasses.data(), fourPasses.size(), kRate);
    EXPECT_EQ (stored.trace.hopSamples, expected.hopSamples);
    EXPECT_TRUE (stored.trace.peakCodes == expected.peakCodes);
    EXPECT_TRUE (stored.trace.meanSquareCodes == expected.meanSquareCodes);
    EXPECT_NEAR ((double) p.parameters.state.getProperty (vx9::keys::targetDb), (double) t["db"], 0.005);
    EXPECT_TRUE (p.parameters.state.getProperty (vx9::keys::driveEq).toString().isNotEmpty());
}

TEST_F (LearnCliTest, ProcessLearnsThenRendersWithTheTargetAsked)
{
    // Mono: a swinging tone, three seconds, so that Learn loops here too.
    const auto input = file ("tone.wav");
    writeAudio (input, tremoloTone (1, 3.0, -8.0), kRate);

    const auto learned = run ({ "process", input.getFullPathName(), "{dir}/deep.wav", "--learn", "--source", "Vocal",
                                "--detail", "lead", "--target", "6", "--save-state", "{dir}/after.vc2" });
    ASSERT_EQ (learned.exitCode, 0) << learned.err;
    EXPECT_TRUE (learned.out.startsWith ("vx9: learned on '" + input.getFullPathName()
                                         + "' (3.000 s, 8000 Hz, mono), played in a loop\n"))
        << learned.out;
    EXPECT_TRUE (learned.out.contains ("\nDecided for Vocal / Lead\n")) << learned.out;
    EXPECT_TRUE (reportRow (learned.out, "character").endsWith (", chosen by AUTO")) << learned.out;
    EXPECT_TRUE (reportRow (learned.out, "TARGET").startsWith ("6.0 dB of gain reduction (--target 6; learned "))
        << learned.out;
    EXPECT_EQ (reportRow (learned.out, "drive EQ table"), "measured");
    EXPECT_TRUE (learned.err.contains ("Listening... ")) << learned.err;

    // The same learned state, TARGET moved to 2 dB without Learning again.
    const auto light = run ({ "process", input.getFullPathName(), "{dir}/light.wav", "--state", "{dir}/after.vc2",
                              "--target", "2", "--quiet" });
    ASSERT_EQ (light.exitCode, 0) << light.err;
    EXPECT_TRUE (light.out.startsWith ("vx9: learned data from '" + dir.getFullPathName() + "/after.vc2'\n"))
        << light.out;
    EXPECT_TRUE (reportRow (light.out, "TARGET").startsWith ("2.0 dB of gain reduction (--target 2; learned "))
        << light.out;
    EXPECT_TRUE (light.err.isEmpty()) << light.err;

    // TARGET is the gain reduction aimed for on the learned material: the renders reach it.
    const double deepGr = maxGainReduction (learned.out);
    const double lightGr = maxGainReduction (light.out);
    EXPECT_NEAR (deepGr, 6.0, 0.5) << learned.out;
    EXPECT_NEAR (lightGr, 2.0, 0.5) << light.out;

    // The learned makeup keeps the level: an independent meter finds both renders about as loud
    // as the input.
    const auto inLufs = ffmpegLoudness (input);
    const auto deepLufs = ffmpegLoudness (file ("deep.wav"));
    const auto lightLufs = ffmpegLoudness (file ("light.wav"));
    ASSERT_TRUE (inLufs.has_value() && deepLufs.has_value() && lightLufs.has_value());
    EXPECT_NEAR (*deepLufs, *inLufs, 0.5);
    EXPECT_NEAR (*lightLufs, *inLufs, 0.5);

    // The saved state holds the moved target.
    const auto shown = run ({ "state", "show", "{dir}/after.vc2", "--json" });
    ASSERT_EQ (shown.exitCode, 0) << shown.err;
    const auto json = juce::JSON::parse (shown.out);
    EXPECT_EQ ((double) json["targetDb"], 6.0);
    EXPECT_TRUE ((bool) json["learned"]["hasDriveEq"]);
}

TEST_F (LearnCliTest, InterruptStopsLearnCleanlyAndWritesNothing)
{
    // Ten seconds of which only the first 50 ms are loud: each pass adds a window or two, so
    // Learn would listen through about a hundred passes.
    auto material = silence (1, (int) (10.0 * kRate));
    const auto blip = tremoloTone (1, 0.05, -20.0);
    material.copyFrom (0, 0, blip, 0, 0, blip.getNumSamples());
    writeAudio (file ("sparse.wav"), material, kRate);

    const auto pid = start (
        { "process", "{dir}/sparse.wav", "{dir}/out.wav", "--learn", "--save-state", "{dir}/s.vc2" });
    ASSERT_GT (pid, 0);
    // Interrupt while Learn listens (a bounded wait for its first hint).
    bool listening = false;
    for (int waited = 0; waited < 120000 && ! listening; waited += 10)
    {
        const auto err = errFile().loadFileAsString();
        listening = err.contains ("Listening... ") || err.contains ("Signal too low");
        if (! listening)
            juce::Thread::sleep (10);
    }
    EXPECT_TRUE (listening) << errFile().loadFileAsString();
    ::kill (pid, SIGINT);
    const auto r = finish (pid, 120000);

    EXPECT_EQ (r.exitCode, 130) << r.err;
    EXPECT_TRUE (r.err.endsWith ("vx9: interrupted; no output written\n")) << r.err;
    EXPECT_TRUE (r.out.isEmpty()) << r.out;
    // Neither the output nor the state, nor anything temporary.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
