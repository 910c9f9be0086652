#pragma once

#include "LearnDriver.h"
#include "Program.h"

#include "plugin/ParameterIds.h"

namespace vx9test
{
/** Rate of the processor-level Learn tests: Learn's work does not depend on the rate, and the
    lowest rate keeps the renders of the drive EQ job short. */
inline constexpr double kLearnTestRate = 8000.0;

/** An instance (stereo, kLearnTestRate, 256-sample blocks) that has learned Drum "Kick" on 10 s
    of drum-like material, its drive EQ table collected. Made once per test run and shared by
    every test that needs learned data; tests reset its signal state before they play through it
    and never change its parameters or state. */
inline OfflineHost& learnedDrumHost()
{
    static OfflineHost* host = [] {
        auto* h = new OfflineHost (2, kLearnTestRate, 256);
        h->set (IDs::source, (float) vx9::kSourceDrum);
        h->set (IDs::nuance, 0.0f);
        h->processor.timerCallback();
        learn (*h, asBuffer (programMaterial (Material::drums, kLearnTestRate, 10.0)));
        return h;
    }();
    return *host;
}

/** The saved state of learnedDrumHost(), made now (a Learn and its drive EQ job: seconds, tens of
    seconds under the sanitizers). */
inline juce::MemoryBlock freshLearnedDrumState()
{
    juce::MemoryBlock b;
    learnedDrumHost().processor.getStateInformation (b);
    return b;
}

/** Where the committed copy of learnedDrumHost()'s state lives. */
inline juce::File learnedDrumStateFile()
{
    return juce::File (VX9_TEST_FIXTURES_DIR).getChildFile ("state").getChildFile ("learned-drum-8k.vc2");
}

/** learnedDrumHost()'s saved state as committed, for tests that only load it: reading a file
    instead of running the Learn. LearnedFixture.CommittedStateIsWhatLearnMakesToday holds the
    file to a fresh Learn, and says how to refresh it when Learn's results change. */
inline const juce::MemoryBlock& learnedDrumState()
{
    static const juce::MemoryBlock blob = [] {
        juce::MemoryBlock b;
        learnedDrumStateFile().loadFileAsData (b);
        return b;
    }();
    return blob;
}
} // namespace vx9test
