/*
 * Turns command-line text into parameter values. findParameter locates a parameter by id.
 * parseParameterValue branches on the parameter's kind and accepts a plain number, a number with
 * the parameter's unit, or one of the texts the parameter shows; its result is a normalised value,
 * and anything else is a value error listing what is accepted. readAssignments checks every --set
 * word early but defers Detail values, and moves Source settings to the front. applySettings then
 * applies the values in order, refreshing the processor's shared source index before each one, so
 * a deferred Detail text is read against the Source already set.
 */
#include "cli/ParameterValues.h"

#include "cli/CommandLine.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace vx9::cli
{
juce::String parameterId (const juce::RangedAudioParameter& parameter)
{
    return parameter.getParameterID();
}

juce::String parameterKind (const juce::RangedAudioParameter& parameter)
{
    // Bool, choice and int are tested in that order. Any other ranged parameter is reported as
    // "float".
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return "bool";
    if (dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr)
        return "choice";
    if (dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr)
        return "int";
    return "float";
}

juce::StringArray parameterChoices (const juce::RangedAudioParameter& parameter)
{
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->choices;
    return {};
}

juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    // An exact match returns at once, even if a caseless match was seen earlier; otherwise the
    // first caseless match is returned.
    juce::RangedAudioParameter* caseless = nullptr;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            if (ranged->getParameterID() == id)
                return ranged;
            if (caseless == nullptr && ranged->getParameterID().equalsIgnoreCase (id))
                caseless = ranged;
        }
    return caseless;
}

namespace
{
/** Texts the parameter shows for its legal values that are words rather than numbers
    ("HARD", "SOFT"; the Detail names), for the error message. */
juce::StringArray wordTexts (const juce::RangedAudioParameter& parameter)
{
    juce::StringArray words;
    const auto& range = parameter.getNormalisableRange();
    // A range with no step, or with more than 2000 steps, yields no words, so a continuous or very
    // fine range is never walked.
    if (! (range.interval > 0.0f) || (range.end - range.start) / range.interval > 2000.0f)
        return words;

    // The step count is rounded, and each value is clamped to the end so float build-up cannot
    // step past it. A range from 0 to 2 with interval 1 visits 0, 1 and 2.
    const int steps = (int) std::lround ((range.end - range.start) / range.interval);
    for (int i = 0; i <= steps; ++i)
    {
        const float value = std::min (range.end, range.start + (float) i * range.interval);
        const auto text = parameter.getText (parameter.convertTo0to1 (value), 1024);
        // A text containing any digit counts as a number and is left out; each word is kept once.
        if (text.isNotEmpty() && ! text.containsAnyOf ("0123456789"))
            words.addIfNotAlreadyThere (text);
    }
    return words;
}

/** The unit a float parameter's texts end with ("dB", "ms", "%", ":1"); empty if its texts
    are not a number followed by a unit. */
juce::String unitOf (const juce::RangedAudioParameter& parameter)
{
    if (dynamic_cast<const juce::AudioParameterFloat*> (&parameter) == nullptr)
        return {};
    // The default's text with a leading sign, digits and points stripped is the unit: "-24.0 dB"
    // gives "dB". A text that starts with a letter strips nothing, keeps its full length and gives
    // no unit.
    const auto text = parameter.getText (parameter.getDefaultValue(), 1024).trim();
    const auto unit = text.trimCharactersAtStart ("+-0123456789.").trim();
    return unit.length() < text.length() ? unit : juce::String();
}

juce::String listOf (const juce::StringArray& words)
{
    // No words give an empty string, one word gives itself, and three give "a, b or c".
    if (words.size() < 2)
        return words.joinIntoString ({});
    return words.joinIntoString (", ", 0, words.size() - 1) + " or " + words[words.size() - 1];
}

[[noreturn]] void badValue (const juce::RangedAudioParameter& parameter, const juce::String& text,
                            const juce::String& expected)
{
    valueError ("bad value '" + text + "' for '" + parameterId (parameter) + "': expected " + expected);
}

[[noreturn]] void outOfRange (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto& range = parameter.getNormalisableRange();
    valueError ("value " + text.trim() + " for '" + parameterId (parameter) + "' is out of range ("
                + formatNumber (range.start) + " to " + formatNumber (range.end) + ")");
}
} // namespace

float parseParameterValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto& range = parameter.getNormalisableRange();
    double number = 0.0;
    bool isNumber = parseNumber (trimmed, number);

    // A number with the parameter's own unit: "-24 dB", "-24dB", "10ms", "50 %".
    if (const auto unit = unitOf (parameter); ! isNumber && unit.isNotEmpty() && trimmed.endsWithIgnoreCase (unit))
        isNumber = parseNumber (trimmed.dropLastCharacters (unit.length()), number);

    // A text that is not a number is never whole.
    const bool isWhole = isNumber && number == std::floor (number);

    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        static const juce::StringArray words { "on", "off", "true", "false", "yes", "no", "1", "0" };
        // The match ignores case, so "ON" passes; it is lowercased before the parameter reads it.
        if (! words.contains (trimmed, true))
            badValue (parameter, text, "On or Off (true/false, yes/no, 1/0)");
        // The framework's bool parsing reads all of these words.
        return parameter.getValueForText (trimmed.toLowerCase());
    }

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        // A choice name, compared ignoring case, is tried before an index. "2" selects the third
        // choice when the range reaches 2.
        const int index = choice->choices.indexOf (trimmed, true);
        if (index >= 0)
            return parameter.getValueForText (choice->choices[index]);
        if (isWhole && number >= range.start && number <= range.end)
            return parameter.convertTo0to1 ((float) number);
        badValue (parameter, text,
                  "one of " + listOf (choice->choices) + " (or an index from 0 to " + formatNumber (range.end) + ")");
    }

    const bool isInt = dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr;
    // An int given a fraction, such as "2.5", falls through to the text check and then the error.
    // A float parameter takes any number.
    if (isNumber && (isWhole || ! isInt))
    {
        // Compare in the parameter's own float precision, so that "0.1" meets a 0.1f bound.
        const auto value = (float) number;
        if (value < range.start || value > range.end)
            outOfRange (parameter, trimmed);
        return parameter.convertTo0to1 (value);
    }

    // A text the parameter itself shows, read back by the parameter's own parsing.
    if (! isNumber)
    {
        // getValueForText may map an unknown text to some value. The result is only accepted when
        // the parameter's own text for it reads back as the input, ignoring case.
        const float normalised = parameter.getValueForText (trimmed);
        if (parameter.getText (normalised, 1024).trim().equalsIgnoreCase (trimmed))
            return normalised;
    }

    auto expected = juce::String (isInt ? "a whole number" : "a number") + " from " + formatNumber (range.start)
                    + " to " + formatNumber (range.end);
    // A single word is joined with " or ", several with a comma: "a number from 0 to 10, HARD or
    // SOFT".
    if (const auto words = wordTexts (parameter); ! words.isEmpty())
        expected << (words.size() == 1 ? " or " : ", ") << listOf (words);
    badValue (parameter, text, expected);
}
//==============================================================================
std::vector<Assignment> readAssignments (juce::AudioProcessor& processor, const juce::StringArray& settings,
                                         const juce::String& command)
{
    std::vector<Assignment> assignments;
    for (const auto& setting : settings)
    {
        const int equals = setting.indexOfChar ('=');
        // A word with no '=' (index -1) and a word with an empty id such as "=5" (index 0) are
        // both usage errors.
        if (equals <= 0)
            usageError (command, "--set needs ID=VALUE, got '" + setting + "'");
        const auto id = setting.substring (0, equals).trim();
        auto* parameter = findParameter (processor, id);
        if (parameter == nullptr)
            valueError ("unknown parameter '" + id + "' (see 'vx9 params')");

        // The value is everything after the first '=', as given; parseParameterValue trims it.
        Assignment a { parameter, setting.substring (equals + 1), std::nullopt };
        // Detail's names depend on the Source the run ends up with, so its text is kept and parsed
        // only when it is applied.
        if (parameterId (*parameter) != IDs::nuance.getParamID())
            a.normalised = parseParameterValue (*parameter, a.text);
        assignments.push_back (a);
    }

    // stable_partition moves Source settings to the front and keeps everything else in its given
    // order: detail, source, threshold become source, detail, threshold.
    std::stable_partition (assignments.begin(), assignments.end(),
                           [] (const Assignment& a) { return parameterId (*a.parameter) == IDs::source.getParamID(); });
    return assignments;
}

void applySettings (VX9AudioProcessor& processor, const std::vector<Assignment>& assignments)
{
    // The raw Source value is read again before each assignment, so a Detail applied after a
    // Source setting sees the index the raw value holds by then.
    auto* source = processor.parameters.getRawParameterValue (IDs::source.getParamID());
    for (const auto& a : assignments)
    {
        // The audio callback keeps the shared source index current; between blocks it is this
        // loop's job, for the Detail texts.
        processor.currentSourceIndex->store (juce::roundToInt (source->load()));
        // Values read early are applied as they are; deferred ones are parsed at this point,
        // against the current source index.
        a.parameter->setValueNotifyingHost (a.normalised.has_value() ? *a.normalised
                                                                     : parseParameterValue (*a.parameter, a.text));
    }
    // Stored once more so the index also reflects the last assignment when no audio block has run
    // yet.
    processor.currentSourceIndex->store (juce::roundToInt (source->load()));
}
} // namespace vx9::cli
