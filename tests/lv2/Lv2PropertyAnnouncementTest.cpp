// Runs the built LV2 bundle in jalv, a real LV2 host, on a JACK server of the test's own with a
// dummy driver, and reads every message the plug-in sends to the host (jalv -d prints them; jalv
// passes the plug-in's messages on only to a UI, so it runs with its generic one, on a private X
// server).
//
// Hosts keep their own copy of each patch:writable property and learn the plug-in's values only
// from those messages, so every property must arrive with the value the plug-in runs with: its
// default after an insert, the restored value after a state is loaded. And the plug-in must
// send nothing about a property the bundle does not list (hosts warn about each such message
// from their audio thread). The properties and defaults are read from dsp.ttl with serdi.

#include "common/ChildProcess.h"
#include "common/HostedFormats.h"
#include "common/PrivateJack.h"
#include "common/Sanitizers.h"
#include "common/StateBlobs.h"
#include "common/XServer.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

using namespace vx9test;

namespace
{
const juce::String kUri { VX9_LV2_URI };
const juce::String kPatch { "http://lv2plug.in/ns/ext/patch#" };
const juce::String kLv2 { "http://lv2plug.in/ns/lv2core#" };
// JUCE's LV2 wrapper keeps the plug-in's state in one string property of this name.
const juce::String kStateProperty = kUri + ":StateString";

// Bounds for the host programs to get going; a healthy run takes a fraction of them.
constexpr int kStartLimitMs = 20000;
constexpr int kStopLimitMs = 10000;
// How long jalv keeps running after the last property has arrived: at 48 kHz and 512-sample
// blocks, about fifty audio cycles in which nothing more may be sent.
constexpr int kQuietCyclesMs = 500;
// How much of jalv's output a failure shows.
constexpr int kDumpShown = 4000;
// Values travel as 32-bit floats and print with a few decimals.
constexpr double kValueTolerance = 1.0e-3;

/** The statements of a Turtle file as N-Triples lines, read by serdi. */
juce::StringArray triples (const juce::File& file)
{
    std::string error;
    const auto output = runProgram ({ "serdi", "-q", "-o", "ntriples", file.getFullPathName().toStdString() },
                                    environmentWith ({}), kStartLimitMs, &error);
    EXPECT_TRUE (output.has_value()) << error;
    return juce::StringArray::fromLines (juce::String (output.value_or ("")).trim());
}

/** Each patch:writable property of the plug-in with its lv2:default. */
std::map<juce::String, double> writableProperties (const juce::File& bundle)
{
    const auto lines = triples (bundle.getChildFile ("dsp.ttl"));
    std::map<juce::String, double> properties;
    for (const auto& line : lines)
        if (line.startsWith ("<" + kUri + "> <" + kPatch + "writable> <"))
            properties[line.fromLastOccurrenceOf ("> <", false, false).upToLastOccurrenceOf (">", false, false)] = 0.0;
    for (auto& [property, defaultValue] : properties)
        for (const auto& line : lines)
            if (line.startsWith ("<" + property + "> <" + kLv2 + "default> \""))
                defaultValue = line.fromFirstOccurrenceOf ("> \"", false, false).getDoubleValue();
    return properties;
}

/** One patch:Set that the plug-in sent. */
struct Announcement
{
    juce::String property;
    double value = 0.0;
};

/** The patch:Set messages among the plug-in's messages in jalv's dump, in order. jalv prints
    each message as "## Plugin => UI (N bytes) ##" and the atom as Turtle. */
std::vector<Announcement> announcements (const juce::String& dump)
{
    const juce::String property { "patch:property <" }, value { "patch:value \"" };
    std::vector<Announcement> found;
    for (auto rest = dump; rest.contains ("## Plugin => UI");)
    {
        rest = rest.fromFirstOccurrenceOf ("## Plugin => UI", false, false);
        const auto message = rest.upToFirstOccurrenceOf ("\n## ", false, false);
        if (message.contains ("a patch:Set") && message.contains (property) && message.contains (value))
            found.push_back (
                { message.fromFirstOccurrenceOf (property, false, false).upToFirstOccurrenceOf (">", false, false),
                  message.fromFirstOccurrenceOf (value, false, false)
                      .upToFirstOccurrenceOf ("\"", false, false)
                      .getDoubleValue() });
    }
    return found;
}

/** A saved state in which every other parameter has left its default, and the values of a
    plug-in that has loaded it, by property. Bypass stays on: it follows the host's switch. */
struct EditedState
{
    juce::MemoryBlock blob;
    std::map<juce::String, double> values;
};

EditedState editedState()
{
    EditedState state { everyOtherParameterEdited(), {} };
    VX9AudioProcessor restored;
    restored.setStateInformation (state.blob.getData(), (int) state.blob.getSize());
    for (auto* parameter : restored.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            state.values[kUri + ":" + ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    return state;
}

/** A saved LV2 state of the plug-in holding `blob`, as a host writes one: a folder with a
    manifest and state.ttl. */
void writeLv2State (const juce::File& folder, const juce::MemoryBlock& blob)
{
    folder.createDirectory();
    const juce::String prefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                                  "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    folder.getChildFile ("manifest.ttl")
        .replaceWithText (prefixes + "<state.ttl>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + kUri
                          + "> ;\n\trdfs:seeAlso <state.ttl> .\n");
    folder.getChildFile ("state.ttl")
        .replaceWithText (prefixes + "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + kUri + "> ;\n\tstate:state [\n\t\t<"
                          + kStateProperty + "> \"" + blob.toBase64Encoding() + "\"\n\t] .\n");
}

/** What jalv printed while it ran the plug-in until every one of `properties` had arrived and
    then for kQuietCyclesMs more, or until kStartLimitMs passed; stopped with Ctrl-C. */
juce::String runInJalv (const PrivateJack& jack, const juce::File& bundle, const juce::File& folder,
                        const std::vector<std::string>& plugin, const std::map<juce::String, double>& properties)
{
    const auto output = folder.getChildFile ("jalv.out");
    const auto outputPath = output.getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen (&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    // jalv's output goes to a file, which the C library would fill only in large blocks: stdbuf
    // (which then runs jalv as the same process) has it written line by line.
    std::vector<std::string> args {
        "stdbuf", "-oL", "jalv.gtk3", "--generic-ui", "--dump", "--jack-name=vx9-announce"
    };
    args.insert (args.end(), plugin.begin(), plugin.end());
    auto env = jack.environment();
    env.push_back ("LV2_PATH=" + bundle.getParentDirectory().getFullPathName().toStdString());

    Child jalv;
    const int error = jalv.start (args, env, &actions);
    ::posix_spawn_file_actions_destroy (&actions);
    if (error != 0)
    {
        ADD_FAILURE() << "jalv did not start: " << ::strerror (error);
        return {};
    }

    const auto allArrived = [&] {
        std::set<juce::String> arrived;
        for (const auto& a : announcements (output.loadFileAsString()))
            arrived.insert (a.property);
        for (const auto& [property, value] : properties)
            if (arrived.count (property) == 0)
                return false;
        return true;
    };
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) kStartLimitMs;
    while (jalv.running() && ! allArrived() && juce::Time::getMillisecondCounter() < end)
        jalv.waitForExit (50);
    if (jalv.running())
        jalv.waitForExit (kQuietCyclesMs);

    jalv.signal (SIGINT);
    if (! jalv.waitForExit (kStopLimitMs))
        jalv.signal (SIGKILL);
    jalv.waitForExit (kStopLimitMs);
    return output.loadFileAsString();
}
} // namespace

TEST (Lv2PropertyAnnouncement, HostLearnsEveryValueAndNothingElse)
{
#if defined(VX9_TEST_ASAN) || defined(VX9_TEST_TSAN)
    // jalv is not built with the sanitizers, so it loads the plug-in of a sanitizer build only with
    // their run-time preloaded, and its GTK front end then hangs as it starts. The other builds run it.
    GTEST_SKIP() << "jalv cannot load the plug-in of a sanitizer build";
#endif
    for (const auto* program : { "jalv.gtk3", "jackd", "jack_wait", "serdi", "Xvfb", "stdbuf" })
        if (! onPath (program))
            GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";

    const auto bundle = lv2BundleUnderTest();
    const auto properties = writableProperties (bundle);
    ASSERT_FALSE (properties.empty()) << "no patch:writable in " << bundle.getFullPathName();

    // A private X server and home; the temporary files go with the home folder.
    const PrivateDesktop desktop ("vx9-announce-home");
    ASSERT_FALSE (desktop.display.empty()) << "Xvfb did not start";
    const auto& folder = desktop.home;

    const PrivateJack jack (desktop, kHostedRate, kHostedBlock);
    ASSERT_TRUE (jack.ready) << "jackd did not start a dummy server";

    const auto edited = editedState();
    const auto stateFolder = folder.getChildFile ("edited.lv2");
    writeLv2State (stateFolder, edited.blob);

    struct Case
    {
        const char* name;
        std::vector<std::string> plugin; // jalv's arguments that name what it runs
        std::map<juce::String, double> expected;
    };
    const std::map<juce::String, double>& defaults = properties;
    std::map<juce::String, double> restored;
    for (const auto& [property, defaultValue] : properties)
        restored[property] = edited.values.at (property);
    // The loaded state must tell the two apart: values that left their defaults, and values
    // that kept them, which a plug-in restoring the state sees no reason to announce.
    const auto differs = std::count_if (restored.begin(), restored.end(), [&] (const auto& entry) {
        return std::abs (entry.second - defaults.at (entry.first)) > kValueTolerance;
    });
    ASSERT_GT (differs, 0);
    ASSERT_LT (differs, (long) restored.size());

    const Case cases[] = {
        { "inserted", { kUri.toStdString() }, defaults },
        { "state loaded", { "-l", stateFolder.getFullPathName().toStdString() }, restored },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool failedBefore = HasFailure();
        const auto dump = runInJalv (jack, bundle, folder, c.plugin, properties);
        const auto sent = announcements (dump);

        std::map<juce::String, double> lastSent;
        std::map<juce::String, int> unknown; // messages about each property the bundle does not list
        for (const auto& a : sent)
        {
            if (properties.count (a.property) == 0)
                ++unknown[a.property];
            lastSent[a.property] = a.value;
        }
        for (const auto& [property, messages] : unknown)
            ADD_FAILURE() << messages << " patch:Set for <" << property << ">, which the bundle does not list";
        for (const auto& [property, value] : c.expected)
        {
            const auto it = lastSent.find (property);
            if (it == lastSent.end())
                ADD_FAILURE() << "<" << property << "> never announced";
            else
                EXPECT_NEAR (it->second, value, kValueTolerance) << property;
        }
        if (HasFailure() && ! failedBefore)
            ADD_FAILURE() << "jalv printed:\n" << dump.substring (0, kDumpShown);
    }
}
