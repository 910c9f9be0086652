// The processor as hosts drive it: every common sample rate from 8 kHz to 384 kHz, blocks from one
// sample to 8192 and of changing sizes, mono and stereo, the drive on and off, prepared twice,
// released and prepared again, reset in mid-stream. The sound must not depend on how the host
// splits the audio, and the latency it reports must be the delay it applies.

#include "common/OfflineHost.h"
#include "common/Program.h"
#include "common/Signals.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace vx9test;

namespace
{
const double kRates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };

// Hosts prepare for their largest block and may then send any size up to it.
constexpr int kLargestBlock = 8192;
constexpr int kReferenceBlock = 512;
constexpr double kSeconds = 0.06; // long enough for several dB of gain reduction

/** Block sizes as hosts send them: fixed sizes, and a run of changing sizes (the random one is
    made of many small blocks and a few large ones). */
std::vector<std::vector<int>> blockPatterns()
{
    std::vector<int> changing;
    juce::Random rng (99);
    for (int i = 0; i < 64; ++i)
        changing.push_back (rng.nextInt (8) == 0 ? 1 + rng.nextInt (kLargestBlock) : 1 + rng.nextInt (300));
    return { { 1 }, { 7 }, { 64 }, { 4096 }, { kLargestBlock }, changing };
}

juce::String describe (const std::vector<int>& sizes)
{
    return sizes.size() == 1 ? juce::String (sizes[0]) : juce::String ("changing sizes");
}

/** Drum-like material with its level moving, a different take on each channel. */
juce::AudioBuffer<float> material (int channels, double rate)
{
    juce::AudioBuffer<float> buffer (channels, (int) (rate * kSeconds));
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto take = programMaterial (Material::mixed, rate, kSeconds, 7 + ch);
        buffer.copyFrom (ch, 0, take.data(), std::min (buffer.getNumSamples(), (int) take.size()));
    }
    return buffer;
}

struct Setup
{
    const char* name;
    bool driveOn;
};
const Setup kSetups[] = { { "drive off", false }, { "drive on (TAPE, 60 %)", true } };

/** A host for the setup: compressing hard, the drive as given. */
std::unique_ptr<OfflineHost> hostFor (const Setup& setup, int channels, double rate)
{
    auto host = std::make_unique<OfflineHost> (channels, rate, kLargestBlock);
    host->set (IDs::threshold, -36.0f);
    host->set (IDs::ratio, 6.0f);
    host->set (IDs::character, (float) vx9::kCharacterFet);
    host->set (IDs::autoMakeup, 1.0f);
    host->set (IDs::driveOn, setup.driveOn ? 1.0f : 0.0f);
    host->set (IDs::drive, 60.0f);
    host->set (IDs::driveType, (float) vx9::kDriveTape);
    return host;
}
} // namespace

TEST (HostMatrix, OutputIsFiniteAndTheSameHoweverTheHostSplitsIt)
{
    for (const double rate : kRates)
        for (const int channels : { 1, 2 })
            for (const auto& setup : kSetups)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channel(s), " + setup.name);
                const auto input = material (channels, rate);
                auto reference = input;
                const auto referenceHost = hostFor (setup, channels, rate);
                referenceHost->run (reference, { kReferenceBlock });
                ASSERT_TRUE (allFinite (reference));
                EXPECT_GT (referenceHost->processor.meters().peaks().gainReductionDb, 6.0f) << "it compresses";

                for (const auto& sizes : blockPatterns())
                {
                    SCOPED_TRACE ("blocks of " + describe (sizes));
                    auto output = input;
                    hostFor (setup, channels, rate)->run (output, sizes);
                    EXPECT_EQ (maxDifference (output, reference), 0.0f);
                }
            }
}

TEST (HostMatrix, ReportedLatencyIsTheDelayOfAnImpulseAtEveryRate)
{
    // Drive on puts the oversampled stage in the path. The impulse stays below the threshold.
    constexpr float kImpulse = 0.05f;
    for (const double rate : kRates)
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        const auto host = hostFor (kSetups[1], 2, rate);
        const int latency = host->processor.getLatencySamples();
        EXPECT_GT (latency, 0);
        const int impulseAt = 3 * kReferenceBlock + 123;
        auto buffer = silence (2, impulseAt + latency + 4 * kReferenceBlock);
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, impulseAt, kImpulse);
        host->run (buffer, { kReferenceBlock });
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* out = buffer.getReadPointer (ch);
            const auto* peak = std::max_element (out, out + buffer.getNumSamples(),
                                                 [] (float a, float b) { return std::abs (a) < std::abs (b); });
            EXPECT_EQ ((int) (peak - out) - impulseAt, latency) << "channel " << ch;
        }
    }
}

TEST (HostMatrix, PreparingAgainReleasingAndResettingKeepTheSoundRight)
{
    // A host prepares again with the same settings (nothing changes), releases and prepares
    // (the sound goes on from the same settings), or resets in mid-stream (the rest sounds as a
    // fresh instance makes it).
    for (const double rate : { 44100.0, 96000.0 })
        for (const auto& setup : kSetups)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + setup.name);
            const auto input = material (2, rate);
            const int half = input.getNumSamples() / 2;
            auto firstHalf = [&] (juce::AudioBuffer<float>& b) {
                return juce::AudioBuffer<float> (b.getArrayOfWritePointers(), 2, 0, half);
            };
            auto secondHalf = [&] (juce::AudioBuffer<float>& b) {
                return juce::AudioBuffer<float> (b.getArrayOfWritePointers(), 2, half, b.getNumSamples() - half);
            };

            auto reference = input;
            hostFor (setup, 2, rate)->run (reference, { kReferenceBlock });

            // Prepared twice before playing, and again in the middle at the same rate.
            {
                const auto host = hostFor (setup, 2, rate);
                host->processor.prepareToPlay (rate, kLargestBlock);
                auto output = input;
                auto a = firstHalf (output), b = secondHalf (output);
                host->run (a, { kReferenceBlock });
                host->processor.prepareToPlay (rate, kLargestBlock);
                host->run (b, { kReferenceBlock });
                EXPECT_EQ (maxDifference (output, reference), 0.0f) << "prepared again";
            }

            // Released and prepared: finite, compressing, and the same as a fresh instance.
            {
                const auto host = hostFor (setup, 2, rate);
                auto warmUp = input;
                host->run (warmUp, { kReferenceBlock });
                host->processor.releaseResources();
                host->processor.prepareToPlay (rate, kLargestBlock);
                auto output = input;
                host->run (output, { kReferenceBlock });
                EXPECT_TRUE (allFinite (output));
                EXPECT_EQ (maxDifference (output, reference), 0.0f) << "released and prepared";
            }

            // Reset in mid-stream: the second half sounds as a fresh instance given only it.
            {
                const auto host = hostFor (setup, 2, rate);
                auto output = input;
                auto a = firstHalf (output), b = secondHalf (output);
                host->run (a, { kReferenceBlock });
                host->processor.reset();
                host->run (b, { kReferenceBlock });

                auto fresh = input;
                auto freshSecond = secondHalf (fresh);
                hostFor (setup, 2, rate)->run (freshSecond, { kReferenceBlock });
                EXPECT_TRUE (allFinite (output));
                EXPECT_EQ (maxDifference (b, freshSecond), 0.0f) << "reset in mid-stream";
            }
        }
}
