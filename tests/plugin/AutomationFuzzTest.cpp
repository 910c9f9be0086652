// Host automation at its most abrupt: every parameter jumping to random values every block, and
// inside blocks of a few samples, at several rates, on noise and on sines. Nothing may come out
// that is not a number or that runs away; and a jump of a setting on a steady sine may not click:
// no step between two output samples larger than the sine's own largest step around it.

#include "common/OfflineHost.h"
#include "common/Signals.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vx9test;

namespace
{
/** Largest |y[n] - y[n-1]| of a channel over [start, start + count). */
float largestStep (const juce::AudioBuffer<float>& b, int ch, int start, int count)
{
    float largest = 0.0f;
    const auto* y = b.getReadPointer (ch);
    for (int i = std::max (1, start); i < start + count; ++i)
        largest = std::max (largest, std::abs (y[i] - y[i - 1]));
    return largest;
}

/** Every parameter of the processor set to a random value of its range (as automation lanes
    do: a normalised value). */
void jumpEveryParameter (OfflineHost& host, juce::Random& rng)
{
    for (auto* p : host.processor.getParameters())
        if (p != host.processor.getBypassParameter() || rng.nextInt (8) == 0)
            p->setValueNotifyingHost (rng.nextFloat());
}
} // namespace

TEST (AutomationFuzz, RandomJumpsOfEveryParameterNeverGiveNonFiniteOrRunawayOutput)
{
    // +60 dBFS. Settings alone may lift quiet material a long way (+24 dB of output gain on top
    // of an estimated makeup of up to about 48 dB: some +50 dBFS at worst); a filter or a
    // smoother that runs away goes far past it within a block.
    constexpr float kBound = 1000.0f;
    struct Case
    {
        const char* name;
        double rate;
        std::vector<int> blocks; // cycled
    };
    const Case cases[] = {
        { "44.1 kHz, blocks of 512", 44100.0, { 512 } },
        { "48 kHz, blocks of 1 to 7", 48000.0, { 1, 3, 7, 2, 5 } },
        { "96 kHz, blocks of 64 and 4096", 96000.0, { 64, 4096 } },
        { "8 kHz, blocks of 33", 8000.0, { 33 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OfflineHost host (2, c.rate, 4096);
        juce::Random rng (2024);
        const int length = (int) (c.rate * 1.5);
        // Noise, then a loud low sine, then a quiet high one.
        auto input = joined ({ noise (2, length / 3, 0.9f, 5), sine (2, length / 3, c.rate, 60.0, -1.0),
                               sine (2, length - 2 * (length / 3), c.rate, 0.3 * c.rate, -40.0) });
        juce::MidiBuffer midi;
        size_t k = 0;
        float loudest = 0.0f;
        for (int start = 0; start < input.getNumSamples();)
        {
            const int n = std::min (c.blocks[k++ % c.blocks.size()], input.getNumSamples() - start);
            jumpEveryParameter (host, rng);
            juce::AudioBuffer<float> view (input.getArrayOfWritePointers(), 2, start, n);
            host.processor.processBlock (view, midi);
            ASSERT_TRUE (allFinite (view)) << "at sample " << start;
            loudest = std::max (loudest, view.getMagnitude (0, n));
            start += n;
        }
        EXPECT_LT (loudest, kBound);
        EXPECT_GT (loudest, 0.0f);
    }
}

TEST (AutomationFuzz, AbruptJumpsOfASettingDoNotClick)
{
    // A -12 dBFS sine at 1 kHz: its largest step is 2 pi f / fs of its amplitude. Each setting
    // jumps at once, in the middle of a block, to a far value and back. Around each jump, no step
    // may exceed the sine's own largest step before or after it by more than a small margin.
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    constexpr float kMargin = 1.1f;
    struct Jump
    {
        const juce::ParameterID* id;
        float from, to;
    };
    const Jump jumps[] = {
        { &IDs::threshold, -6.0f, -48.0f },
        { &IDs::ratio, 1.5f, 20.0f },
        { &IDs::mix, 100.0f, 0.0f },
        { &IDs::output, 0.0f, 24.0f },
        { &IDs::character, vx9::kCharacterOpto, vx9::kCharacterFet },
        { &IDs::character, vx9::kCharacterFet, vx9::kCharacterVca },
        { &IDs::character, vx9::kCharacterVca, vx9::kCharacterOpto },
        { &IDs::driveType, vx9::kDriveTube, vx9::kDriveTape },
        { &IDs::driveType, vx9::kDriveTape, vx9::kDriveFet },
        { &IDs::driveType, vx9::kDriveFet, vx9::kDriveTransformer },
    };
    const int settle = (int) (kRate * 0.5); // samples before and after each jump
    const int jumpAt = settle + kBlock / 2;
    const int window = (int) (kRate * 0.1); // where a steady sine's step is measured

    for (const auto& j : jumps)
        for (const bool back : { false, true })
        {
            SCOPED_TRACE (j.id->getParamID() + " " + juce::String (back ? j.to : j.from) + " -> "
                          + juce::String (back ? j.from : j.to));
            OfflineHost host (2, kRate, kBlock);
            host.set (IDs::threshold, -30.0f);
            host.set (IDs::ratio, 4.0f);
            host.set (IDs::character, (float) vx9::kCharacterVca);
            host.set (IDs::driveOn, 1.0f);
            host.set (IDs::drive, 50.0f);
            host.set (*j.id, back ? j.to : j.from);

            auto buffer = sine (2, 2 * settle + kBlock, kRate, 1000.0, -12.0);
            juce::AudioBuffer<float> before (buffer.getArrayOfWritePointers(), 2, 0, jumpAt);
            juce::AudioBuffer<float> after (buffer.getArrayOfWritePointers(), 2, jumpAt,
                                            buffer.getNumSamples() - jumpAt);
            host.run (before, { kBlock });
            host.set (*j.id, back ? j.from : j.to); // mid-block: the rest of that block is a block of its own
            host.run (after, { kBlock / 2, kBlock });

            ASSERT_TRUE (allFinite (buffer));
            for (int ch = 0; ch < 2; ++ch)
            {
                const float steadyBefore = largestStep (buffer, ch, jumpAt - window, window);
                const float steadyAfter = largestStep (buffer, ch, buffer.getNumSamples() - window, window);
                const float around = largestStep (buffer, ch, jumpAt - window, buffer.getNumSamples() - jumpAt);
                EXPECT_LE (around, kMargin * std::max (steadyBefore, steadyAfter))
                    << "channel " << ch << ": steady steps " << steadyBefore << " and " << steadyAfter;
            }
        }
}
