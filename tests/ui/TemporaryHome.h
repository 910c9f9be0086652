#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace vx9test
{
/** Points the home folder (where the editor's settings file lives) at a fresh temporary one for
    the life of the object. */
struct TemporaryHome
{
    TemporaryHome()
    {
        if (const char* home = std::getenv ("HOME"))
            previous = home;
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~TemporaryHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
    juce::File folder {
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vx9home", "")
    };
    juce::String previous;
};
} // namespace vx9test
