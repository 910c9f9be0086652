#pragma once

#include "ui/PluginEditor.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vx9test
{
/** Three pixels 2 in from the corners of a picture of the editor: top left, top right, bottom
    left (the resize grip fills the bottom right). The editor's backdrop shows there and nothing
    else, so they tell a VX-9 window from any other. */
inline std::array<juce::Colour, 3> cornerPixels (const juce::Image& picture)
{
    const int right = picture.getWidth() - 3, bottom = picture.getHeight() - 3;
    return { picture.getPixelAt (2, 2), picture.getPixelAt (right, 2), picture.getPixelAt (2, bottom) };
}

/** The corner pixels as "AARRGGBB,AARRGGBB,AARRGGBB". */
inline juce::String cornersText (const std::array<juce::Colour, 3>& corners)
{
    juce::StringArray pixels;
    for (const auto& c : corners)
        pixels.add (juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8).toUpperCase());
    return pixels.joinIntoString (",");
}

/** A fresh VX-9 editor drawn in this process at the size: what the plug-in's window shows in
    any host. The editor is returned to its opening size before it goes, so no window width is
    stored. Message thread. */
inline juce::Image freshEditorPicture (int width, int height)
{
    VX9AudioProcessor processor;
    VX9AudioProcessorEditor editor (processor);
    const int opened = editor.getWidth(), openedHeight = editor.getHeight();
    editor.setSize (width, height);
    auto picture = editor.createComponentSnapshot (editor.getLocalBounds());
    editor.setSize (opened, openedHeight);
    return picture;
}

/** The corner pixels of a fresh VX-9 editor drawn in this process at the size (see
    freshEditorPicture). Message thread. */
inline std::array<juce::Colour, 3> freshEditorCorners (int width, int height)
{
    return cornerPixels (freshEditorPicture (width, height));
}

/** True when the picture's corners show the expected pixels, each channel within tolerance. */
inline bool showsCorners (const juce::Image& picture, const std::array<juce::Colour, 3>& expected, int tolerance = 2)
{
    if (! picture.isValid())
        return false;
    const auto actual = cornerPixels (picture);
    for (size_t i = 0; i < actual.size(); ++i)
        for (const auto& [a, b] : { std::pair { actual[i].getRed(), expected[i].getRed() },
                                    std::pair { actual[i].getGreen(), expected[i].getGreen() },
                                    std::pair { actual[i].getBlue(), expected[i].getBlue() } })
            if (std::abs ((int) a - (int) b) > tolerance)
                return false;
    return true;
}
} // namespace vx9test
