#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // The tests draw without a screen. With no display named, the framework would try ":0",
    // which may be a private X server that a window test started and is about to stop; a name
    // that never resolves keeps every in-process component off any screen. Window tests name
    // their own server to the programs they start.
    if (std::getenv ("DISPLAY") == nullptr)
        ::setenv ("DISPLAY", ":vx9-no-screen", 0);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
