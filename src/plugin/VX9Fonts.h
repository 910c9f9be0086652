#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's two typefaces, Inter Bold and Inter Regular, loaded from the font data embedded in
    the plug-in (VX9Assets), never from the system's fonts. Each typeface is made once, on first
    use (thread-safe), and kept for the life of the process; every call returns a new juce::Font
    sharing it. Message thread in practice. */
class VX9Fonts
{
public:
    /** Inter Bold at pt points (JUCE 8's point height: the em in units). */
    static juce::Font boldPt (float pt);
    /** Inter Regular at pt points. */
    static juce::Font regularPt (float pt);

    /** Names of the two fonts in VX9Assets. */
    static constexpr const char* kBoldResource = "InterBold_ttf";
    static constexpr const char* kRegularResource = "InterRegular_ttf";

    VX9Fonts() = delete;
};
