#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The editor's tooltip texts: per control a table of {label, text} entries. */
namespace vx9tips
{
/** One tooltip: the label it is shown under and its text. */
struct Entry
{
    const char* label;
    const char* text;
};

/** The drive type chips, in cell order (TUBE, TRANSFORMER, TAPE, FET). Built on first use. */
const std::vector<Entry>& driveType();
/** The character chips, in cell order (AUTO, OPTO, FET, VCA). Built on first use. */
const std::vector<Entry>& character();
/** The TARGET marker. Built on first use. */
const std::vector<Entry>& target();
/** The buttons of the title row, in the order of HeaderTip. Built on first use. */
const std::vector<Entry>& header();
/** Where each title-row button's entry sits in header(). */
enum HeaderTip
{
    kHelpTip = 0,
    kBypassTip = 1
};

/** The tooltip of entry index: its label, a line break and its text; empty for an index outside
    the table. Pure. */
juce::String tooltip (const std::vector<Entry>& entries, int index);
} // namespace vx9tips
