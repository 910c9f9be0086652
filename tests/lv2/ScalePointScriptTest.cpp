// The build steps that mend dsp.ttl, the scale points (cmake/FixLv2ScalePoints.cmake) and the
// bypass parameter left to the host (cmake/HideLv2BypassParameter.cmake), run on small TTL
// documents in the form JUCE 7.0.5 writes them, and on the built bundle's own dsp.ttl.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
// Holds what one script run left behind. exitCode stays -1 when the copy could not be written,
// cmake could not start or it did not finish, and in those cases ttlAfter stays empty. ttlAfter is
// the file's text after the run, which the tests compare with the text that went in.
struct ScriptRun
{
    int exitCode = -1;
    juce::String output;
    juce::String ttlAfter;
};

// A cmake script to run in script mode, together with the definitions it needs on top of the
// TTL_FILE one that runScript always passes.
struct Script
{
    const char* path;
    juce::StringArray definitions; // "-DNAME=value" besides TTL_FILE
};

const Script kScalePoints { VX9_FIX_SCALE_POINTS_SCRIPT, {} };
// The bypass step is told which parameter to take out through PARAMETER. The scale-point step
// reads nothing but TTL_FILE.
const Script kHideBypass { VX9_HIDE_BYPASS_SCRIPT, { "-DPARAMETER=bypass" } };

/** Runs a script on a temporary copy of the given TTL text. */
ScriptRun runScript (const juce::String& ttl, const Script& script = kScalePoints)
{
    // The copy is deleted when the TemporaryFile goes out of scope, so its text is read into the
    // result before this function returns.
    juce::TemporaryFile file (".ttl");
    ScriptRun run;
    // The text is written with "\n" line endings and without a byte-order mark, so an untouched
    // file reads back exactly equal to the string that was built.
    if (! file.getFile().replaceWithText (ttl, false, false, "\n"))
    {
        ADD_FAILURE() << "cannot write " << file.getFile().getFullPathName();
        return run;
    }

    juce::ChildProcess cmake;
    // All the -D definitions go before -P, because cmake only applies definitions given ahead of
    // the script it runs.
    juce::StringArray args { VX9_CMAKE_COMMAND, "-DTTL_FILE=" + file.getFile().getFullPathName() };
    args.addArray (script.definitions);
    args.addArray ({ "-P", script.path });
    if (! cmake.start (args))
    {
        ADD_FAILURE() << "cannot start " << VX9_CMAKE_COMMAND;
        return run;
    }
    // This reads until cmake closes its output, so it comes before the wait. The text is kept to
    // show next to a failed exit-code check.
    run.output = cmake.readAllProcessOutput();
    // On a timeout the process is killed and exitCode stays -1, so both the accepted and the
    // refused expectations then fail.
    if (! cmake.waitForProcessToFinish (60000))
    {
        ADD_FAILURE() << "the script did not finish";
        cmake.kill();
        return run;
    }
    run.exitCode = (int) cmake.getExitCode();
    run.ttlAfter = file.getFile().loadFileAsString();
    return run;
}

/** A parameter block as JUCE's LV2 export writes it: values with six significant digits. */
juce::String enumeration (const char* name, const char* maximum,
                          const std::vector<std::pair<const char*, const char*>>& points, bool toggle = false)
{
    // Each scale point gets a label and an rdf:value. The points are joined by "], [" and the last
    // one is closed by "] .", so a two-point block holds a single "], [".
    juce::String block;
    block << "plug:" << name << "\n\ta lv2:Parameter ;\n\trdfs:label \"" << name << "\" ;\n"
          << "\trdfs:range atom:Float ;\n\tlv2:default 0 ;\n\tlv2:minimum 0 ;\n\tlv2:maximum " << maximum << "\t ;\n"
          << "\tlv2:portProperty lv2:enumeration" << (toggle ? " , lv2:toggled" : "") << " ;\n\tlv2:scalePoint [\n";
    for (size_t i = 0; i < points.size(); ++i)
        block << "\t\trdfs:label \"" << points[i].first << "\" ;\n\t\trdf:value " << points[i].second << " ;\n"
              << (i + 1 < points.size() ? "\t], [\n" : "\t] .\n");
    return block;
}

// The same header begins every before and after text, so a script must leave it untouched.
const juce::String kHeader = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix plug:  <https://solvane.audio/plugins/vx9:> .\n\n";

/** The plug-in's own statement as JUCE's LV2 export writes it, cut down to what the bypass step
    reads: the parameter lists and one control port, the enabled port or another. */
juce::String pluginStatement (const std::vector<const char*>& parameters, bool enabledPort = true)
{
    // Both the patch:writable and patch:readable lists name the same parameters. With an empty
    // list both lines are left out, which matches what the bypass step should leave once it
    // removes the only parameter.
    juce::String block;
    block << "<https://solvane.audio/plugins/vx9>\n\ta lv2:Plugin ;\n";
    for (const auto* list : { "writable", "readable" })
    {
        if (parameters.empty())
            continue;
        block << "\tpatch:" << list;
        // The first item has no comma in front, and each later item gets " ," before its line
        // break. The result is one item per line, the layout the bypass step accepts.
        for (size_t i = 0; i < parameters.size(); ++i)
            block << (i == 0 ? "" : " ,") << "\n\t\tplug:" << parameters[i];
        block << " ;\n";
    }
    // The designation decides whether the bypass step goes ahead. With lv2:freeWheeling there is
    // no enabled port, and the "no enabled port" case expects a refusal.
    block << "\tlv2:port [\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:designation "
          << (enabledPort ? "lv2:enabled" : "lv2:freeWheeling") << " ;\n\t\tlv2:index 8 ;\n\t] .\n";
    return block;
}

// A plain float parameter with no scale points. Neither script should change it, so it appears
// unchanged in the expected output.
const juce::String kFloat = "plug:gain\n\ta lv2:Parameter ;\n\trdfs:label \"Gain\" ;\n\trdfs:range atom:Float ;\n"
                            "\tlv2:default -18 ;\n\tlv2:minimum -60 ;\n\tlv2:maximum 0 .\n";
} // namespace

TEST (Lv2ScalePointScript, RewritesNormalisedScalePointsToPlainIndicesOnce)
{
    // JUCE's form: scale point i of N at i / (N-1).
    const auto juce4 = enumeration ("mode", "3",
                                    { { "A", "0" }, { "B", "0.333333" }, { "C", "0.666667" }, { "D", "1" } });
    // Thirteen points put point i at i/12, printed to six significant digits. For example, point 5
    // is 5/12 = 0.416667, which is rewritten to 5.
    const auto juce13 = enumeration ("kind", "12",
                                     { { "k0", "0" },
                                       { "k1", "0.0833333" },
                                       { "k2", "0.166667" },
                                       { "k3", "0.25" },
                                       { "k4", "0.333333" },
                                       { "k5", "0.416667" },
                                       { "k6", "0.5" },
                                       { "k7", "0.583333" },
                                       { "k8", "0.666667" },
                                       { "k9", "0.75" },
                                       { "k10", "0.833333" },
                                       { "k11", "0.916667" },
                                       { "k12", "1" } });
    // What a host needs: scale point i at i.
    const auto plain4 = enumeration ("mode", "3", { { "A", "0" }, { "B", "1" }, { "C", "2" }, { "D", "3" } });
    const auto plain13 = enumeration ("kind", "12",
                                      { { "k0", "0" },
                                        { "k1", "1" },
                                        { "k2", "2" },
                                        { "k3", "3" },
                                        { "k4", "4" },
                                        { "k5", "5" },
                                        { "k6", "6" },
                                        { "k7", "7" },
                                        { "k8", "8" },
                                        { "k9", "9" },
                                        { "k10", "10" },
                                        { "k11", "11" },
                                        { "k12", "12" } });
    // With two points, i/(N-1) and i give the same values 0 and 1. The toggle therefore fits both
    // forms and comes out unchanged.
    const auto toggle = enumeration ("power", "1", { { "Off", "0" }, { "On", "1" } }, true);
    // The values 0.5 and 0.9 are neither i/3 nor i, so the script cannot tell which form the file
    // is in.
    const auto neitherForm = enumeration ("mode", "3", { { "A", "0" }, { "B", "0.5" }, { "C", "0.9" }, { "D", "1" } });
    // Four points in JUCE's form but with a maximum of 4. Plain indices would run 0 to 3, so the
    // maximum does not fit and the file must be refused.
    const auto wrongRange = enumeration ("mode", "4",
                                         { { "A", "0" }, { "B", "0.333333" }, { "C", "0.666667" }, { "D", "1" } });

    struct Case
    {
        const char* name;
        juce::String before;
        bool accepted;
        juce::String after; // when accepted
    };
    const Case cases[] = {
        { "as JUCE writes them", kHeader + kFloat + "\n" + toggle + "\n" + juce4 + "\n" + juce13, true,
          kHeader + kFloat + "\n" + toggle + "\n" + plain4 + "\n" + plain13 },
        { "already plain", kHeader + toggle + "\n" + plain4, true, kHeader + toggle + "\n" + plain4 },
        { "values in neither form", kHeader + neitherForm, false, {} },
        { "range that is not 0 to N-1", kHeader + wrongRange, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto first = runScript (c.before);
        if (! c.accepted)
        {
            // A refusal needs both a nonzero exit and an untouched file. If the file were half
            // rewritten, the next build would find it in neither form.
            EXPECT_NE (first.exitCode, 0) << first.output;
            EXPECT_EQ (first.ttlAfter, c.before) << "a refused file must be left as it was";
            continue;
        }
        EXPECT_EQ (first.exitCode, 0) << first.output;
        EXPECT_EQ (first.ttlAfter, c.after);

        // The steps run on every build over a file they may already have changed. A second run
        // must therefore succeed and leave the text as it was.
        const auto second = runScript (first.ttlAfter);
        EXPECT_EQ (second.exitCode, 0) << second.output;
        EXPECT_EQ (second.ttlAfter, first.ttlAfter);
    }
}

TEST (Lv2BypassScript, TakesTheBypassParameterOutOfTheHostsViewOnce)
{
    const auto bypass = enumeration ("bypass", "1", { { "Off", "0" }, { "On", "1" } }, true);
    const auto power = enumeration ("power", "1", { { "Off", "0" }, { "On", "1" } }, true);
    // An id that starts like the hidden one is another parameter.
    const auto bypassMode = enumeration ("bypassMode", "1", { { "Off", "0" }, { "On", "1" } }, true);
    const auto gain = kFloat;
    // The same content as the "last in its lists" case, except that the writable list sits on one
    // line. The replace changes only that list, and the step is expected to refuse this form.
    auto oneLine = kHeader + gain + "\n" + bypass + "\n" + pluginStatement ({ "gain", "bypass" });
    oneLine = oneLine.replace ("\tpatch:writable\n\t\tplug:gain ,\n\t\tplug:bypass ;",
                               "\tpatch:writable plug:gain , plug:bypass ;");

    struct Case
    {
        const char* name;
        juce::String before;
        bool accepted;
        juce::String after; // when accepted
    };
    // Hiding removes the bypass block and its entries in both lists, along with the comma before
    // it when it comes last. "bypassMode" has to survive even though its id starts with "bypass".
    const Case cases[] = {
        { "as JUCE writes it",
          kHeader + gain + "\n" + bypass + "\n" + power + "\n" + pluginStatement ({ "gain", "bypass", "power" }), true,
          kHeader + gain + "\n" + power + "\n" + pluginStatement ({ "gain", "power" }) },
        { "last in its lists", kHeader + gain + "\n" + bypass + "\n" + pluginStatement ({ "gain", "bypass" }), true,
          kHeader + gain + "\n" + pluginStatement ({ "gain" }) },
        { "the only parameter", kHeader + bypass + "\n" + pluginStatement ({ "bypass" }), true,
          kHeader + pluginStatement ({}) },
        { "already hidden, beside one whose id starts the same",
          kHeader + gain + "\n" + bypassMode + "\n" + pluginStatement ({ "gain", "bypassMode" }), true,
          kHeader + gain + "\n" + bypassMode + "\n" + pluginStatement ({ "gain", "bypassMode" }) },
        { "no enabled port to stand in for it",
          kHeader + gain + "\n" + bypass + "\n" + pluginStatement ({ "gain", "bypass" }, false),
          false,
          {} },
        { "lists in another form", oneLine, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto first = runScript (c.before, kHideBypass);
        if (! c.accepted)
        {
            EXPECT_NE (first.exitCode, 0) << first.output;
            EXPECT_EQ (first.ttlAfter, c.before) << "a refused file must be left as it was";
            continue;
        }
        EXPECT_EQ (first.exitCode, 0) << first.output;
        EXPECT_EQ (first.ttlAfter, c.after);

        // Applies the same idempotence check as the scale-point test, this time for the bypass
        // step.
        const auto second = runScript (first.ttlAfter, kHideBypass);
        EXPECT_EQ (second.exitCode, 0) << second.output;
        EXPECT_EQ (second.ttlAfter, first.ttlAfter);
    }
}

TEST (Lv2ScalePointScript, LeavesTheBuiltBundleAsItIs)
{
    // The build has run both steps already; a second run of either must find nothing to change.
    const auto built = juce::File (VX9_LV2_BUNDLE_PATH).getChildFile ("dsp.ttl").loadFileAsString();
    // An unreadable bundle file loads as empty text, and both scripts would leave empty text
    // unchanged. These checks make sure the comparison below runs on a real dsp.ttl that has scale
    // points and the threshold parameter.
    ASSERT_TRUE (built.contains ("lv2:scalePoint"));
    ASSERT_TRUE (built.contains ("plug:threshold"));
    // Each script runs on its own fresh copy of the built text, so one script's result never feeds
    // into the other.
    for (const auto* script : { &kScalePoints, &kHideBypass })
    {
        SCOPED_TRACE (script->path);
        const auto run = runScript (built, *script);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (run.ttlAfter, built);
    }
}
