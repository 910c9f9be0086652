// What hosts read about the plug-in from the LV2 bundle: its class, version, summary and Detail
// as an integer. The built bundle is read with serdi, an RDF reader independent of the build's
// own text steps; the step that writes it (cmake/DescribeLv2Plugin.cmake) runs on small bundles
// in the form JUCE 7.0.5 exports them.

#include "common/HostedFormats.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
const juce::File kBuiltBundle = vx9test::lv2BundleUnderTest();
const juce::String kUri { VX9_LV2_URI };

// The lv2core namespace without angle brackets, so checks build full IRIs as "<" + kLv2 + "Name>";
// kRdfType is already bracketed because N-Triples always writes IRIs in that form.
const juce::String kLv2 { "http://lv2plug.in/ns/lv2core#" };
const juce::String kRdfType { "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>" };

struct ProgramRun
{
    // Stays -1 when the program cannot start or does not finish, so an EXPECT_EQ on 0 fails in
    // those cases too.
    int exitCode = -1;
    juce::String output; // stdout and stderr
};

ProgramRun runProgram (const juce::StringArray& args)
{
    juce::ChildProcess child;
    ProgramRun run;
    if (! child.start (args))
    {
        ADD_FAILURE() << "cannot start " << args[0];
        return run;
    }
    // Reads the output before waiting, so the child's output is drained rather than left in the
    // pipe while the test waits.
    run.output = child.readAllProcessOutput();
    // A 60 s limit: on timeout the child is killed and the run comes back with exitCode -1.
    if (! child.waitForProcessToFinish (60000))
    {
        ADD_FAILURE() << args[0] << " did not finish";
        child.kill();
        return run;
    }
    run.exitCode = (int) child.getExitCode();
    return run;
}

/** The statements of a Turtle file as N-Triples lines, read by serdi. */
juce::StringArray triples (const juce::File& file)
{
    // N-Triples gives one statement per line with full IRIs and no prefixes, so a statement can be
    // matched as a whole line whatever prefixes the Turtle file used.
    const auto run = runProgram ({ "serdi", "-q", "-o", "ntriples", file.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0) << "serdi cannot read " << file.getFullPathName() << ":\n" << run.output;
    // trim drops the trailing newline so the last line read is a statement.
    return juce::StringArray::fromLines (run.output.trim());
}

/** Whether a statement "<subject> <predicate> object ." is among the lines. */
bool states (const juce::StringArray& lines, const juce::String& subject, const juce::String& predicate,
             const juce::String& object)
{
    // Exact whole-line match, including the " ." terminator; the object must be given in N-Triples
    // form, e.g. a bracketed IRI or a quoted, typed literal.
    return lines.contains ("<" + subject + "> " + predicate + " " + object + " .");
}

bool mentions (const juce::StringArray& lines, const juce::String& text)
{
    // A substring search, used to prove that nothing with a given text appears anywhere, e.g. any
    // mbox property.
    for (const auto& line : lines)
        if (line.contains (text))
            return true;
    return false;
}
} // namespace

TEST (Lv2Description, BuiltBundleTellsHostsWhatItIs)
{
    const auto dsp = triples (kBuiltBundle.getChildFile ("dsp.ttl"));
    const auto manifest = triples (kBuiltBundle.getChildFile ("manifest.ttl"));
    // Stops here if the URI is absent, since every later check would then fail for that one
    // reason.
    ASSERT_TRUE (mentions (dsp, kUri));

    // Filed with the compressors (a kind of dynamics plug-in), as a release: LV2 hides minor
    // version 0 and odd versions as development builds.
    EXPECT_TRUE (states (dsp, kUri, kRdfType, "<" + kLv2 + "CompressorPlugin>"));
    const auto integer = [] (int value) {
        return "\"" + juce::String (value) + "\"^^<http://www.w3.org/2001/XMLSchema#integer>";
    };
    EXPECT_TRUE (states (dsp, kUri, "<" + kLv2 + "minorVersion>", integer (200)));
    EXPECT_TRUE (states (dsp, kUri, "<" + kLv2 + "microVersion>", integer (0)));
    EXPECT_TRUE (states (dsp, kUri, "<http://www.w3.org/2000/01/rdf-schema#comment>", "\"" VX9_SUMMARY "\""));
    EXPECT_FALSE (mentions (dsp, "foaf/0.1/mbox"));

    // Detail: an integer from 0 to 7 without fixed labels (its names follow the source).
    const auto detail = kUri + ":nuance";
    EXPECT_TRUE (
        states (dsp, detail, "<http://www.w3.org/2000/01/rdf-schema#range>", "<http://lv2plug.in/ns/ext/atom#Int>"));
    EXPECT_TRUE (states (dsp, detail, "<" + kLv2 + "portProperty>", "<" + kLv2 + "integer>"));
    EXPECT_TRUE (states (dsp, detail, "<" + kLv2 + "maximum>", integer (7)));
    // A prefix match on subject and predicate, so any scale point on Detail fails, whatever its
    // value.
    EXPECT_FALSE (mentions (dsp, "<" + detail + "> <" + kLv2 + "scalePoint>"));
    EXPECT_FALSE (mentions (dsp, "<" + detail + "> <" + kLv2 + "portProperty> <" + kLv2 + "enumeration>"));

    // No nameless preset for hosts to list.
    EXPECT_TRUE (states (manifest, kUri, kRdfType, "<" + kLv2 + "Plugin>"));
    // The manifest must keep the plug-in entry but no preset entry.
    EXPECT_FALSE (mentions (manifest, "presets#Preset"));
}

namespace
{
/** A bundle's two files in the form JUCE 7.0.5 exports them, with Detail written as `detail`. */
struct ExportedBundle
{
    juce::String dsp, manifest;
};

// Detail as the export writes it: a Float range from 0 to 7, no integer property.
const juce::String kFloatDetail = "plug:nuance\n"
                                  "\ta lv2:Parameter ;\n"
                                  "\trdfs:label \"Detail\" ;\n"
                                  "\trdfs:range atom:Float ;\n"
                                  "\tlv2:default 0 ;\n"
                                  "\tlv2:minimum 0 ;\n"
                                  "\tlv2:maximum 7 .\n\n";

// Detail as two labelled choices with an enumeration property and "maximum 1" followed by a tab
// before the semicolon, as the export writes it.
const juce::String kChoiceDetail = "plug:nuance\n"
                                   "\ta lv2:Parameter ;\n"
                                   "\trdfs:label \"Detail\" ;\n"
                                   "\trdfs:range atom:Float ;\n"
                                   "\tlv2:default 0 ;\n"
                                   "\tlv2:minimum 0 ;\n"
                                   "\tlv2:maximum 1\t ;\n"
                                   "\tlv2:portProperty lv2:enumeration ;\n"
                                   "\tlv2:scalePoint [\n"
                                   "\t\trdfs:label \"Gentle\" ;\n"
                                   "\t\trdf:value 0 ;\n"
                                   "\t], [\n"
                                   "\t\trdfs:label \"Strong\" ;\n"
                                   "\t\trdf:value 1 ;\n"
                                   "\t] .\n\n";

ExportedBundle exported (const juce::String& detail)
{
    // The plug-in with version 3.4, a description, and a maintainer whose mbox is empty and whose
    // homepage must survive.
    const juce::String plugin = "<urn:vx9:test>\n"
                                "\ta lv2:Plugin ;\n"
                                "\tdoap:name \"VX-9\" ;\n"
                                "\tdoap:description \"VX-9  Adaptive Compressor\" ;\n"
                                "\tlv2:minorVersion 3 ;\n"
                                "\tlv2:microVersion 4 ;\n"
                                "\tdoap:maintainer [\n"
                                "\t\ta foaf:Person ;\n"
                                "\t\tfoaf:name \"SOLVANE\" ;\n"
                                "\t\tfoaf:homepage <https://solvane.example> ;\n"
                                "\t\tfoaf:mbox <> ;\n"
                                "\t] ;\n"
                                "\tlv2:port [ lv2:index 0 ] .\n";
    // The plug-in entry followed by a preset with an empty label, the entry the describing step is
    // expected to remove.
    const juce::String manifest = "<urn:vx9:test>\n"
                                  "\ta lv2:Plugin ;\n"
                                  "\trdfs:seeAlso <dsp.ttl> .\n"
                                  "\n"
                                  "<urn:vx9:test:preset1>\n"
                                  "\ta pset:Preset ;\n"
                                  "\tlv2:appliesTo <urn:vx9:test> ;\n"
                                  "\trdfs:label \"\" ;\n"
                                  "\tstate:state [ <urn:vx9:test:Program> \"0\"^^xsd:int ; ] .\n";
    // Only the lv2: prefix is declared; these files are checked as text by the describing step and
    // are never passed to serdi.
    return { "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n\n" + detail + plugin, manifest };
}

struct DescribeRun
{
    int exitCode = -1;
    juce::String output;
    ExportedBundle after;
};

/** Runs the describing step on a temporary bundle holding the given files. */
DescribeRun describe (const ExportedBundle& bundle)
{
    // TemporaryFile only supplies a fresh path; the directory is made there below and removed with
    // its files by deleteRecursively at the end.
    juce::TemporaryFile folder;
    const auto dir = folder.getFile();
    DescribeRun run;
    // Stops at the first failed step; the run then keeps exitCode -1, which fails the callers'
    // checks.
    if (! dir.createDirectory() || ! dir.getChildFile ("dsp.ttl").replaceWithText (bundle.dsp, false, false, "\n")
        || ! dir.getChildFile ("manifest.ttl").replaceWithText (bundle.manifest, false, false, "\n"))
    {
        ADD_FAILURE() << "cannot write a bundle in " << dir.getFullPathName();
        return run;
    }
    // CMake script mode: the -D definitions must come before -P to be seen by the script.
    // INTEGER_PARAMETERS names the parameter whose description is turned into an integer.
    const auto program = runProgram ({ VX9_CMAKE_COMMAND, "-DBUNDLE_DIR=" + dir.getFullPathName(), "-DVERSION=1.2.3",
                                       "-DSUMMARY=A compressor.", "-DINTEGER_PARAMETERS=nuance", "-P",
                                       VX9_DESCRIBE_SCRIPT });
    run.exitCode = program.exitCode;
    run.output = program.output;
    // Read back whatever is there, also after a failure, so a refused bundle can be compared with
    // what was written.
    run.after = { dir.getChildFile ("dsp.ttl").loadFileAsString(),
                  dir.getChildFile ("manifest.ttl").loadFileAsString() };
    dir.deleteRecursively();
    return run;
}
} // namespace

TEST (Lv2Description, ScriptDescribesJucesExportOnce)
{
    // The expected Detail: Int range, the export's maximum, an integer port property, and no
    // choices or enumeration.
    const juce::String described = "plug:nuance\n"
                                   "\ta lv2:Parameter ;\n"
                                   "\trdfs:label \"Detail\" ;\n"
                                   "\trdfs:range atom:Int ;\n"
                                   "\tlv2:default 0 ;\n"
                                   "\tlv2:minimum 0 ;\n"
                                   "\tlv2:maximum 7 ;\n"
                                   "\tlv2:portProperty lv2:integer .\n\n";

    struct Case
    {
        const char* name;
        juce::String detail;
        juce::String expectedDetail;
    };
    const Case cases[] = {
        { "Detail as a float", kFloatDetail, described },
        { "Detail as choices", kChoiceDetail, described.replace ("maximum 7", "maximum 1") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto first = describe (exported (c.detail));
        ASSERT_EQ (first.exitCode, 0) << first.output;
        const auto& dsp = first.after.dsp;
        EXPECT_TRUE (dsp.contains (c.expectedDetail)) << dsp;
        // 1.2.3 as even numbers that grow with every release: 2 * 102 and 2 * 3.
        EXPECT_TRUE (dsp.contains ("\n\ta lv2:Plugin , lv2:CompressorPlugin ;\n\tdoap:name ")) << dsp;
        EXPECT_TRUE (dsp.contains ("\tlv2:minorVersion 204 ;\n\tlv2:microVersion 6 ;\n")) << dsp;
        EXPECT_TRUE (dsp.contains ("\tdoap:description \"VX-9  Adaptive Compressor\" ;\n"
                                   "\trdfs:comment \"A compressor.\" ;\n"))
            << dsp;
        // The mbox line goes while the homepage stays, and the maintainer block still closes with
        // "] ;".
        EXPECT_FALSE (dsp.contains ("mbox")) << dsp;
        EXPECT_TRUE (dsp.contains ("foaf:homepage <https://solvane.example> ;\n\t] ;")) << dsp;
        // Exact comparison: the manifest keeps only the plug-in entry; the nameless preset and its
        // blank line are gone.
        EXPECT_EQ (first.after.manifest, "<urn:vx9:test>\n\ta lv2:Plugin ;\n\trdfs:seeAlso <dsp.ttl> .\n");

        // Running the step again on its own output must change neither file, so describing twice
        // equals describing once.
        const auto second = describe (first.after);
        EXPECT_EQ (second.exitCode, 0) << second.output;
        EXPECT_EQ (second.after.dsp, first.after.dsp);
        EXPECT_EQ (second.after.manifest, first.after.manifest);
    }
}

TEST (Lv2Description, ScriptStopsTheBuildOnAnExportItDoesNotKnow)
{
    struct Case
    {
        const char* name;
        ExportedBundle bundle;
    };
    // A known-good bundle; each case below removes or alters one piece of it.
    const auto plain = exported (kFloatDetail);
    const Case cases[] = {
        { "no Detail", exported ({}) },
        { "Detail with a fractional range", exported (kFloatDetail.replace ("maximum 7", "maximum 7.5")) },
        { "no version", { plain.dsp.replace ("\tlv2:minorVersion 3 ;\n", ""), plain.manifest } },
        { "no description", { plain.dsp.replace ("\tdoap:description", "\tdoap:shortdesc"), plain.manifest } },
        { "a nameless entry in another form",
          { plain.dsp, plain.manifest.replace ("\tlv2:appliesTo <urn:vx9:test> ;\n", "") } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto run = describe (c.bundle);
        // A refusal must fail the script, name DescribeLv2Plugin in its message and leave both
        // files byte for byte as written.
        EXPECT_NE (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("DescribeLv2Plugin")) << run.output;
        EXPECT_EQ (run.after.dsp, c.bundle.dsp) << "a refused bundle must be left as it was";
        EXPECT_EQ (run.after.manifest, c.bundle.manifest);
    }
}
