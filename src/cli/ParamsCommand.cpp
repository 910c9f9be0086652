/*
 * Builds the "vx9 params" listing: a fresh processor is created, each ranged parameter it exposes
 * becomes a ParameterRow in the parameter's own units, and the rows are printed either as a JSON
 * array or as padded columns. collectRows is the only part that reads the processor. toJson and
 * toTable only format the rows, so both outputs show the same figures. Each number passes through
 * tidy when it is collected, so float noise never reaches the text.
 */
#include "cli/ParamsCommand.h"

#include "cli/CommandLine.h"
#include "cli/OptionParser.h"
#include "cli/ParameterValues.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace vx9::cli
{
juce::String paramsHelp()
{
    return "Usage: vx9 params [--json]\n"
           "\n"
           "Lists the sixteen parameters in host order: id, display name, kind (float, int,\n"
           "bool, choice), range (min, max, step), default value and the text shown for it,\n"
           "and the choices of choice parameters. The ids, numbers and texts listed here are\n"
           "what 'vx9 process --set ID=VALUE' accepts.\n"
           "\n"
           "Options:\n"
           "  --json       print a JSON array, one object per parameter with the keys id, name,\n"
           "               kind, min, max, step, default, defaultText and (choices only) choices\n"
           "  -h, --help   show this help\n";
}

namespace
{
/** One row of the table, in the parameter's own units. */
struct ParameterRow
{
    // Filled by collectRows; kind and choices come from parameterKind and parameterChoices, and
    // choices stays empty for parameters that have none.
    juce::String id, name, kind;
    double min = 0.0, max = 0.0, step = 0.0, defaultValue = 0.0;
    juce::String defaultText;
    juce::StringArray choices;
};

/** A float as the shortest decimal of six significant digits, so that 0.1f reads as 0.1. */
double tidy (float value)
{
    // The float is written as text and read back, so the stored double is exactly what the text
    // shows: 0.1f is 0.100000001... as a double, and after the round trip it is the double nearest
    // 0.1.
    return formatNumber (value).getDoubleValue();
}

std::vector<ParameterRow> collectRows (juce::AudioProcessor& processor)
{
    std::vector<ParameterRow> rows;
    for (auto* p : processor.getParameters())
    {
        // Only ranged parameters have a normalisable range and a 0..1 conversion to report, so any
        // other parameter is left out of the listing.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        // The default is normalised (0..1): it is converted to units for defaultValue, while
        // getText takes the normalised value as it is.
        const float normalisedDefault = parameter->getDefaultValue();
        ParameterRow row;
        row.id = parameterId (*parameter);
        row.name = parameter->getName (1024);
        row.kind = parameterKind (*parameter);
        row.min = tidy (range.start);
        row.max = tidy (range.end);
        row.step = tidy (range.interval);
        row.defaultValue = tidy (parameter->convertFrom0to1 (normalisedDefault));
        row.defaultText = parameter->getText (normalisedDefault, 1024);
        row.choices = parameterChoices (*parameter);
        rows.push_back (row);
    }
    return rows;
}

/** Whole numbers as JSON integers ("-60", not "-60.0"). */
juce::var jsonNumber (double value)
{
    // Whole values under 1e9 in size become ints so JSON writes -60 rather than -60.0; a larger
    // value stays a double because the int cast could overflow. For example, -60.0 becomes the int
    // -60 and 0.5 stays 0.5.
    if (value == std::floor (value) && std::abs (value) < 1.0e9)
        return (int) value;
    return value;
}

juce::String toJson (const std::vector<ParameterRow>& rows)
{
    juce::Array<juce::var> list;
    for (const auto& row : rows)
    {
        // The object is released into a var, whose reference count owns it from then on.
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("id", row.id);
        object->setProperty ("name", row.name);
        object->setProperty ("kind", row.kind);
        object->setProperty ("min", jsonNumber (row.min));
        object->setProperty ("max", jsonNumber (row.max));
        object->setProperty ("step", jsonNumber (row.step));
        object->setProperty ("default", jsonNumber (row.defaultValue));
        object->setProperty ("defaultText", row.defaultText);
        // The "choices" key appears only for parameters that have choices, as the help text
        // promises.
        if (! row.choices.isEmpty())
        {
            juce::Array<juce::var> choices;
            for (const auto& choice : row.choices)
                choices.add (choice);
            object->setProperty ("choices", choices);
        }
        list.add (juce::var (object.release()));
    }
    return juce::JSON::toString (juce::var (list));
}

juce::String toTable (const std::vector<ParameterRow>& rows)
{
    std::vector<juce::StringArray> cells;
    // The header gives eight columns, matching the eight widths below; each data row has the same
    // eight cells, and DEFAULT shows the value and its text together.
    cells.push_back ({ "ID", "NAME", "KIND", "MIN", "MAX", "STEP", "DEFAULT", "CHOICES" });
    for (const auto& row : rows)
        cells.push_back ({ row.id, row.name, row.kind, formatNumber (row.min), formatNumber (row.max),
                           formatNumber (row.step), formatNumber (row.defaultValue) + " (" + row.defaultText + ")",
                           row.choices.joinIntoString (", ") });

    // Each column is as wide as its widest cell, header included, so the header lines up with the
    // data.
    std::vector<int> widths (8, 0);
    for (const auto& line : cells)
        for (int c = 0; c < line.size(); ++c)
            widths[(size_t) c] = std::max (widths[(size_t) c], line[c].length());

    juce::String table;
    for (const auto& line : cells)
    {
        juce::String text;
        for (int c = 0; c < line.size(); ++c)
            text << (c + 1 < line.size() ? line[c].paddedRight (' ', widths[(size_t) c] + 2) : line[c]);
        table << text.trimEnd() << "\n";
    }
    return table;
}
} // namespace

int runParamsCommand (const juce::StringArray& args)
{
    bool json = false;
    // No positionals are allowed; a bad command line ends the command inside parse.
    OptionParser ("params").atMostPositionals (0).flag ("--json", json).parse (args);

    // A processor with no state loaded, so the defaults listed are the processor's own.
    VX9AudioProcessor processor;
    const auto rows = collectRows (processor);
    if (json)
        printOut (toJson (rows));
    else
        std::fputs (toTable (rows).toRawUTF8(), stdout);
    return kExitOk;
}
} // namespace vx9::cli
