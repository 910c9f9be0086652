#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vx9test
{
/** Writes an image as PNG into the build's pictures folder (VX9_TEST_PICTURES_DIR) for a person
    to look at; true when the file was written. */
inline bool writeTestPicture (const juce::Image& image, const juce::String& fileName)
{
    const auto folder = juce::File (VX9_TEST_PICTURES_DIR);
    folder.createDirectory();
    auto file = folder.getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace vx9test
