/*
 * Checks SteppedRender, which renders a capture one block per call, against runThroughCore. It
 * must give the same block count, bit-identical audio when output is kept, and the same loudness
 * and peak whether or not output is kept. A second test runs several renders in lock step, one
 * recording a MagnetisationTape each block and the others replaying it, and holds each to its own
 * independent render.
 */
#include "common/Signals.h"
#include "learn/OfflineRender.h"
#include "learn/SteppedRender.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vx9test;

namespace
{
constexpr double kRate = 48000.0;

/** True when two buffers have the same shape and the same bits in every sample. */
bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // memcmp compares raw bytes, so this is stricter than a difference of zero: 0.0f and -0.0f
    // count as different here.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples())
            != 0)
            return false;
    return true;
}

// Tape drive at the given amount over fixed compression; the character defaults to Opto.
vx9::CompressorSettings tapeAt (float amountPct, int character = vx9::kCharacterOpto)
{
    vx9::CompressorSettings s;
    s.thresholdDb = -30.0f;
    s.ratio = 6.0f;
    s.character = character;
    s.driveOn = true;
    s.driveType = vx9::kDriveTape;
    s.drive = amountPct;
    return s;
}
} // namespace

TEST (SteppedRender, RendersAndMeasuresAsRunThroughCore)
{
    vx9::CompressorSettings plain;
    plain.thresholdDb = -24.0f;
    struct Case
    {
        const char* name;
        int channels, samples;
        vx9::CompressorSettings settings;
    };
    // Shared input; each case reads at most its length.
    const auto programme = variedProgramme (kRate);
    const Case cases[] = {
        { "stereo programme, TAPE drive", 2, programme.getNumSamples(), tapeAt (40.0f) },
        { "mono, not whole blocks, no drive", 1, 3 * vx9::kOfflineRenderBlock + 77, plain },
        { "shorter than a loudness block", 2, 300, tapeAt (100.0f) },
        { "no channels", 0, 2000, plain },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int n = std::min (c.samples, programme.getNumSamples());
        // Both channel pointers are always passed; the mono and zero-channel cases read only the
        // first c.channels of them.
        const float* input[] = { programme.getReadPointer (0), programme.getReadPointer (1) };

        juce::AudioBuffer<float> expectedAudio;
        const auto expected = vx9::runThroughCore (input, c.channels, n, kRate, c.settings, expectedAudio, {});

        for (const bool keepOutput : { true, false })
        {
            SCOPED_TRACE (keepOutput ? "keeping the output" : "measuring only");
            vx9::CompressorCore core;
            juce::AudioBuffer<float> audio;
            // No calibrated core here; the output pointer is null when only measuring, so the
            // measurement must not depend on keeping the audio.
            vx9::SteppedRender render (core, input, c.channels, n, kRate, c.settings, nullptr,
                                       keepOutput ? &audio : nullptr);
            // Ceiling division by the block size: 3 * 512 + 77 = 1613 samples gives 4 blocks, 300
            // gives 1, and the zero-channel case's 2000 gives 4.
            EXPECT_EQ (render.numBlocks(), (n + vx9::kOfflineRenderBlock - 1) / vx9::kOfflineRenderBlock);
            // renderBlock is called until finished, and the check below expects that to take
            // exactly numBlocks blocks.
            while (! render.finished())
                render.renderBlock();
            EXPECT_EQ (render.renderedBlocks(), render.numBlocks());
            EXPECT_EQ (render.result().loudnessLkfs, expected.loudnessLkfs);
            EXPECT_EQ (render.result().peak, expected.peak);
            EXPECT_FALSE (render.result().cancelled);
            if (keepOutput)
            {
                EXPECT_TRUE (sameBits (audio, expectedAudio));
            }
        }
    }
}

TEST (SteppedRender, RendersReplayingATapeAreTheRendersOfTheirOwnAmounts)
{
    // One render records the magnetisation block by block, three at other amounts replay it;
    // each one's audio and measurement are those of its own runThroughCore.
    const auto programme = variedProgramme (kRate);
    const float* input[] = { programme.getReadPointer (0), programme.getReadPointer (1) };
    const int n = programme.getNumSamples();
    constexpr float kAmounts[] = { 10.0f, 25.0f, 50.0f, 100.0f };

    // Prepared for 48 kHz stereo and passed to every render as its calibrated core.
    vx9::CompressorCore calibrated;
    calibrated.prepare (kRate, 2);
    // Each render keeps cores[a] and audio[a]; neither vector is resized after the renders are
    // made, so those elements stay in place.
    std::vector<vx9::CompressorCore> cores (std::size (kAmounts));
    std::vector<juce::AudioBuffer<float>> audio (std::size (kAmounts));
    std::vector<std::unique_ptr<vx9::SteppedRender>> renders;
    for (size_t a = 0; a < std::size (kAmounts); ++a)
        renders.push_back (std::make_unique<vx9::SteppedRender> (cores[a], input, 2, n, kRate, tapeAt (kAmounts[a]),
                                                                 &calibrated, &audio[a]));
    vx9::MagnetisationTape tape;
    // Sized for one block: each block is recorded and then replayed by the other renders before
    // the next block is recorded.
    tape.prepare (vx9::kOfflineRenderBlock);
    bool recorded = true, held = true;
    while (! renders.front()->finished())
    {
        // The call sits left of &&, so every block is still recorded after a false; only the flag
        // keeps the failure.
        recorded = renders.front()->renderBlockRecording (tape) && recorded;
        // All renders cover the same n samples, so they finish together with the first.
        for (size_t a = 1; a < renders.size(); ++a)
            held = renders[a]->renderBlockReplaying (tape) && held;
    }
    EXPECT_TRUE (recorded);
    EXPECT_TRUE (held);

    for (size_t a = 0; a < std::size (kAmounts); ++a)
    {
        SCOPED_TRACE (testing::Message() << kAmounts[a] << " %");
        juce::AudioBuffer<float> expectedAudio;
        // Each amount's reference is an ordinary render with no tape, so the replaying renders
        // must reproduce it to the bit.
        const auto expected = vx9::runThroughCore (input, 2, n, kRate, tapeAt (kAmounts[a]), expectedAudio, {});
        EXPECT_TRUE (renders[a]->finished());
        EXPECT_TRUE (sameBits (audio[a], expectedAudio));
        EXPECT_EQ (renders[a]->result().loudnessLkfs, expected.loudnessLkfs);
        EXPECT_EQ (renders[a]->result().peak, expected.peak);
    }
}
