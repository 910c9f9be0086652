/*
 * Maps between the Source and Detail parameter values, the source menu's item ids and the source
 * button's text, and builds that menu. Ids are laid out as kFirstId + kIdsPerSource × source +
 * nuance, so sourcePickForMenuId reads back the pick that sourceMenuId encoded.
 */
#include "ui/SourceMenu.h"

#include "learn/NuanceNames.h"
#include "learn/SourceProfile.h"
#include "plugin/Parameters.h"

#include <cmath>

namespace vx9ui
{
namespace
{
int lastSource()
{
    // The index of the last entry in sourceChoices.
    return vx9::params::sourceChoices.size() - 1;
}

/** The two names are first joined with this, then the join becomes kSourceSeparator. */
const juce::String kPlainJoin { " > " };
} // namespace

SourcePick sourcePickOf (float sourceValue, float nuanceValue)
{
    // Each raw value is rounded to the nearest index, e.g. 2.6 gives 3.
    const int source = (int) std::lround (sourceValue);
    return { source, vx9::clampNuance (source, (int) std::lround (nuanceValue)) };
}

int sourceMenuId (SourcePick pick) noexcept
{
    // For example, source 2 and nuance 3 give 1 + 16 × 2 + 3 = 36.
    return SourceMenuIds::kFirstId + SourceMenuIds::kIdsPerSource * pick.source + pick.nuance;
}

SourcePick sourcePickForMenuId (int itemId)
{
    // Id 36 gives k = 35, so source 2 and nuance 3. Any id below kFirstId gives k = 0, which is
    // source 0, nuance 0.
    const int k = juce::jmax (0, itemId - SourceMenuIds::kFirstId);
    const int source = juce::jmin (k / SourceMenuIds::kIdsPerSource, lastSource());
    return { source, vx9::clampNuance (source, k % SourceMenuIds::kIdsPerSource) };
}

juce::String sourceButtonText (SourcePick pick)
{
    const auto& names = vx9::params::sourceChoices;
    const auto text = names[juce::jlimit (0, lastSource(), pick.source)] + kPlainJoin
                      + vx9::nuanceNames (pick.source)[pick.nuance];
    return text.replace (kPlainJoin, kSourceSeparator);
}

juce::PopupMenu buildSourceMenu (SourcePick current)
{
    juce::PopupMenu menu;
    const auto& names = vx9::params::sourceChoices;
    for (int source = 0; source <= lastSource(); ++source)
    {
        juce::PopupMenu nuances;
        const auto nuanceNames = vx9::nuanceNames (source);
        for (int nuance = 0; nuance < nuanceNames.size(); ++nuance)
            nuances.addItem (sourceMenuId ({ source, nuance }), nuanceNames[nuance], true,
                             current == SourcePick { source, nuance });
        // Each sub-menu is ticked when it holds the current source.
        menu.addSubMenu (names[source], nuances, true, nullptr, source == current.source);
        // Universal stands apart from the sources it is the fallback of.
        if (source == vx9::kSourceUniversal)
            menu.addSeparator();
    }
    return menu;
}
} // namespace vx9ui
