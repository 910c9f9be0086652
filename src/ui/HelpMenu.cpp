/*
 * Builds the help pop-up from the HelpItem identifiers and maps a chosen identifier to a page
 * under the given web base.
 */
#include "ui/HelpMenu.h"

namespace vx9ui
{
juce::PopupMenu buildHelpMenu()
{
    juce::PopupMenu menu;
    menu.addItem (kHelpFeedback, "Send feedback...");
    menu.addItem (kHelpManual, "Manual");
    menu.addItem (kHelpSupport, "Support");
    menu.addSeparator();
    // The false argument disables the version item, so it only shows.
    menu.addItem (kHelpVersion, juce::String ("VX-9 v") + JucePlugin_VersionString, false);
    return menu;
}

juce::URL helpPageFor (int itemId, const juce::String& webBase)
{
    switch (itemId)
    {
        case kHelpManual: return juce::URL (webBase + "/downloads/VX-9_Manual_EN.pdf");
        case kHelpSupport: return juce::URL (webBase + "/contact");
        default: return {};
    }
}
} // namespace vx9ui
