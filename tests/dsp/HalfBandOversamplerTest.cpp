/*
 * Checks that vx9::HalfBandOversampler reproduces the framework's equiripple half-band oversampler
 * bit for bit, from 2x up to 32x, over many block patterns. A cubic bend between up- and
 * down-sampling gives the down-sampler a signal that differs from a plain round trip. Both paths
 * run in place on copies of the same noise, and each block is compared exactly after each
 * direction. A second test checks that reset leaves no trace of earlier input.
 */
#include "common/Signals.h"
#include "dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vx9test;

namespace
{
using Oversampling = juce::dsp::Oversampling<float>;

/** The framework's own oversampler: its normal-quality equiripple cascade for up to four stages,
    and a fifth stage added as its constructor would add it. */
std::unique_ptr<Oversampling> frameworkOversampler (int stages, int maxBlock)
{
    constexpr int kConstructorStages = 4;
    auto o = std::make_unique<Oversampling> (1, (size_t) std::min (stages, kConstructorStages),
                                             Oversampling::filterHalfBandFIREquiripple, false, false);
    // Stages past four are appended by hand; their attenuation grows 8 dB per stage, so the fifth
    // (n = 4) asks for -38 dB and -28 dB.
    for (int n = kConstructorStages; n < stages; ++n)
        o->addOversamplingStage (Oversampling::filterHalfBandFIREquiripple, 0.12f, -70.0f + 8.0f * (float) n, 0.15f,
                                 -60.0f + 8.0f * (float) n);
    // Buffers are sized for maxBlock, so no block in the cases is longer than 256.
    o->initProcessing ((size_t) maxBlock);
    return o;
}

/** Something nonlinear between up- and down-sampling, so that the down-sampler sees a signal
    of its own. */
float bend (float x) noexcept
{
    // For x = 0.9 this gives 0.9 - 0.3 x 0.729 = 0.6813.
    return x - 0.3f * x * x * x;
}

/** Index of the first sample where a and b differ, or -1. */
int firstDifference (const float* a, const float* b, int count)
{
    // Exact float comparison: any rounding difference counts as a mismatch.
    for (int i = 0; i < count; ++i)
        if (a[i] != b[i])
            return i;
    return -1;
}
} // namespace

TEST (HalfBandOversampler, GivesTheFrameworksSamplesToTheLastBit)
{
    constexpr int kMaxBlock = 256;
    constexpr int kLength = 3000;
    struct Case
    {
        const char* name;
        int stages;
        std::vector<int> blocks; // played in turn until the signal ends
    };
    // The lists cover single samples, odd and even lengths and full blocks, and they are cycled
    // until the end of the signal.
    const Case cases[] = {
        { "2x, whole blocks", 1, { kMaxBlock } },
        { "4x, odd blocks", 2, { 37, 1, 200 } },
        { "8x, single samples and more", 3, { 1, 1, 2, 255 } },
        { "16x, whole blocks", 4, { kMaxBlock } },
        { "16x, blocks of every parity", 4, { 17, 16, 100, 3, kMaxBlock } },
        { "32x, whole blocks", 5, { kMaxBlock } },
        { "32x, odd blocks", 5, { 5, 250, 31 } },
    };

    const auto input = channelSamples (noise (1, kLength, 0.9f, 77));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vx9::HalfBandOversampler ours;
        ours.prepare (c.stages, kMaxBlock);
        auto theirs = frameworkOversampler (c.stages, kMaxBlock);
        // The factor is 2 to the power of the stage count, for example 32 for five stages.
        ASSERT_EQ (ours.factor(), (int) theirs->getOversamplingFactor());

        std::vector<float> outOurs (input), outTheirs (input);
        size_t next = 0;
        for (int start = 0; start < kLength;)
        {
            // The last block is clipped to what is left; with 256-sample blocks, 3000 samples end
            // with a block of 184.
            const int m = std::min (c.blocks[next++ % c.blocks.size()], kLength - start);
            // The test bends the up-sampled samples through this pointer, and processDown then
            // reads them from there.
            float* up = ours.processUp (outOurs.data() + start, m);

            float* channels[] = { outTheirs.data() + start };
            juce::dsp::AudioBlock<float> block (channels, 1, (size_t) m);
            auto theirsUp = theirs->processSamplesUp (block);
            float* upTheirs = theirsUp.getChannelPointer (0);

            const int upCount = m * ours.factor();
            ASSERT_EQ ((int) theirsUp.getNumSamples(), upCount);
            ASSERT_EQ (firstDifference (up, upTheirs, upCount), -1) << "up-sampling the block at " << start;

            for (int i = 0; i < upCount; ++i)
            {
                up[i] = bend (up[i]);
                upTheirs[i] = bend (upTheirs[i]);
            }
            // Down-sampling writes m samples back over the same span of the output.
            ours.processDown (outOurs.data() + start, m);
            theirs->processSamplesDown (block);
            ASSERT_EQ (firstDifference (outOurs.data() + start, outTheirs.data() + start, m), -1)
                << "down-sampling the block at " << start;
            start += m;
        }
    }
}

TEST (HalfBandOversampler, ResetForgetsThePast)
{
    constexpr int kBlock = 64;
    const auto first = channelSamples (noise (1, kBlock, 0.5f, 5));
    const auto second = channelSamples (noise (1, kBlock, 0.5f, 6));
    // Five stages also covers the stage added beyond the framework constructor's four.
    for (int stages : { 1, 4, 5 })
    {
        SCOPED_TRACE (stages);
        vx9::HalfBandOversampler played, fresh;
        played.prepare (stages, kBlock);
        fresh.prepare (stages, kBlock);

        std::vector<float> out (first);
        played.processUp (out.data(), kBlock);
        played.processDown (out.data(), kBlock);
        // After the reset, the history from the first block must not affect the second, so the
        // result must equal a fresh oversampler's exactly.
        played.reset();

        std::vector<float> a (second), b (second);
        played.processUp (a.data(), kBlock);
        played.processDown (a.data(), kBlock);
        fresh.processUp (b.data(), kBlock);
        fresh.processDown (b.data(), kBlock);
        EXPECT_EQ (firstDifference (a.data(), b.data(), kBlock), -1);
    }
}
