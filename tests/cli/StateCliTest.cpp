// The vx9 tool's plug-in state support: "state show", and "process --state / --save-state",
// run as a child process on files the tests write.

#include "cli/CliHarness.h"
#include "common/Signals.h"
#include "common/StateBlobs.h"
#include "plugin/ParameterIds.h"
#include "state/HostStateFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <map>

using namespace vx9test;

namespace
{
// Runs the tool's state support as a child process against files the tests write. It covers the
// help text and mistakes in the arguments, "state show" as text and as JSON, and refusals of files
// that hold no state, each with a one-line reason. It also checks "process --state" and
// "--save-state". The tests compare rendered WAV bytes to show that a loaded state, VST3 preset or
// LV2 Turtle state sounds the same as the equivalent --set values. Saved states are loaded back
// into a VX9AudioProcessor to confirm the learned data and the overrides survive. Failing runs
// must leave every file in the test's folder byte for byte as it was.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock b;
    file.loadFileAsData (b);
    return b;
}

/** Byte for byte the same; two empty blocks (a folder reads as one) are the same, without
    handing the framework's comparison a null pointer. */
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    // The size check comes first, so once sizes match, an empty a means b is empty too and the
    // comparison can be skipped.
    return a.getSize() == b.getSize() && (a.isEmpty() || a == b);
}

/** A folder of its own per test, with the vx9 binary run against it. */
class StateCliTest : public CliHarness
{
protected:
    StateCliTest() : CliHarness ("vx9-state-cli-test") {}

    /** A copy of a fixture in the test's folder. */
    juce::File copyFixture (const char* name) const
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value. A failed copy is recorded, and the test goes on with a path that does
        // not exist.
        const auto file = dir.getChildFile (name);
        EXPECT_TRUE (stateFixture (name).copyFileTo (file));
        return file;
    }
};

/** The text after a label on a row of the text report ("learn id" -> "123456789"). */
juce::String reportRow (const juce::String& report, const juce::String& label)
{
    // Only a label followed by a space or a colon matches, so "threshold" does not match a longer
    // label that begins with it. The first matching line wins, and an empty String means no row.
    // The match is case-sensitive, hence "Target" and "Applied" below. After the label, any run of
    // colons and spaces is stripped. For example, "  learn id:  123456789" gives "123456789".
    for (const auto& line : juce::StringArray::fromLines (report))
        if (line.trim().startsWith (label + " ") || line.trim().startsWith (label + ":"))
            return line.trim().substring (label.length()).trimCharactersAtStart (": ").trim();
    return {};
}
} // namespace

//==============================================================================
TEST_F (StateCliTest, HelpAndCommandLineMistakes)
{
    struct Case
    {
        const char* name;
        juce::StringArray args;
        int exitCode;
        const char* fragment; // in stdout when exit 0, in the one stderr line otherwise
    };
    // "--help" wins even after a file name. Every mistake exits 2 with a hint naming the right
    // help where the tool gives one. Repeated or empty --state and --save-state options are caught
    // before any file is opened.
    const Case cases[] = {
        { "state --help", { "state", "--help" }, 0, "Usage: vx9 state show FILE [--json]" },
        { "state show --help", { "state", "show", "x.vc2", "--help" }, 0, "Usage: vx9 state show FILE" },
        { "help state", { "help", "state" }, 0, "Usage: vx9 state show FILE" },
        { "tool help lists state", { "--help" }, 0, "\n  state     show what a saved plug-in state holds" },
        { "process help names --state", { "process", "--help" }, 0, "--state FILE" },
        { "process help names --save-state", { "process", "--help" }, 0, "--save-state FILE" },
        { "state alone", { "state" }, 2, "missing what to do (show) (see 'vx9 state --help')" },
        { "unknown state command", { "state", "list" }, 2, "unknown state command 'list' (see 'vx9 state --help')" },
        { "show without a file", { "state", "show" }, 2, "missing state file to show" },
        { "show with two files", { "state", "show", "a", "b" }, 2, "unexpected argument 'b'" },
        { "unknown option", { "state", "show", "a", "--xml" }, 2, "unknown option '--xml' (see 'vx9 state --help')" },
        { "json with a value", { "state", "show", "a", "--json=yes" }, 2, "option --json takes no value" },
        { "state twice", { "process", "a.wav", "b.wav", "--state", "x", "--state", "y" }, 2, "--state given twice" },
        { "save-state twice",
          { "process", "a.wav", "b.wav", "--save-state", "x", "--save-state", "y" },
          2,
          "--save-state given twice" },
        { "state without a value", { "process", "a.wav", "b.wav", "--state" }, 2, "option --state needs a value" },
        { "empty state name", { "process", "a.wav", "b.wav", "--state=" }, 2, "option --state needs a file name" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = run (c.args);
        EXPECT_EQ (r.exitCode, c.exitCode);
        expectHelpOrError (r, c.exitCode, c.fragment);
    }
}

TEST_F (StateCliTest, ShowPrintsWhatAStateHolds)
{
    {
        SCOPED_TRACE ("learned state as text");
        // The fixture's full path is passed directly, so no "{dir}" replacement is involved.
        const auto r = run ({ "state", "show", stateFixture ("learned-v1.vc2").getFullPathName() });
        ASSERT_EQ (r.exitCode, 0) << r.err;
        EXPECT_TRUE (r.err.isEmpty());
        EXPECT_TRUE (r.out.contains ("VX-9 plug-in state, format version 1")) << r.out;
        EXPECT_EQ (reportRow (r.out, "threshold"), "-24.3 dB");
        EXPECT_EQ (reportRow (r.out, "source"), "Vocal");
        EXPECT_EQ (reportRow (r.out, "level trace"),
                   "3000 steps of 48 samples at 48000 Hz (3.000 s), 33 % silent, loudest peak -6.0 dBFS");
        EXPECT_EQ (reportRow (r.out, "makeup curves"), "present (OPTO, FET, VCA)");
        EXPECT_EQ (reportRow (r.out, "histogram"), "present (25 bins)");
        EXPECT_EQ (reportRow (r.out, "drive EQ"), "present");
        // Matched as a substring with its exact spacing, because this row's label is a character
        // name with aligned values after it.
        EXPECT_TRUE (r.out.contains ("FET         -0.25 / -0.75 / -1.50 / -6.00 dB")) << r.out;
        EXPECT_EQ (reportRow (r.out, "learn id"), "123456789");
        EXPECT_EQ (reportRow (r.out, "Target"), "6.50 dB");
        EXPECT_EQ (reportRow (r.out, "Applied"), "source Vocal (1), detail Lead (0), character AUTO (0)");
        // The trailing newline makes 12.5 the whole value, so a longer number such as 12.55 would
        // not match.
        EXPECT_TRUE (r.out.contains ("  attack          12.5\n")) << r.out; // the baseline, after the parameter row
    }
    {
        SCOPED_TRACE ("learned state as JSON");
        const auto r = run ({ "state", "show", stateFixture ("learned-v1.vc2").getFullPathName(), "--json" });
        ASSERT_EQ (r.exitCode, 0) << r.err;
        const auto json = juce::JSON::parse (r.out);
        // JSON::parse gives a void var on bad output; checking for an object first keeps the
        // lookups below meaningful.
        ASSERT_TRUE (json.isObject()) << r.out;
        EXPECT_EQ ((int) json["formatVersion"], 1);
        EXPECT_EQ ((double) json["parameters"]["ratio"], 3.2);
        EXPECT_EQ (json["parameterTexts"]["nuance"].toString(), "Lead");
        const auto learned = json["learned"];
        ASSERT_TRUE (learned.isObject());
        EXPECT_TRUE ((bool) learned["measurementsReadable"]);
        EXPECT_EQ ((double) learned["measurements"]["p95"], -13.25);
        EXPECT_EQ ((double) learned["measurements"]["hf"], 0.22);
        EXPECT_EQ ((int) learned["measurements"]["riseN"], 14);
        EXPECT_EQ ((int) learned["trace"]["steps"], 3000);
        EXPECT_EQ ((double) learned["trace"]["seconds"], 3.0);
        EXPECT_TRUE ((bool) learned["hasMakeupCurves"]);
        EXPECT_TRUE ((bool) learned["hasHistogram"]);
        EXPECT_TRUE ((bool) learned["hasDriveEq"]);
        EXPECT_EQ ((int) learned["learnId"], 123456789);
        EXPECT_EQ ((double) json["targetDb"], 6.5);
        EXPECT_EQ ((int) json["applied"]["source"], 1);
        EXPECT_EQ ((double) json["baselines"]["attack"], 12.5);
    }
    {
        SCOPED_TRACE ("older state as JSON: what it lacks is null");
        const auto r = run ({ "state", "show", stateFixture ("legacy.vc2").getFullPathName(), "--json" });
        ASSERT_EQ (r.exitCode, 0) << r.err;
        const auto json = juce::JSON::parse (r.out);
        // The legacy state has none of the versioned fields, so each comes out as JSON null, which
        // parses as void. Its plain parameters are still reported.
        EXPECT_TRUE (json["formatVersion"].isVoid());
        EXPECT_TRUE (json["learned"].isVoid());
        EXPECT_TRUE (json["targetDb"].isVoid());
        EXPECT_TRUE (json["applied"]["source"].isVoid());
        EXPECT_TRUE (json["baselines"]["threshold"].isVoid());
        EXPECT_EQ ((double) json["parameters"]["ratio"], 5.0);
        EXPECT_EQ (json["parameterTexts"]["character"].toString(), "VCA");
    }
    {
        SCOPED_TRACE ("learned data that does not read");
        // Builds a damaged state in-process: the fixture is loaded, then two learned properties
        // are overwritten with values that do not decode, and the drive EQ is removed before
        // saving.
        VX9AudioProcessor p;
        loadState (p, bytesOf (stateFixture ("learned-v1.vc2")));
        {
            // The lock is held only for the three edits and released before savedState runs.
            const juce::ScopedLock lock (p.stateLock);
            p.parameters.state.setProperty ("vx9LearnTrace", "7999.0:48:1:AA==:AA==", nullptr);
            p.parameters.state.setProperty ("vx9LearnMkHist", "81:1:1", nullptr);
            p.parameters.state.removeProperty ("vx9LearnDriveEq", nullptr);
        }
        const auto file = dir.getChildFile ("broken.vc2");
        const auto blob = savedState (p);
        ASSERT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
        const auto r = run ({ "state", "show", file.getFullPathName() });
        ASSERT_EQ (r.exitCode, 0) << r.err;
        // startsWith, because the row goes on with free text after this prefix.
        EXPECT_TRUE (reportRow (r.out, "measurements").startsWith ("stored, but the level trace does not decode"))
            << r.out;
        // Untouched makeup curves are still reported present, so one unreadable field does not
        // spoil the report of the others.
        EXPECT_EQ (reportRow (r.out, "makeup curves"), "present (OPTO, FET, VCA)");
        EXPECT_EQ (reportRow (r.out, "histogram"), "present but unreadable (the plug-in ignores it)");
        // A removed property is reported "absent", unlike the histogram, which is present but
        // unreadable.
        EXPECT_EQ (reportRow (r.out, "drive EQ"), "absent");
    }
}

TEST_F (StateCliTest, ShowSaysWhenAFileIsNotAState)
{
    writeAudio (dir.getChildFile ("song.wav"), noise (2, 4800, 0.5f, 3), 48000.0);
    ASSERT_TRUE (dir.getChildFile ("notes.txt").replaceWithText ("just text\n"));
    ASSERT_TRUE (dir.getChildFile ("empty.vc2").create());
    ASSERT_TRUE (dir.getChildFile ("folder.vc2").createDirectory());
    // Wrapped as a state blob but with another root element, so the header check passes and the
    // root-element check refuses it.
    const auto other = blobOfText ("<?xml version=\"1.0\"?><PLUGINSTATE gain=\"1\"/>");
    ASSERT_TRUE (dir.getChildFile ("other.vc2").replaceWithData (other.getData(), other.getSize()));
    auto cut = bytesOf (stateFixture ("edited-v1.vc2"));
    // Half of a valid state: the header stays intact and the XML text stops part-way.
    cut.setSize (cut.getSize() / 2);
    ASSERT_TRUE (dir.getChildFile ("cut.vc2").replaceWithData (cut.getData(), cut.getSize()));
    // Hosts' files: a VST3 preset of another plug-in, one cut short, an LV2 state of another.
    auto foreign = vx9::vst3PresetHolding (bytesOf (stateFixture ("edited-v1.vc2")));
    // Offset 8, 32 characters, is the class id field that HostFilesCarryTheState checks, so this
    // preset names another plug-in.
    foreign.copyFrom ("0123456789ABCDEF0123456789ABCDEF", 8, 32);
    ASSERT_TRUE (dir.getChildFile ("other.vstpreset").replaceWithData (foreign.getData(), foreign.getSize()));
    auto cutPreset = vx9::vst3PresetHolding (bytesOf (stateFixture ("edited-v1.vc2")));
    // Dropping the last 10 bytes cuts off the preset's chunk list while its header stays whole.
    cutPreset.setSize (cutPreset.getSize() - 10);
    ASSERT_TRUE (dir.getChildFile ("cut.vstpreset").replaceWithData (cutPreset.getData(), cutPreset.getSize()));
    // An LV2 state whose only key belongs to another URI, so no VX-9 state is found in it.
    ASSERT_TRUE (dir.getChildFile ("other.ttl")
                     .replaceWithText ("<urn:other> state:state [ <urn:other:StateString> \"4.AAAAAA\" ] .\n"));
    // A byte count far beyond what its digits carry: refused, not allocated.
    ASSERT_TRUE (
        dir.getChildFile ("huge.ttl")
            .replaceWithText ("<urn:x> state:state [ <" VX9_LV2_URI ":StateString> \"2000000000.AAAA\" ] .\n"));

    struct Case
    {
        const char* file;
        const char* fragment;
    };
    // Files that are read but are not a state get "is not a VX-9 plug-in state". Host containers
    // and file-system failures get "cannot read".
    const Case cases[] = {
        { "song.wav", "'{dir}/song.wav' is not a VX-9 plug-in state: no \"VC2!\" header" },
        { "notes.txt", "'{dir}/notes.txt' is not a VX-9 plug-in state: no \"VC2!\" header" },
        { "other.vc2",
          "'{dir}/other.vc2' is not a VX-9 plug-in state: the root element is 'PLUGINSTATE', not PARAMETERS" },
        { "cut.vc2", "'{dir}/cut.vc2' is not a VX-9 plug-in state: the XML text ends early (cut off?)" },
        { "other.vstpreset", "cannot read '{dir}/other.vstpreset': a VST3 preset of another plug-in (class "
                             "0123456789ABCDEF0123456789ABCDEF)" },
        { "cut.vstpreset", "cannot read '{dir}/cut.vstpreset': a damaged VST3 preset (its chunk list is cut off)" },
        { "other.ttl", "cannot read '{dir}/other.ttl': an LV2 state without VX-9's state in it (of another plug-in?)" },
        { "huge.ttl", "cannot read '{dir}/huge.ttl': an LV2 state whose VX-9 state is not readable" },
        { "empty.vc2", "cannot read '{dir}/empty.vc2': the file is empty" },
        { "folder.vc2", "cannot read '{dir}/folder.vc2': is a directory" },
        { "missing.vc2", "cannot read '{dir}/missing.vc2': no such file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // The tool is given the "{dir}" form while the message is expected with the real folder
        // path, so the messages show resolved paths.
        const auto r = run ({ "state", "show", "{dir}/" + juce::String (c.file) });
        EXPECT_EQ (r.exitCode, 1);
        // On failure nothing may go to stdout; the one reason goes to stderr.
        EXPECT_TRUE (r.out.isEmpty()) << r.out;
        expectOneErrorLine (r, juce::String (c.fragment).replace ("{dir}", dir.getFullPathName()));
    }
}

TEST_F (StateCliTest, ProcessWithAStateSoundsAsTheSameSettings)
{
    // Two channels of 24000 frames at 48000 Hz, half a second.
    writeAudio (dir.getChildFile ("in.wav"), noise (2, 24000, 0.7f, 8), 48000.0);
    const auto state = copyFixture ("edited-v1.vc2");

    // The edited fixture's values, given one by one instead.
    const auto viaState = run (
        { "process", "{dir}/in.wav", "{dir}/a.wav", "--state", state.getFullPathName(), "--float" });
    ASSERT_EQ (viaState.exitCode, 0) << viaState.err;
    EXPECT_TRUE (viaState.out.contains ("state loaded      '" + state.getFullPathName() + "'")) << viaState.out;
    const auto viaSet = run ({ "process", "{dir}/in.wav",  "{dir}/b.wav", "--float",        "--set", "threshold=-31.5",
                               "--set",   "ratio=6.5",     "--set",       "attack=3.2",     "--set", "release=450",
                               "--set",   "knee=40",       "--set",       "mix=80",         "--set", "output=2.5",
                               "--set",   "autoMakeup=On", "--set",       "autoRelease=On", "--set", "character=FET",
                               "--set",   "source=Drum",   "--set",       "nuance=Toms",    "--set", "driveOn=On",
                               "--set",   "drive=35",      "--set",       "driveType=TAPE" });
    ASSERT_EQ (viaSet.exitCode, 0) << viaSet.err;
    const auto a = bytesOf (dir.getChildFile ("a.wav")), b = bytesOf (dir.getChildFile ("b.wav"));
    // A size floor, so two empty or header-only files cannot pass as equal.
    EXPECT_GT (a.getSize(), 24000u);
    // Identical bytes mean that loading the state set exactly these parameters and nothing else
    // that reaches the audio.
    EXPECT_TRUE (a == b);

    // --set applies on top of the state.
    const auto overridden = run (
        { "process", "{dir}/in.wav", "{dir}/c.wav", "--state", state.getFullPathName(), "--float", "--set", "mix=0" });
    ASSERT_EQ (overridden.exitCode, 0) << overridden.err;
    EXPECT_FALSE (bytesOf (dir.getChildFile ("c.wav")) == a);

    // The learned profile reaches the audio: auto makeup follows the learned curve.
    const auto learned = copyFixture ("learned-v1.vc2");
    const auto withLearn = run ({ "process", "{dir}/in.wav", "{dir}/d.wav", "--state", learned.getFullPathName(),
                                  "--float", "--set", "autoMakeup=On", "--set", "character=OPTO" });
    ASSERT_EQ (withLearn.exitCode, 0) << withLearn.err;
    // The same parameter values as the learned fixture, without its learned data, so any
    // difference from d.wav comes from the learned profile.
    const auto withoutLearn = run (
        { "process",       "{dir}/in.wav", "{dir}/e.wav",     "--float",     "--set",
          "autoMakeup=On", "--set",        "threshold=-24.3", "--set",       "ratio=3.2",
          "--set",         "attack=12.5",  "--set",           "release=180", "--set",
          "knee=50",       "--set",        "source=Vocal",    "--set",       "character=OPTO" });
    ASSERT_EQ (withoutLearn.exitCode, 0) << withoutLearn.err;
    EXPECT_FALSE (bytesOf (dir.getChildFile ("d.wav")) == bytesOf (dir.getChildFile ("e.wav")));
}

TEST_F (StateCliTest, SaveStateWritesWhatAHostWouldStore)
{
    writeAudio (dir.getChildFile ("in.wav"), noise (2, 4800, 0.5f, 9), 48000.0);
    const auto learned = copyFixture ("learned-v1.vc2");
    const auto r = run ({ "process", "{dir}/in.wav", "{dir}/out.wav", "--state", learned.getFullPathName(), "--set",
                          "ratio=9", "--save-state", "{dir}/after.vc2" });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    // The expected path is joined with "/", as on the platforms these tests run on.
    EXPECT_TRUE (r.out.contains ("state saved       '" + dir.getFullPathName() + "/after.vc2'")) << r.out;

    // The plug-in loads it, with the learned data and the change on top.
    const auto saved = bytesOf (dir.getChildFile ("after.vc2"));
    VX9AudioProcessor p;
    loadState (p, saved);
    // One load of the saved file gives a load epoch of 1.
    EXPECT_EQ (p.loadEpoch.load(), 1);
    EXPECT_EQ (valueOf (p, IDs::ratio), 9.0f);
    EXPECT_EQ (valueOf (p, IDs::threshold), -24.3f);
    EXPECT_EQ ((int) liveProperty (p, "vx9LearnId"), 123456789);
    EXPECT_EQ (treeOfBlob (saved).getProperty ("vx9StateVersion").toString(), "1");
    // Apart from the ratio it is the state that was loaded.
    auto expected = treeOfBlob (bytesOf (learned));
    for (auto child : expected)
        if (child.getProperty ("id").toString() == "ratio")
            child.setProperty ("value", treeOfBlob (saved).getChildWithProperty ("id", "ratio").getProperty ("value"),
                               nullptr);
    EXPECT_TRUE (treeOfBlob (saved).isEquivalentTo (expected));

    // And "state show" reads it back.
    const auto shown = run ({ "state", "show", "{dir}/after.vc2", "--json" });
    ASSERT_EQ (shown.exitCode, 0) << shown.err;
    EXPECT_EQ ((double) juce::JSON::parse (shown.out)["parameters"]["ratio"], 9.0);

    // Saving over an existing state file replaces it.
    const auto again = run (
        { "process", "{dir}/in.wav", "{dir}/out.wav", "--set", "ratio=2", "--save-state", "{dir}/after.vc2" });
    ASSERT_EQ (again.exitCode, 0) << again.err;
    VX9AudioProcessor q;
    loadState (q, bytesOf (dir.getChildFile ("after.vc2")));
    EXPECT_EQ (valueOf (q, IDs::ratio), 2.0f);
    // The file is replaced, not merged: the earlier learn id is gone.
    EXPECT_FALSE (liveHasProperty (q, "vx9LearnId"));
}

TEST_F (StateCliTest, HostFilesCarryTheState)
{
    // A DAW's saved state reaches the tool as a VST3 preset or as an LV2 state (Turtle, as lilv
    // writes Ardour's state.ttl), and the tool's --save-state gives a VST3 preset back.
    writeAudio (dir.getChildFile ("in.wav"), noise (2, 9600, 0.7f, 11), 48000.0);
    const auto learned = copyFixture ("learned-v1.vc2");
    // The reference rendering that every host file below must match byte for byte.
    const auto direct = run (
        { "process", "{dir}/in.wav", "{dir}/direct.wav", "--state", learned.getFullPathName(), "--float" });
    ASSERT_EQ (direct.exitCode, 0) << direct.err;

    // The .vstpreset name makes --save-state write a VST3 preset instead of a plain state.
    const auto exported = run ({ "process", "{dir}/in.wav", "{dir}/x.wav", "--state", learned.getFullPathName(),
                                 "--save-state", "{dir}/song.vstpreset" });
    ASSERT_EQ (exported.exitCode, 0) << exported.err;
    const auto preset = bytesOf (dir.getChildFile ("song.vstpreset"));
    ASSERT_GT (preset.getSize(), 48u);
    // A VST3 preset starts with the ASCII tag "VST3".
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (preset.getData()), 4), "VST3");
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (preset.getData()) + 8, 32),
               "ABCDEF019182FAEB536C766E56783963"); // the VST3 class id hosts know VX-9 by

    const auto learnedBytes = bytesOf (learned);
    // A Turtle state written by hand, holding the fixture's bytes base64-encoded under VX-9's
    // StateString key.
    ASSERT_TRUE (dir.getChildFile ("state.ttl")
                     .replaceWithText (
                         "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n<>\n\tstate:state [\n\t\t<" VX9_LV2_URI
                         ":StateString> \""
                         + learnedBytes.toBase64Encoding() + "\"\n\t] .\n"));
    for (const auto* file : { "song.vstpreset", "state.ttl" })
    {
        SCOPED_TRACE (file);
        const auto r = run (
            { "process", "{dir}/in.wav", "{dir}/via.wav", "--state", "{dir}/" + juce::String (file), "--float" });
        ASSERT_EQ (r.exitCode, 0) << r.err;
        // The same output bytes mean each container carried the whole learned state, not just the
        // parameters.
        EXPECT_TRUE (bytesOf (dir.getChildFile ("via.wav")) == bytesOf (dir.getChildFile ("direct.wav")));
        const auto shown = run ({ "state", "show", "{dir}/" + juce::String (file), "--json" });
        ASSERT_EQ (shown.exitCode, 0) << shown.err;
        EXPECT_EQ ((double) juce::JSON::parse (shown.out)["parameters"]["threshold"], -24.3);
    }
}

TEST_F (StateCliTest, StateFailuresWriteNothingAndSayWhyOnOneLine)
{
    writeAudio (dir.getChildFile ("in.wav"), noise (2, 4800, 0.5f, 10), 48000.0);
    copyFixture ("edited-v1.vc2");
    ASSERT_TRUE (dir.getChildFile ("notes.txt").replaceWithText ("just text\n"));
    ASSERT_TRUE (dir.getChildFile ("folder").createDirectory());
    // Names and bytes of every entry before the cases run; the folder entry reads as an empty
    // block.
    const auto before = listing();
    std::map<juce::String, juce::MemoryBlock> contents;
    for (const auto& name : before)
        contents[name] = bytesOf (dir.getChildFile (name));

    struct Case
    {
        const char* name;
        juce::StringArray args;
        int exitCode;
        const char* fragment;
    };
    // Every case exits 1, including the refusal to save over the input, the output or the loaded
    // state. The "folder/.." path shows that these checks compare resolved files, not path text.
    const Case cases[] = {
        { "state file missing",
          { "{dir}/in.wav", "{dir}/out.wav", "--state", "{dir}/none.vc2" },
          1,
          "cannot read '{dir}/none.vc2': no such file" },
        { "state file is not a state",
          { "{dir}/in.wav", "{dir}/out.wav", "--state", "{dir}/notes.txt" },
          1,
          "cannot load '{dir}/notes.txt': not a VX-9 plug-in state (no \"VC2!\" header)" },
        { "state file is a sound file",
          { "{dir}/in.wav", "{dir}/out.wav", "--state", "{dir}/in.wav" },
          1,
          "cannot load '{dir}/in.wav': not a VX-9 plug-in state" },
        { "save over the input",
          { "{dir}/in.wav", "{dir}/out.wav", "--save-state", "{dir}/in.wav" },
          1,
          "cannot write '{dir}/in.wav': it is the input file" },
        { "save over the output",
          { "{dir}/in.wav", "{dir}/out.wav", "--save-state", "{dir}/out.wav" },
          1,
          "cannot write '{dir}/out.wav': it is the output file" },
        { "save over the loaded state",
          { "{dir}/in.wav", "{dir}/out.wav", "--state", "{dir}/edited-v1.vc2", "--save-state",
            "{dir}/folder/../edited-v1.vc2" },
          1,
          "cannot write '{dir}/folder/../edited-v1.vc2': it is the --state file" },
        { "save into a missing folder",
          { "{dir}/in.wav", "{dir}/out.wav", "--save-state", "{dir}/nowhere/s.vc2" },
          1,
          "cannot write '{dir}/nowhere/s.vc2': no such directory" },
        { "save onto a folder",
          { "{dir}/in.wav", "{dir}/out.wav", "--save-state", "{dir}/folder" },
          1,
          "cannot write '{dir}/folder': is a directory" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray args { "process" };
        args.addArray (c.args);
        const auto r = run (args);
        EXPECT_EQ (r.exitCode, c.exitCode);
        EXPECT_TRUE (r.out.isEmpty()) << r.out;
        expectOneErrorLine (r, juce::String (c.fragment).replace ("{dir}", dir.getFullPathName()));
        // Any new name, such as an output, a saved state or a leftover temporary file, fails here.
        EXPECT_EQ (listing(), before); // no output, no state, no temporary file
        for (const auto& [name, bytes] : contents)
            EXPECT_TRUE (sameBytes (bytesOf (dir.getChildFile (name)), bytes)) << name;
    }

    // The sound output may not replace the state it was rendered with either.
    const auto state = dir.getChildFile ("state.wav");
    // A state file under a .wav name, so the output path and the --state path are one file.
    ASSERT_TRUE (stateFixture ("edited-v1.vc2").copyFileTo (state));
    const auto r = run ({ "process", "{dir}/in.wav", "{dir}/state.wav", "--state", "{dir}/state.wav" });
    EXPECT_EQ (r.exitCode, 1);
    expectOneErrorLine (r, "cannot write '" + state.getFullPathName() + "': it is the --state file");
    // The refused run left the state file exactly as the fixture.
    EXPECT_TRUE (bytesOf (state) == bytesOf (stateFixture ("edited-v1.vc2")));
}
