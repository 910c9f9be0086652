/*
 * Collects a Learn report from a processor and renders it as text or JSON. readLearnReport reads
 * the stored measurements and whether a drive EQ table is present while holding the processor's
 * state lock, then reads each decided parameter in its own units together with its display text,
 * and finally refreshes and copies the TARGET view. The file, run, state-path and saved-state
 * fields are left for the caller to fill. learnReportText and learnReportJson only read the
 * finished struct, so both render the same figures.
 */
#include "cli/LearnReport.h"

#include "cli/CommandLine.h"
#include "cli/HostSetup.h"
#include "learn/NuanceNames.h"
#include "plugin/ParameterIds.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "state/StateCodecs.h"
#include "state/StateKeys.h"

#include <cmath>

namespace vx9::cli
{
namespace
{
// One parameter as read: the value in the parameter's own range and the text the parameter shows
// for it.
struct Reading
{
    float value = 0.0f;
    juce::String text;
};

// The parameter stores a normalised 0..1 value: convertFrom0to1 maps it into the parameter's
// range, and getText turns the same normalised value into display text of at most 64 characters.
// The id must name a parameter in the tree.
Reading readParameter (VX9AudioProcessor& processor, const juce::ParameterID& id)
{
    auto* parameter = processor.parameters.getParameter (id.getParamID());
    const float normalised = parameter->getValue();
    return { parameter->convertFrom0to1 (normalised), parameter->getText (normalised, 64) };
}

// The index is clamped to kCharacterAuto..kCharacterVca before the lookup, so an out-of-range
// value still reads an entry in that span.
juce::String characterName (int index)
{
    return params::characterChoices[juce::jlimit<int> (kCharacterAuto, kCharacterVca, index)];
}

// Clamped to kDriveTube..kDriveFet in the same way as characterName.
juce::String driveTypeName (int index)
{
    return params::driveTypeChoices[juce::jlimit<int> (kDriveTube, kDriveFet, index)];
}

// Rounds to a fixed number of decimals: fixed (12.345, 1) gives "12.3".
juce::String fixed (double value, int decimals)
{
    return juce::String (value, decimals);
}

/** A float as JSON with six significant digits, so that 0.22f reads as 0.22. */
juce::var number (double value)
{
    // The value is formatted as text and parsed back, so the JSON writer receives the double
    // closest to the short form instead of the float's full binary expansion.
    return formatNumber (value).getDoubleValue();
}

// With AUTO set, the character in force is the one AUTO chose. With a fixed setting, AUTO's choice
// is shown alongside it: set FET with AUTO on OPTO gives "FET, as set (AUTO would choose OPTO)".
juce::String characterLine (const LearnReport& r)
{
    if (r.characterSetting == kCharacterAuto)
        return characterName (r.character) + ", chosen by AUTO";
    return characterName (r.character) + ", as set (AUTO would choose " + characterName (r.autoCharacter) + ")";
}

// Example: targetDb 9.4, --target 12, learned 8.0, max 9.4 gives "9.4 dB of gain reduction
// (--target 12, the deepest this material reaches; learned 8.0 dB, reachable up to 9.4 dB)".
juce::String targetLine (const LearnReport& r)
{
    juce::String line = fixed (r.targetDb, 1) + " dB of gain reduction (";
    if (r.targetRequestedDb.has_value())
    {
        line << "--target " << formatNumber (*r.targetRequestedDb);
        // 0.05 dB is half of the 0.1 dB step this line shows, so a request that rounds to the
        // displayed target gets no note.
        if (*r.targetRequestedDb > r.targetDb + 0.05f)
            line << ", the deepest this material reaches";
        line << "; ";
    }
    line << "learned " << fixed (r.targetLearnedDb, 1) << " dB, reachable up to " << fixed (r.targetMaxDb, 1) << " dB)";
    return line;
}
} // namespace

// Only the two state-tree reads happen under the lock. The parameters, the characters and the
// target view are read after it is released.
LearnReport readLearnReport (VX9AudioProcessor& processor)
{
    LearnReport r;
    {
        const juce::ScopedLock lock (processor.stateLock);
        const auto& state = processor.parameters.state;
        // Measurements count only when loading succeeds and the loaded set is also marked valid.
        r.hasMeasurements = loadMeasurements (state, r.measurements, nullptr) && r.measurements.valid;
        // A missing property yields an empty string, which reads as no table.
        r.driveEqTable = state.getProperty (keys::driveEq).toString().isNotEmpty();
    }

    // Choice parameters come back as floats: the value is rounded and clamped into the list, so
    // 2.0 reads entry 2.
    const int source = juce::jlimit (0, params::sourceChoices.size() - 1,
                                     (int) std::lround (readParameter (processor, IDs::source).value));
    // Detail names depend on the source, so the nuance index is clamped against that source's own
    // list. std::max keeps the clamp's upper bound from dropping below zero when the list is
    // empty.
    const auto names = nuanceNames (source);
    const int nuance = (int) std::lround (readParameter (processor, IDs::nuance).value);
    r.source = params::sourceChoices[source];
    r.detail = names[juce::jlimit (0, std::max (0, names.size() - 1), nuance)];
    r.characterSetting = (int) std::lround (readParameter (processor, IDs::character).value);
    r.character = processor.effectiveCharacter();
    r.autoCharacter = processor.autoCharacter.load();

    // Stores the converted value and, when text is not null, the display text.
    const auto take = [&processor] (const juce::ParameterID& id, float& value, juce::String* text) {
        const auto reading = readParameter (processor, id);
        value = reading.value;
        if (text != nullptr)
            *text = reading.text;
    };
    take (IDs::threshold, r.thresholdDb, &r.thresholdText);
    take (IDs::ratio, r.ratio, &r.ratioText);
    take (IDs::attack, r.attackMs, &r.attackText);
    take (IDs::release, r.releaseMs, &r.releaseText);
    take (IDs::knee, r.kneePercent, &r.kneeText);
    take (IDs::mix, r.mixPercent, &r.mixText);
    take (IDs::drive, r.drivePercent, &r.driveText);
    // Switch parameters convert to 0 or 1, so anything above 0.5 reads as on.
    r.autoMakeup = readParameter (processor, IDs::autoMakeup).value > 0.5f;
    r.autoRelease = readParameter (processor, IDs::autoRelease).value > 0.5f;
    r.driveOn = readParameter (processor, IDs::driveOn).value > 0.5f;
    r.driveType = (int) std::lround (readParameter (processor, IDs::driveType).value);

    // Brings the view up to date before it is read, so TARGET reflects the current state.
    processor.refreshTargetView();
    const auto view = processor.targetView();
    // Without a target, the three target fields keep their zero defaults.
    r.hasTarget = view.available;
    if (r.hasTarget)
    {
        r.targetDb = view.viewDb;
        r.targetLearnedDb = view.baseDb;
        r.targetMaxDb = view.maxDb;
    }
    return r;
}

juce::String learnReportText (const LearnReport& r)
{
    juce::String out;
    const auto line = [&out] (const juce::String& text) { out << text << "\n"; };
    // Indents by two spaces and pads the label to 18 characters: row ("peak", "-3.1 dBFS") gives
    // "peak" followed by 14 spaces, then the value.
    const auto row = [&line] (const juce::String& label, const juce::String& value) {
        line ("  " + label.paddedRight (' ', 18) + value);
    };

    if (r.inputPath.isNotEmpty())
    {
        // Duration is length / sampleRate to three decimals: 441000 samples at 44100 Hz gives
        // "10.000 s".
        auto heading = "vx9: learned on " + quoted (r.inputPath) + " (" + fixed ((double) r.length / r.sampleRate, 3)
                       + " s, " + formatNumber (r.sampleRate) + " Hz, " + channelName (r.channels) + ")";
        if (r.run.has_value() && r.run->looped)
            heading << ", played in a loop";
        line (heading);
    }
    else
    {
        line ("vx9: learned data from " + quoted (r.statePath));
    }

    if (r.hasMeasurements)
    {
        const auto& m = r.measurements;
        line ("Measured");
        auto counted = fixed (m.seconds, 1) + " s of audio above -60 dBFS";
        // Heard time is the analyzed sample count over the rate: 661500 at 44100 Hz gives "15.00 s
        // heard". With loop playback this can exceed the file's length.
        if (r.run.has_value())
            counted << " (in " << fixed ((double) r.run->analyzedSamples / r.sampleRate, 2) << " s heard)";
        row ("counted", counted);
        row ("peak", fixed (m.peak, 1) + " dBFS");
        row ("RMS", fixed (m.rms, 1) + " dBFS");
        row ("crest", fixed (m.crest, 1) + " dB");
        row ("levels", "p50 " + fixed (m.p50, 1) + ", p95 " + fixed (m.p95, 1) + " dBFS (50 ms windows)");
        row ("rise", fixed (m.rise, 1) + " ms (median of " + juce::String (m.riseN) + ")");
        row ("onset rate", fixed (m.onsetRate, 2) + " per second");
    }

    line ("Decided for " + r.source + " / " + r.detail);
    row ("character", characterLine (r));
    row ("threshold", r.thresholdText);
    row ("ratio", r.ratioText);
    row ("attack", r.attackText);
    row ("release", r.releaseText + (r.autoRelease ? ", auto release On" : ", auto release Off"));
    // The knee shows HARD, a percentage or SOFT.
    const bool kneeIsNumber = r.kneeText.containsOnly ("0123456789.");
    row ("knee", r.kneeText + (kneeIsNumber ? " %" : "") + " (" + fixed (kneeDbOfPercent (r.kneePercent), 1) + " dB)");
    row ("mix", r.mixText);
    row ("auto makeup", r.autoMakeup ? "On" : "Off");
    row ("drive", r.driveText + " " + driveTypeName (r.driveType) + " (the drive switch is "
                      + (r.driveOn ? "On" : "Off") + "; Learn leaves it as it is)");
    // Falls back to "none" when the processor had no learned target.
    row ("TARGET", r.hasTarget ? targetLine (r) : juce::String ("none"));
    row ("drive EQ table", r.driveEqTable ? "measured" : "none");
    if (r.savedStatePath.isNotEmpty())
        row ("state saved", quoted (r.savedStatePath));
    return out;
}

// Each nested DynamicObject is released into a var, which then owns it. Absent parts are written
// as a void var, which JSON writes as null. The true flag passed to toString writes the whole
// object on one line.
juce::String learnReportJson (const LearnReport& r)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("file", r.inputPath.isNotEmpty() ? juce::var (r.inputPath) : juce::var());
    object->setProperty ("sampleRate", r.sampleRate);
    object->setProperty ("channels", r.channels);
    // A zero rate yields 0 here instead of a division by zero.
    object->setProperty ("durationSeconds", r.sampleRate > 0.0 ? (double) r.length / r.sampleRate : 0.0);

    if (r.run.has_value())
    {
        auto run = std::make_unique<juce::DynamicObject>();
        run->setProperty ("heardSeconds", (double) r.run->analyzedSamples / r.sampleRate);
        run->setProperty ("looped", r.run->looped);
        object->setProperty ("run", juce::var (run.release()));
    }
    else
    {
        object->setProperty ("run", {});
    }

    if (r.hasMeasurements)
    {
        const auto& m = r.measurements;
        auto mo = std::make_unique<juce::DynamicObject>();
        // Float measurements go through number() so they print in their short form. The counts
        // riseN and decayN are added unchanged below.
        const std::pair<const char*, float> fields[] = {
            { "seconds", m.seconds },
            { "peak", m.peak },
            { "rms", m.rms },
            { "crest", m.crest },
            { "p50", m.p50 },
            { "p75", m.p75 },
            { "p90", m.p90 },
            { "p95", m.p95 },
            { "rise", m.rise },
            { "decay", m.decay },
            { "onsetRate", m.onsetRate },
            { "onsetIvl", m.onsetIvl },
            { "hf", m.hf },
            { "sustain", m.sustain },
        };
        for (const auto& [name, value] : fields)
            mo->setProperty (name, number (value));
        mo->setProperty ("riseN", m.riseN);
        mo->setProperty ("decayN", m.decayN);
        object->setProperty ("measurements", juce::var (mo.release()));
    }
    else
    {
        object->setProperty ("measurements", {});
    }

    auto d = std::make_unique<juce::DynamicObject>();
    d->setProperty ("source", r.source);
    d->setProperty ("detail", r.detail);
    d->setProperty ("character", characterName (r.character));
    d->setProperty ("characterSetting", characterName (r.characterSetting));
    // True only when Character is set to AUTO. character and autoCharacter are then the same
    // choice.
    d->setProperty ("chosenByAuto", r.characterSetting == kCharacterAuto);
    d->setProperty ("autoCharacter", characterName (r.autoCharacter));
    d->setProperty ("thresholdDb", number (r.thresholdDb));
    d->setProperty ("ratio", number (r.ratio));
    d->setProperty ("attackMs", number (r.attackMs));
    d->setProperty ("releaseMs", number (r.releaseMs));
    d->setProperty ("kneePercent", number (r.kneePercent));
    // Derived from the percentage with the same kneeDbOfPercent call as the text report's knee
    // row.
    d->setProperty ("kneeDb", number (kneeDbOfPercent (r.kneePercent)));
    d->setProperty ("mixPercent", number (r.mixPercent));
    d->setProperty ("autoMakeup", r.autoMakeup);
    d->setProperty ("autoRelease", r.autoRelease);
    d->setProperty ("drivePercent", number (r.drivePercent));
    d->setProperty ("driveType", driveTypeName (r.driveType));
    d->setProperty ("driveOn", r.driveOn);
    object->setProperty ("decision", juce::var (d.release()));

    if (r.hasTarget)
    {
        auto t = std::make_unique<juce::DynamicObject>();
        t->setProperty ("db", number (r.targetDb));
        t->setProperty ("learnedDb", number (r.targetLearnedDb));
        t->setProperty ("maxDb", number (r.targetMaxDb));
        // Null when --target was not given.
        t->setProperty ("requestedDb", r.targetRequestedDb.has_value() ? number (*r.targetRequestedDb) : juce::var());
        object->setProperty ("target", juce::var (t.release()));
    }
    else
    {
        object->setProperty ("target", {});
    }
    object->setProperty ("driveEqTable", r.driveEqTable);
    object->setProperty ("stateSaved", r.savedStatePath.isNotEmpty() ? juce::var (r.savedStatePath) : juce::var());
    return juce::JSON::toString (juce::var (object.release()), true);
}
} // namespace vx9::cli
