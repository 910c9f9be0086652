#pragma once

#include "feedback/CompanyWebsite.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vx9ui
{
/** The help menu's item identifiers. */
enum HelpItem
{
    kHelpManual = 1,
    kHelpSupport = 2,
    kHelpVersion = 3,
    kHelpFeedback = 4
};

/** The base address of the maker's web pages (feedback/CompanyWebsite.h). */
using vx9::kCompanyWebsite;

/** The help menu: "Send feedback...", "Manual", "Support", a separator, then the plug-in's name
    and version, disabled. */
juce::PopupMenu buildHelpMenu();

/** The page a help item opens under webBase: the manual's PDF or the contact page; an empty URL
    for items that open no page. Pure. */
juce::URL helpPageFor (int itemId, const juce::String& webBase);
} // namespace vx9ui
