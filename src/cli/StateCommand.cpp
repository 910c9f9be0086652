/*
 * Implements 'vx9 state show'. runStateCommand parses the command line, reads the file and rejects
 * it if stateProblem finds a fault. readReport then decodes the blob into a value tree and
 * collects a StateReport, which toText or toJson renders. To format values, readReport uses a
 * freshly made processor's parameters, and it checks each learned text with probeTexts, which runs
 * the plug-in's own profile reader on altered copies of the tree. Values are shown as stored, with
 * absent or non-numeric properties kept as empty optionals.
 */
#include "cli/StateCommand.h"

#include "cli/CommandLine.h"
#include "cli/OptionParser.h"
#include "cli/StateFile.h"
#include "learn/NuanceNames.h"
#include "plugin/ParameterIds.h"
#include "plugin/ParameterTable.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "state/Baselines.h"
#include "state/LoudnessProfileReader.h"
#include "state/StateBlob.h"
#include "state/StateCodecs.h"
#include "state/StateKeys.h"

#include <cmath>
#include <optional>

namespace vx9::cli
{
// The JSON keys this help text lists are the top-level keys toJson writes.
juce::String stateHelp()
{
    return "Usage: vx9 state show FILE [--json]\n"
           "\n"
           "Prints what a saved VX-9 plug-in state holds. FILE is the exact bytes a host\n"
           "stores for the plug-in (as 'vx9 process --save-state' writes them): the\n"
           "framework's binary XML (\"VC2!\", a length, the XML text), or a VST3 preset\n"
           "(.vstpreset) or an LV2 state in Turtle (as Ardour saves state.ttl) holding it.\n"
           "FILE may be a pipe (a shell's <(...)); a FIFO that nothing writes to reads as\n"
           "empty, and no input is read past 256 MB.\n"
           "\n"
           "  parameters     the sixteen values, as the plug-in shows them\n"
           "  learned data   what the last Learn measured (levels, transients, brightness),\n"
           "                 its level trace (steps, hop, rate, duration), and whether the\n"
           "                 makeup curves, the level histogram and the drive EQ table are\n"
           "                 present and readable; the learn identifier\n"
           "  target         the TARGET gain reduction in dB\n"
           "  applied        the source, detail and character the learned settings were\n"
           "                 applied for\n"
           "  baselines      the value the system last wrote into each of the eleven\n"
           "                 controls that carry one\n"
           "\n"
           "What the file holds is shown as it is, before the repairs the plug-in makes when\n"
           "it loads a state (missing baselines filled, Detail clamped and so on).\n"
           "\n"
           "Options:\n"
           "  --json       print one JSON object with the keys file, bytes, formatVersion,\n"
           "               parameters and parameterTexts (by id), learned (null without\n"
           "               learned data), targetDb, applied and baselines (by id); what the\n"
           "               file lacks is null\n"
           "  -h, --help   show this help\n"
           "\n"
           "Exit status: 0 done; 1 the file could not be read or is not a VX-9 plug-in\n"
           "state; 2 bad command line.\n";
}

namespace
{
/** A root property as a finite number, or nothing when absent or not a number. */
std::optional<double> numberOf (const juce::ValueTree& tree, const juce::Identifier& key)
{
    // An absent key and a property that is not a finite number both come back empty. The NaN
    // fallback turns an unreadable property into NaN so the isfinite check catches it together
    // with infinities.
    const auto* v = tree.getPropertyPointer (key);
    if (v == nullptr)
        return std::nullopt;
    const double d = readDoubleProperty (*v, std::nan (""));
    if (! std::isfinite (d))
        return std::nullopt;
    return d;
}

// Whole numbers below 1e9 in magnitude become ints so that JSON prints 3 rather than 3.0. The
// bound keeps the cast within int range. 2.5 or 3e9 stay doubles, and an empty value becomes JSON
// null.
juce::var jsonOf (std::optional<double> value)
{
    if (! value.has_value())
        return {};
    if (*value == std::floor (*value) && std::abs (*value) < 1.0e9)
        return (int) *value;
    return *value;
}

// Whole numbers below 1e15 are printed through int64, so large whole identifiers keep every digit
// instead of passing through formatNumber. Other values go through formatNumber, and an absent one
// reads "none".
juce::String textOf (std::optional<double> value)
{
    if (! value.has_value())
        return "none";
    if (*value == std::floor (*value) && std::abs (*value) < 1.0e15)
        return juce::String ((juce::int64) *value);
    return formatNumber (*value);
}

/** Whether each learned text would be read by the plug-in: every text is tried on a copy of the
    state whose other texts are replaced by ones known to read, because the profile reader
    gives nothing for a profile with any unreadable part. */
struct LearnedTexts
{
    // Present means the property's text is non-empty. Readable means the probe with that text came
    // back valid.
    bool curvesPresent = false, curvesReadable = false;
    // The number of '|'-separated parts, used only to choose how the curves are described.
    int curveCount = 0;
    bool histogramPresent = false, histogramReadable = false;
    // Counts the bins with positive weight in the histogram the reader returned.
    int histogramBins = 0;
    bool driveEqPresent = false, driveEqReadable = false;
    // The decoded table, which is printed only when driveEqReadable is true.
    DriveEqTable driveEq;
};

LearnedTexts probeTexts (const juce::ValueTree& state)
{
    // A curve rising by 1 at each point, encoded with the plug-in's own writer. It replaces the
    // state's curve text in probes of the other texts.
    MakeupCurve flat;
    flat.valid = true;
    for (int i = 0; i < kMakeupCurvePoints; ++i)
        flat.grDb[(size_t) i] = (float) i;
    const auto goodCurve = makeupCurveToText (flat);
    const juce::String goodHistogram ("40:1:10.000");

    // Each probe copies the state, marks it as learned, and replaces the curve and histogram texts
    // except the one under test. Whether the result is valid therefore depends on the tested text.
    // The caller's tree is never modified.
    auto probe = [&] (const juce::Identifier& key) {
        auto copy = state.createCopy();
        copy.setProperty (keys::valid, true, nullptr);
        if (key != keys::makeupCurve)
            copy.setProperty (keys::makeupCurve, goodCurve, nullptr);
        if (key != keys::makeupHist)
            copy.setProperty (keys::makeupHist, goodHistogram, nullptr);
        return readLoudnessProfile (copy);
    };

    LearnedTexts t;
    const auto curves = state.getProperty (keys::makeupCurve).toString();
    t.curvesPresent = curves.isNotEmpty();
    if (t.curvesPresent)
    {
        // Curve readability is judged by the whole profile's validity.
        t.curvesReadable = probe (keys::makeupCurve).valid;
        t.curveCount = juce::StringArray::fromTokens (curves, "|", "").size();
    }
    t.histogramPresent = state.getProperty (keys::makeupHist).toString().isNotEmpty();
    if (t.histogramPresent)
    {
        const auto profile = probe (keys::makeupHist);
        // The histogram must pass both the profile's validity and its own.
        t.histogramReadable = profile.valid && profile.makeupHist.valid;
        for (float w : profile.makeupHist.weight)
            t.histogramBins += w > 0.0f ? 1 : 0;
    }
    t.driveEqPresent = state.getProperty (keys::driveEq).toString().isNotEmpty();
    if (t.driveEqPresent)
    {
        const auto profile = probe (keys::driveEq);
        // Only the table's own validity flag counts here, not the whole profile's.
        t.driveEqReadable = profile.driveEq.valid;
        t.driveEq = profile.driveEq;
    }
    return t;
}

/** Everything the command shows, read from the file's tree. */
struct StateReport
{
    juce::String path;
    juce::int64 bytes = 0;
    std::optional<double> formatVersion;

    struct Parameter
    {
        juce::String id, text;
        std::optional<double> value;
    };
    std::vector<Parameter> parameters;
    bool knownParameters = false;

    bool learnedFlag = false;      // the state says a Learn completed
    bool measurementsRead = false; // and its trace decodes
    LearnMeasurements measurements;
    LearnedTexts texts;
    std::optional<double> learnId, targetDb, appliedSource, appliedNuance, appliedCharacter;
    std::vector<std::pair<juce::String, std::optional<double>>> baselines;
};

StateReport readReport (const juce::String& path, const juce::MemoryBlock& blob)
{
    StateReport r;
    r.path = path;
    r.bytes = (juce::int64) blob.getSize();

    // The caller ran stateProblem on this same blob before calling, and the dereference below
    // relies on that check.
    auto xml = xmlFromStateBlob (blob.getData(), blob.getSize());
    const auto tree = treeFromXml (*xml); // checked by the caller
    r.formatVersion = numberOf (tree, kStateVersionKey);

    // The plug-in formats the values; Detail names its values by the state's source.
    VX9AudioProcessor processor;
    // The stored source is clamped and rounded (2.6 becomes 3) and given to the throwaway
    // processor before any text is formatted, so Detail's text uses that source's names.
    float source = 0.0f;
    if (paramValueInTree (tree, IDs::source.getParamID(), source) && std::isfinite (source))
        processor.currentSourceIndex->store (juce::roundToInt (juce::jlimit (0.0f, 12.0f, source)));
    // One entry per parameter-table row, in table order. Parameters the tree lacks are still
    // listed, with the text "missing".
    for (const auto& info : vx9::parameterTable())
    {
        StateReport::Parameter p;
        p.id = info.id.getParamID();
        float value = 0.0f;
        if (paramValueInTree (tree, p.id, value))
        {
            // Set for any parameter found in the tree, even a non-number, so the "holds none" note
            // appears only when none is found at all.
            r.knownParameters = true;
            if (std::isfinite (value))
            {
                // Going through formatNumber gets rid of float noise: a float 0.22 stored as
                // 0.2199999988 reads back as 0.22.
                p.value = formatNumber (value).getDoubleValue(); // a float: six significant digits
                auto* parameter = processor.parameters.getParameter (p.id);
                // Text is produced by the parameter's own getText at the normalised value, up to
                // 64 characters. A value outside the parameter's range also gets the stored number
                // appended.
                p.text = parameter->getText (parameter->convertTo0to1 (value), 64);
                if (value < parameter->getNormalisableRange().start || value > parameter->getNormalisableRange().end)
                    p.text << " (stored " << formatNumber (value) << ", outside the range)";
            }
            else
            {
                p.text = "not a number";
            }
        }
        else
        {
            p.text = "missing";
        }
        r.parameters.push_back (p);
    }

    // A missing valid property reads as false, meaning no Learn was recorded.
    r.learnedFlag = (bool) tree.getProperty (keys::valid, false);
    r.measurementsRead = loadMeasurements (tree, r.measurements, nullptr);
    r.texts = probeTexts (tree);
    r.learnId = numberOf (tree, keys::learnId);
    r.targetDb = numberOf (tree, keys::targetDb);
    r.appliedSource = numberOf (tree, keys::appliedSource);
    r.appliedNuance = numberOf (tree, keys::appliedNuance);
    r.appliedCharacter = numberOf (tree, keys::appliedCharacter);
    // One entry per baseline entry, keyed by its parameter ID. A missing or non-numeric value
    // stays empty.
    for (const auto& e : baseline::entries())
        r.baselines.push_back ({ e.paramId, numberOf (tree, *e.key) });
    return r;
}

//==============================================================================
juce::String fixed (double value, int decimals)
{
    return juce::String (value, decimals);
}

juce::String appliedText (const StateReport& r)
{
    juce::StringArray parts;
    // An absent source becomes -1. Detail names then fall back to source 0's list through the max
    // below, and names that come out empty print as "?".
    const auto source = r.appliedSource.has_value() ? (int) *r.appliedSource : -1;
    const auto nameOr = [] (const juce::String& name) { return name.isNotEmpty() ? name : juce::String ("?"); };
    if (r.appliedSource.has_value())
        parts.add ("source " + nameOr (params::sourceChoices[source]) + " (" + juce::String (source) + ")");
    if (r.appliedNuance.has_value())
    {
        const int n = (int) *r.appliedNuance;
        const auto names = nuanceNames (std::max (source, 0));
        // An index outside the names list prints as "?" and keeps its number.
        parts.add ("detail " + nameOr (juce::isPositiveAndBelow (n, names.size()) ? names[n] : juce::String()) + " ("
                   + juce::String (n) + ")");
    }
    if (r.appliedCharacter.has_value())
    {
        const int c = (int) *r.appliedCharacter;
        parts.add ("character " + nameOr (params::characterChoices[c]) + " (" + juce::String (c) + ")");
    }
    return parts.isEmpty() ? juce::String ("none") : parts.joinIntoString (", ");
}

// Three outcomes: absent, present but rejected by the reader, or present with an optional detail
// in parentheses.
juce::String presence (bool present, bool readable, const juce::String& detail)
{
    if (! present)
        return "absent";
    if (! readable)
        return "present but unreadable (the plug-in ignores it)";
    return "present" + (detail.isNotEmpty() ? " (" + detail + ")" : juce::String());
}

juce::String toText (const StateReport& r)
{
    juce::String out;
    auto line = [&out] (const juce::String& text) { out << text << "\n"; };
    // Labels are padded to 16 columns so the values line up.
    auto row = [&line] (const juce::String& label, const juce::String& value) {
        line ("  " + label.paddedRight (' ', 16) + value);
    };

    line (quoted (r.path) + ": VX-9 plug-in state, format version "
          + (r.formatVersion.has_value() ? formatNumber (*r.formatVersion) : juce::String ("not given")) + " ("
          + juce::String (r.bytes) + " bytes)");
    // A tree holding none of the parameters can still pass stateProblem, so the output says so.
    if (! r.knownParameters)
        line ("note: the state holds none of VX-9's parameters; the plug-in would load its defaults");

    line ("");
    line ("Parameters");
    for (const auto& p : r.parameters)
        row (p.id, p.text);

    line ("");
    if (! r.learnedFlag)
    {
        line ("Learned data: none");
    }
    else
    {
        line ("Learned data");
        if (! r.measurementsRead)
        {
            row ("measurements",
                 "stored, but the level trace does not decode: the plug-in treats the state as without learned data");
        }
        else
        {
            const auto& m = r.measurements;
            const auto& t = m.trace;
            row ("measured", fixed (m.seconds, 1) + " s of audio above -60 dBFS");
            row ("levels", "p50 " + fixed (m.p50, 1) + ", p75 " + fixed (m.p75, 1) + ", p90 " + fixed (m.p90, 1)
                               + ", p95 " + fixed (m.p95, 1) + ", peak " + fixed (m.peak, 1) + ", RMS "
                               + fixed (m.rms, 1) + " dBFS; crest " + fixed (m.crest, 1) + " dB");
            row ("transients", "rise " + fixed (m.rise, 1) + " ms (" + juce::String (m.riseN) + " measured), decay "
                                   + fixed (m.decay, 1) + " ms (" + juce::String (m.decayN) + " measured), "
                                   + fixed (m.onsetRate, 2) + " onsets/s, interval " + fixed (m.onsetIvl, 0) + " ms");
            row ("tone", "high-frequency share " + fixed (m.hf, 2) + ", sustain " + fixed (m.sustain, 2));
            // Peak codes of 0 count as silent. The loudest code converts as code × 0.5 − 100: code
            // 160 gives −20.0 dBFS, and a loudest code of 0 prints "silence". The trace length is
            // steps × hop / rate, so 1000 steps of 480 samples at 48000 Hz gives 10.000 s.
            size_t silent = 0;
            int loudest = 0;
            for (size_t i = 0; i < t.peakCodes.size(); ++i)
            {
                silent += t.peakCodes[i] == 0 ? 1 : 0;
                loudest = std::max (loudest, (int) t.peakCodes[i]);
            }
            row ("level trace",
                 juce::String ((juce::int64) t.peakCodes.size()) + " steps of " + juce::String (t.hopSamples)
                     + " samples at " + formatNumber (t.sampleRate) + " Hz ("
                     + fixed ((double) t.peakCodes.size() * t.hopSamples / t.sampleRate, 3) + " s), "
                     + juce::String (juce::roundToInt (100.0 * (double) silent / (double) t.peakCodes.size()))
                     + " % silent, loudest peak "
                     + (loudest > 0 ? fixed (loudest * 0.5 - 100.0, 1) + " dBFS" : juce::String ("silence")));
        }
        const auto& x = r.texts;
        // A single curve is described as shared by all characters, and any other count is
        // described as the three characters.
        row ("makeup curves", presence (x.curvesPresent, x.curvesReadable,
                                        x.curveCount == 1 ? "one curve for all characters" : "OPTO, FET, VCA"));
        row ("histogram", presence (x.histogramPresent, x.histogramReadable, juce::String (x.histogramBins) + " bins"));
        row ("drive EQ", presence (x.driveEqPresent, x.driveEqReadable, {}));
        // One row per drive type. Its amounts start at index 1, so the first entry of
        // kDriveEqAmountPct is skipped, and the row's label lists the other four.
        if (x.driveEqReadable)
            for (int k = 0; k < kDriveTypes; ++k)
            {
                juce::StringArray gains;
                for (size_t a = 1; a < kDriveEqAmountPct.size(); ++a)
                    gains.add (fixed (x.driveEq.makeupDb[(size_t) k][a], 2));
                row ("", params::driveTypeChoices[k].paddedRight (' ', 12) + gains.joinIntoString (" / ")
                             + " dB at 10 / 25 / 50 / 100 %");
            }
        row ("learn id", textOf (r.learnId));
    }

    line ("");
    line ("Target: " + (r.targetDb.has_value() ? fixed (*r.targetDb, 2) + " dB" : juce::String ("none")));
    line ("Applied: " + appliedText (r));
    line ("");
    line ("Baselines");
    // Baselines missing from the state print "none".
    for (const auto& [id, value] : r.baselines)
        row (id, textOf (value));
    return out;
}

juce::String toJson (const StateReport& r)
{
    // Each DynamicObject is released into a var, which takes ownership through reference counting,
    // so nothing leaks when the objects are nested.
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("file", r.path);
    object->setProperty ("bytes", r.bytes);
    object->setProperty ("formatVersion", jsonOf (r.formatVersion));

    auto values = std::make_unique<juce::DynamicObject>();
    auto texts = std::make_unique<juce::DynamicObject>();
    for (const auto& p : r.parameters)
    {
        values->setProperty (p.id, jsonOf (p.value));
        texts->setProperty (p.id, p.text);
    }
    object->setProperty ("parameters", juce::var (values.release()));
    object->setProperty ("parameterTexts", juce::var (texts.release()));

    // "learned" is JSON null when the state records no completed Learn. Otherwise it is an object
    // whose measurements and trace are null when the trace fails to decode.
    if (r.learnedFlag)
    {
        auto learned = std::make_unique<juce::DynamicObject>();
        learned->setProperty ("measurementsReadable", r.measurementsRead);
        if (r.measurementsRead)
        {
            const auto& m = r.measurements;
            auto mo = std::make_unique<juce::DynamicObject>();
            // Each float goes through formatNumber and then jsonOf, so 0.22 prints as 0.22 and
            // whole values print as integers.
            const std::pair<const char*, float> fields[] = {
                { "p50", m.p50 },           { "p75", m.p75 },
                { "p90", m.p90 },           { "p95", m.p95 },
                { "peak", m.peak },         { "rms", m.rms },
                { "crest", m.crest },       { "rise", m.rise },
                { "decay", m.decay },       { "onsetRate", m.onsetRate },
                { "onsetIvl", m.onsetIvl }, { "hf", m.hf },
                { "sustain", m.sustain },   { "seconds", m.seconds },
            };
            // Stored as floats: six significant digits, so that 0.22 reads as 0.22.
            for (const auto& [name, value] : fields)
                mo->setProperty (name, jsonOf (formatNumber (value).getDoubleValue()));
            mo->setProperty ("riseN", m.riseN);
            mo->setProperty ("decayN", m.decayN);
            learned->setProperty ("measurements", juce::var (mo.release()));

            auto trace = std::make_unique<juce::DynamicObject>();
            trace->setProperty ("steps", (juce::int64) m.trace.peakCodes.size());
            trace->setProperty ("hopSamples", m.trace.hopSamples);
            trace->setProperty ("sampleRate", jsonOf (m.trace.sampleRate));
            trace->setProperty ("seconds", (double) m.trace.peakCodes.size() * m.trace.hopSamples / m.trace.sampleRate);
            learned->setProperty ("trace", juce::var (trace.release()));
        }
        else
        {
            learned->setProperty ("measurements", {});
            learned->setProperty ("trace", {});
        }
        // Unlike the text report, these flags do not tell an absent text from an unreadable one:
        // both give false.
        learned->setProperty ("hasMakeupCurves", r.texts.curvesPresent && r.texts.curvesReadable);
        learned->setProperty ("hasHistogram", r.texts.histogramPresent && r.texts.histogramReadable);
        learned->setProperty ("hasDriveEq", r.texts.driveEqPresent && r.texts.driveEqReadable);
        learned->setProperty ("learnId", jsonOf (r.learnId));
        object->setProperty ("learned", juce::var (learned.release()));
    }
    else
    {
        object->setProperty ("learned", {});
    }
    object->setProperty ("targetDb", jsonOf (r.targetDb));

    auto applied = std::make_unique<juce::DynamicObject>();
    applied->setProperty ("source", jsonOf (r.appliedSource));
    applied->setProperty ("nuance", jsonOf (r.appliedNuance));
    applied->setProperty ("character", jsonOf (r.appliedCharacter));
    object->setProperty ("applied", juce::var (applied.release()));

    auto bases = std::make_unique<juce::DynamicObject>();
    for (const auto& [id, value] : r.baselines)
        bases->setProperty (id, jsonOf (value));
    object->setProperty ("baselines", juce::var (bases.release()));

    // The true argument asks JSON::toString for the whole object on one line.
    return juce::JSON::toString (juce::var (object.release()), true);
}
} // namespace

// The order of steps is required: options parse, the subcommand must be "show" with one file,
// extra words are refused, then the file is read and checked by stateProblem. Only a blob that
// passes that check reaches readReport, which relies on it.
int runStateCommand (const juce::StringArray& args)
{
    bool json = false;
    OptionParser parser ("state");
    // parse returns the words that are not options, and --json sets json as a side effect.
    const auto positionals = parser.flag ("--json", json).parse (args);
    if (positionals.isEmpty())
        usageError ("state", "missing what to do (show)");
    if (positionals[0] != "show")
        usageError ("state", "unknown state command '" + positionals[0] + "'");
    if (positionals.size() < 2)
        usageError ("state", "missing state file to show");
    parser.rejectExtraPositionals (positionals, 2);

    const auto path = positionals[1];
    const auto blob = readStateFile (resolvePath (path), path);
    if (const auto problem = stateProblem (blob); problem.isNotEmpty())
        runError (quoted (path) + " is not a VX-9 plug-in state: " + problem);

    const auto report = readReport (path, blob);
    // JSON goes through printOut, while the text report is written straight to stdout.
    if (json)
        printOut (toJson (report));
    else
        std::fputs (toText (report).toRawUTF8(), stdout);
    return kExitOk;
}
} // namespace vx9::cli
