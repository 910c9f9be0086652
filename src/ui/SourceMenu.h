#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vx9ui
{
/** A source (a vx9::Source, the Source parameter's index) and a nuance (its Detail index). */
struct SourcePick
{
    int source = 0;
    int nuance = 0;

    bool operator== (const SourcePick& other) const noexcept
    {
        return source == other.source && nuance == other.nuance;
    }
    bool operator!= (const SourcePick& other) const noexcept { return ! operator== (other); }
};

/** The source menu's items: one sub-menu per source, kIdsPerSource identifiers per sub-menu. */
namespace SourceMenuIds
{
/** Identifiers reserved for each source's nuances (more than any source has). */
inline constexpr int kIdsPerSource = 16;
/** The first identifier (0 is the framework's "dismissed"). */
inline constexpr int kFirstId = 1;
} // namespace SourceMenuIds

/** The pick the parameters hold: both raw values rounded, the nuance held inside the source's
    list of names. Pure. */
SourcePick sourcePickOf (float sourceValue, float nuanceValue);

/** The menu identifier of a nuance under a source. Pure. */
int sourceMenuId (SourcePick pick) noexcept;

/** The pick a menu identifier (1 or more) stands for: identifiers past the last source fall to
    the last source (MIX), a nuance past a source's list to its last name. Pure. */
SourcePick sourcePickForMenuId (int itemId);

/** The source button's text: the source's name and the nuance's name, joined by
    kSourceSeparator; a source outside Universal..MIX is held at the nearest end. Pure. */
juce::String sourceButtonText (SourcePick pick);

/** What stands between the source and the nuance on the source button. */
inline const juce::String kSourceSeparator = juce::String::fromUTF8 ("  \xe2\x80\xba  ");

/** The source menu: one sub-menu per source, named by it and ticked for the current source, with
    one enabled item per nuance (ticked for the current pick); a separator after Universal. */
juce::PopupMenu buildSourceMenu (SourcePick current);
} // namespace vx9ui
