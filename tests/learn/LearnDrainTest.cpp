/*
 * Drives a processor through an offline host block by block and checks the Learn run end to end.
 * startLearnRun arms the capture, the following processBlock calls fill the capture FIFO, and each
 * drain() moves what is readable into the analyzer and returns whether the run is complete. The
 * helpers rebuild from the raw input what the analyzer should hold: the loudest-channel mono and
 * per-channel copies, with non-finite samples as 0. That lets the tests compare exact sample
 * vectors.
 */
#include "common/OfflineHost.h"
#include "common/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vx9test;

namespace
{
/** One block of a longer buffer through the processor (a copy, so the input stays intact). */
void processBlockOf (OfflineHost& host, const juce::AudioBuffer<float>& input, int start, int n)
{
    juce::AudioBuffer<float> block (input.getNumChannels(), n);
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        block.copyFrom (ch, 0, input, ch, start, n);
    juce::MidiBuffer midi;
    host.processor.processBlock (block, midi);
}

/** Per sample the channel with the largest magnitude, sign kept, the lowest channel on a tie;
    non-finite samples count as 0. */
std::vector<float> loudestOf (const juce::AudioBuffer<float>& b, int start, int count)
{
    std::vector<float> mono ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        // Starting at 0 means a buffer with no channels yields silence.
        float best = 0.0f;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
        {
            float v = b.getSample (ch, start + i);
            if (! std::isfinite (v))
                v = 0.0f;
            // Channel 0 is always taken first. A later channel replaces it only when strictly
            // louder, so on a tie the lowest channel wins: {-0.5, 0.5} gives -0.5.
            if (ch == 0 || std::abs (v) > std::abs (best))
                best = v;
        }
        mono[(size_t) i] = best;
    }
    return mono;
}

std::vector<float> channelOf (const juce::AudioBuffer<float>& b, int ch, int start, int count)
{
    std::vector<float> x ((size_t) count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = std::isfinite (b.getSample (ch, start + i)) ? b.getSample (ch, start + i) : 0.0f;
    return x;
}
} // namespace

TEST (LearnDrain, CaptureStartsWithTheNextBlockAndReachesTheAnalyzer)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        OfflineHost host (channels, 48000.0, 512);
        auto& p = host.processor;
        constexpr int kBlocks = 40, kBlock = 512;
        auto input = noise (channels, kBlocks * kBlock, 0.5f);
        // Since the expectations count these as 0, the analyzer must store 0 in channel 0 here,
        // and the mono must take channel 1's value when it is non-zero.
        input.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
        input.setSample (0, 1001, std::numeric_limits<float>::infinity());

        // This block comes before the run starts, so nothing may reach the capture.
        processBlockOf (host, input, 0, kBlock);
        EXPECT_EQ (p.learnRun.capture().readable(), 0) << "no run, no capture";

        p.startLearnRun();
        // After startLearnRun the capture waits for the next block, so this drain finds nothing
        // and reports the run incomplete.
        EXPECT_FALSE (p.learnRun.drain()) << "requested, not yet capturing";
        EXPECT_EQ (p.learnRun.analyzer().getTotalSamples(), 0);

        for (int b = 0; b < kBlocks; ++b)
            processBlockOf (host, input, b * kBlock, kBlock);
        EXPECT_EQ (p.learnRun.captureState(), vx9::LearnCaptureState::capturing);
        // 40 blocks of 512 make 20480 samples, below the FIFO's capacity minus one, so every
        // sample is still waiting.
        EXPECT_EQ (p.learnRun.capture().readable(), kBlocks * kBlock);
        EXPECT_EQ (p.learnRun.capture().isStereo(), channels == 2);

        EXPECT_FALSE (p.learnRun.drain());
        EXPECT_EQ (p.learnRun.capture().readable(), 0);
        EXPECT_EQ (p.learnRun.analyzer().getTotalSamples(), kBlocks * kBlock);
        EXPECT_EQ (p.learnRun.analyzer().getCaptureMono(), loudestOf (input, 0, kBlocks * kBlock));
        if (channels == 2)
        {
            ASSERT_EQ (p.learnRun.analyzer().getCaptureChannels().size(), 2u);
            EXPECT_EQ (p.learnRun.analyzer().getCaptureChannels()[0], channelOf (input, 0, 0, kBlocks * kBlock));
            EXPECT_EQ (p.learnRun.analyzer().getCaptureChannels()[1], channelOf (input, 1, 0, kBlocks * kBlock));
        }
        else
        {
            EXPECT_TRUE (p.learnRun.analyzer().getCaptureChannels().empty());
        }

        const float seconds = (float) (kBlocks * kBlock) / 48000.0f;
        // Elapsed time follows the drained samples: 20480 / 48000 ≈ 0.427 s.
        EXPECT_FLOAT_EQ (p.learnRun.elapsedSeconds(), seconds);
        // Progress divides active samples by 384000, which is 8 × 48000. Noise at 0.5 counts, so
        // progress is above 0 and no low-signal hint is raised.
        EXPECT_FLOAT_EQ (p.learnRun.progress(), (float) p.learnRun.analyzer().getActiveSamples() / 384000.0f);
        EXPECT_GT (p.learnRun.progress(), 0.0f);
        EXPECT_FALSE (p.learnRun.lowSignal());
    }
}

TEST (LearnDrain, RunCompletesAtEightCountedSecondsAndTheRestIsMarkedRead)
{
    // 44.1 kHz, 10 ms blocks, a drain every fourth block (about the timer's 40 ms).
    OfflineHost host (2, 44100.0, 441);
    auto& p = host.processor;
    const auto input = noise (2, 441 * 1000, 0.3f, 77);
    p.startLearnRun();

    float lastProgress = 0.0f;
    int blocksToComplete = -1;
    // Drains land after blocks 3, 7, 11 and so on, four blocks (1764 samples) apart, far below the
    // FIFO's capacity.
    for (int b = 0; b < 1000; ++b)
    {
        processBlockOf (host, input, b * 441, 441);
        if (b % 4 != 3)
            continue;
        const bool complete = p.learnRun.drain();
        // Progress never goes back between drains and stays below 1 until drain() reports
        // completion.
        EXPECT_GE (p.learnRun.progress(), lastProgress);
        lastProgress = p.learnRun.progress();
        if (complete)
        {
            blocksToComplete = b + 1;
            break;
        }
        EXPECT_LT (p.learnRun.progress(), 1.0f);
    }
    // Eight seconds at 44.1 kHz are 352800 samples, or 800 blocks of 441. Block 799 ends the 200th
    // drain, which is the first drain that has seen all of them.
    ASSERT_EQ (blocksToComplete, 800) << "8 s of 10 ms blocks, drained every fourth";
    EXPECT_EQ (p.learnRun.progress(), 1.0f);
    EXPECT_EQ (p.learnRun.analyzer().getTotalSamples(), 352800);
    EXPECT_FLOAT_EQ (p.learnRun.elapsedSeconds(), 8.0f);

    // The capture goes on until Learn is finished; what arrives meanwhile is read and dropped.
    for (int b = 800; b < 850; ++b)
        processBlockOf (host, input, b * 441, 441);
    // The 50 later blocks (22050 samples) are taken out of the FIFO, yet the analyzer total stays
    // put, and drain keeps returning true.
    EXPECT_TRUE (p.learnRun.drain());
    EXPECT_EQ (p.learnRun.capture().readable(), 0);
    EXPECT_EQ (p.learnRun.analyzer().getTotalSamples(), 352800);
}

TEST (LearnDrain, OverflowKeepsWhatFitAndDropsTheRest)
{
    // No drain for two seconds: the one-second FIFO keeps its first 47999 samples.
    OfflineHost host (2, 48000.0, 512);
    auto& p = host.processor;
    const auto input = noise (2, 512 * 250, 0.5f, 5);
    p.startLearnRun();
    // 200 blocks of 512 offer 102400 samples to a FIFO that holds at most 47999.
    for (int b = 0; b < 200; ++b)
        processBlockOf (host, input, b * 512, 512);
    EXPECT_EQ (p.learnRun.capture().capacity(), 48000);
    EXPECT_EQ (p.learnRun.capture().readable(), 47999);

    p.learnRun.drain();
    EXPECT_EQ (p.learnRun.analyzer().getTotalSamples(), 47999);
    // The kept samples are the first 47999 of the input, so a full FIFO refuses new audio rather
    // than overwriting old audio.
    EXPECT_EQ (p.learnRun.analyzer().getCaptureMono(), loudestOf (input, 0, 47999));

    // With room again, the following blocks go in whole.
    for (int b = 200; b < 250; ++b)
        processBlockOf (host, input, b * 512, 512);
    p.learnRun.drain();
    // 50 blocks are 25600 samples, under the capacity, so none are lost and the total becomes
    // 73599.
    EXPECT_EQ (p.learnRun.analyzer().getTotalSamples(), 47999 + 50 * 512);
    const auto& captured = p.learnRun.analyzer().getCaptureMono();
    EXPECT_EQ (std::vector<float> (captured.begin() + 47999, captured.end()), loudestOf (input, 200 * 512, 50 * 512));
}

TEST (LearnDrain, LowSignalHintAfterThreeQuietSeconds)
{
    // -70 dBFS counts for nothing: after 3 s the low-signal flag rises; loud audio lowers it
    // once 5 % (0.4 s) are counted.
    OfflineHost host (2, 48000.0, 480);
    auto& p = host.processor;
    // Each block reuses the same 480-sample buffer, 10 ms at 48 kHz, and a drain follows every
    // block.
    const auto quiet = noise (2, 480, dbToLinear (-70.0), 3);
    const auto loud = noise (2, 480, 0.5f, 4);
    p.startLearnRun();

    struct Step
    {
        const juce::AudioBuffer<float>* input;
        int blocks; // 10 ms each
        bool lowSignal;
    };
    // 3.1 s of quiet passes the three seconds. The 5 % mark is 0.4 s of 8 s, so 30 loud blocks
    // keep the flag up and 20 more clear it.
    const Step steps[] = {
        { &quiet, 290, false }, // 2.9 s
        { &quiet, 20, true },   // 3.1 s
        { &loud, 30, true },    // 0.3 s counted: 3.75 %
        { &loud, 20, false },   // 0.5 s counted
    };
    for (const auto& s : steps)
    {
        for (int b = 0; b < s.blocks; ++b)
        {
            processBlockOf (host, *s.input, 0, 480);
            p.learnRun.drain();
        }
        SCOPED_TRACE (p.learnRun.elapsedSeconds());
        EXPECT_EQ (p.learnRun.lowSignal(), s.lowSignal);
    }
}

TEST (LearnDrain, NewPreparationAbandonsTheRun)
{
    struct Case
    {
        int channels;
        double rate;
        int capacity;
        bool stereo;
    };
    // At 8 kHz the capacity comes out 8192 rather than the rate. The last case also prepares mono,
    // which drops the stereo buffers.
    const Case cases[] = {
        { 2, 44100.0, 44100, true },
        { 2, 96000.0, 96000, true },
        { 2, 8000.0, 8192, true },
        { 1, 44100.0, 44100, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        OfflineHost host (c.channels, 48000.0, 512);
        auto& p = host.processor;
        const auto input = noise (c.channels, 512, 0.5f);
        p.startLearnRun();
        for (int b = 0; b < 10; ++b)
            processBlockOf (host, input, 0, 512);
        p.learnRun.drain();
        ASSERT_GT (p.learnRun.progress(), 0.0f);

        // The same rate and layout again keeps the run.
        p.prepareToPlay (48000.0, 512);
        EXPECT_EQ (p.learnRun.captureState(), vx9::LearnCaptureState::capturing);
        EXPECT_TRUE (p.learnRun.isActive());

        // Every case moves the rate away from 48 kHz, so each preparation must abandon the run.
        p.setRateAndBufferSizeDetails (c.rate, 512);
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.learnRun.captureState(), vx9::LearnCaptureState::off);
        EXPECT_FALSE (p.learnRun.isActive());
        EXPECT_EQ (p.learnRun.progress(), 0.0f);
        EXPECT_EQ (p.learnRun.elapsedSeconds(), 0.0f);
        EXPECT_FALSE (p.learnRun.lowSignal());
        EXPECT_EQ (p.learnRun.capture().capacity(), c.capacity);
        EXPECT_EQ (p.learnRun.capture().isStereo(), c.stereo);
        // The analyzer takes the new rate, floored at 8000 Hz.
        EXPECT_EQ (p.learnRun.analyzer().getSampleRate(), std::max (8000.0, c.rate));
        EXPECT_EQ (p.learnRun.analyzer().getTotalSamples(), 0);

        processBlockOf (host, input, 0, 512);
        EXPECT_FALSE (p.learnRun.drain());
        EXPECT_EQ (p.learnRun.capture().readable(), 0) << "an abandoned run captures nothing";
    }
}
