/*
 * Checks runThroughCore, which renders a capture offline through a CompressorCore, against a
 * reference that drives a core of its own over zero-padded 512-sample blocks. The output must
 * match that reference bit for bit, and the returned peak and LKFS must be those of the same
 * audio. Further cases cover one core reused over a series of renders, the cancel callback asked
 * at a fixed block interval, and which blocks stay unwritten after a cancel. They also cover empty
 * and one-sided input, transparent settings read against the level of a sine, and the
 * flush-to-zero mode, which must be set only while rendering.
 */
#include "common/Signals.h"
#include "dsp/CompressorCore.h"
#include "dsp/Loudness.h"
#include "learn/OfflineRender.h"

#include <gtest/gtest.h>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
// Defined only where xmmintrin.h is included, so the MXCSR test at the end of the file compiles
// only on SSE or x86-64 builds.
#define VX9_TEST_HAS_MXCSR 1
#endif

using namespace vx9test;

namespace
{
constexpr double kRate = 48000.0;
// The reference renderer and the cancel tests count in this block size, so it has to be the size
// runThroughCore processes in.
constexpr int kBlock = vx9::kOfflineRenderBlock;

/** Clear compression, with the drive path in the signal, so that any misplaced sample shows. */
vx9::CompressorSettings squashing()
{
    vx9::CompressorSettings s;
    s.thresholdDb = -30.0f;
    s.ratio = 6.0f;
    s.attackMs = 3.0f;
    s.releaseMs = 80.0f;
    s.driveOn = true;
    s.drive = 40.0f;
    s.driveType = vx9::kDriveTape;
    return s;
}

/** The reference: the same audio through a core of its own, one call for the whole capture
    padded with zeros to whole 512-sample blocks, cut back to the capture's length. */
juce::AudioBuffer<float> directRender (const juce::AudioBuffer<float>& input, const vx9::CompressorSettings& s)
{
    const int n = input.getNumSamples();
    // Rounds up to whole blocks and keeps at least one: n = 300 gives 512, n = 3 * 512 + 17 = 1553
    // gives 2048, and n = 0 still gives one block of zeros.
    const int padded = std::max (kBlock, (n + kBlock - 1) / kBlock * kBlock);
    juce::AudioBuffer<float> buffer (input.getNumChannels(), padded);
    // A new juce::AudioBuffer is not zeroed, so without this the padding past n would hold
    // whatever was in memory and the core would process it.
    buffer.clear();
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        buffer.copyFrom (ch, 0, input, ch, 0, n);

    vx9::CompressorCore core;
    // A core made and prepared here for each call, so every reference starts from a fresh state.
    core.prepare (kRate, input.getNumChannels());
    for (int start = 0; start < padded; start += kBlock)
    {
        // This constructor refers to the big buffer's memory from start on rather than copying it,
        // so the core processes in place and its output lands in buffer.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, kBlock);
        core.process (block, input.getNumChannels(), s);
    }
    // keepExistingContent is true, so shrinking to n keeps the first n processed samples and drops
    // only the padding.
    buffer.setSize (input.getNumChannels(), n, true);
    return buffer;
}

/** The channels of two buffers of equal length, side by side. */
juce::AudioBuffer<float> joinedChannels (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Takes its length from a; b must have at least that many samples, since each of its channels
    // is copied over a's length.
    juce::AudioBuffer<float> out (a.getNumChannels() + b.getNumChannels(), a.getNumSamples());
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        out.copyFrom (ch, 0, a, ch, 0, a.getNumSamples());
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        out.copyFrom (a.getNumChannels() + ch, 0, b, ch, 0, a.getNumSamples());
    return out;
}

// Wraps the pointer-based runThroughCore for a whole buffer at 48 kHz; the default empty cancel
// function means the render is never asked to stop.
vx9::OfflineRenderResult render (const juce::AudioBuffer<float>& input, const vx9::CompressorSettings& s,
                                 juce::AudioBuffer<float>& output, const std::function<bool()>& cancel = {})
{
    return vx9::runThroughCore (input.getArrayOfReadPointers(), input.getNumChannels(), input.getNumSamples(), kRate, s,
                                output, cancel);
}
} // namespace

TEST (OfflineRender, EqualsTheCoreSampleForSampleWithoutLatencyCompensation)
{
    struct Case
    {
        const char* name;
        int channels, samples;
    };
    // The lengths cover a single padded block, an exact block, a ragged last block, and, in the
    // mono case, more than 64 blocks, past the point where a cancel question would first fall.
    const Case cases[] = {
        { "shorter than one block: one padded block", 2, 300 },
        { "exactly one block", 2, kBlock },
        { "blocks and a ragged end", 2, 3 * kBlock + 17 },
        { "mono, more than 64 blocks", 1, 70 * kBlock + 5 },
        { "stereo, one second", 2, (int) kRate },
    };
    const auto settings = squashing();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fixed seed, so input and reference see the same samples.
        const auto input = noise (c.channels, c.samples, 0.5f, 77);
        juce::AudioBuffer<float> output;
        const auto result = render (input, settings, output);
        EXPECT_FALSE (result.cancelled);
        ASSERT_EQ (output.getNumChannels(), c.channels);
        ASSERT_EQ (output.getNumSamples(), c.samples);

        const auto expected = directRender (input, settings);
        // Exact equality: the squashing settings change every sample, so any shifted, reordered or
        // dropped block would show.
        EXPECT_EQ (maxDifference (output, expected), 0.0f);

        // The measurement is of the rendered audio as it stands, latency included.
        float peak = 0.0f;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.samples; ++i)
                peak = std::max (peak, std::abs (expected.getSample (ch, i)));
        // Exact, since the peak is the largest absolute sample of the rendered audio over all
        // channels, computed here the same way.
        EXPECT_EQ (result.peak, peak);
        // Compared exactly with measureLkfsMulti over the same channels and length, so the render
        // must measure with that function on its trimmed output.
        EXPECT_EQ (result.loudnessLkfs,
                   vx9::measureLkfsMulti (expected.getArrayOfReadPointers(), c.channels, c.samples, kRate));
    }
}

TEST (OfflineRender, AKeptCoreRendersEachCaptureAsAFreshCoreDoes)
{
    // A series of renders through one core, as a drive EQ job makes them: each must be the
    // render of a fresh core, sample for sample, whatever rendered before it.
    struct Case
    {
        const char* name;
        int character;
        bool driveOn;
        int driveType;
        float drive;
    };
    const Case cases[] = {
        { "VCA, drive off", vx9::kCharacterVca, false, vx9::kDriveTube, 0.0f },
        { "FET, tape at full drive", vx9::kCharacterFet, true, vx9::kDriveTape, 100.0f },
        { "OPTO, tube at 10 %", vx9::kCharacterOpto, true, vx9::kDriveTube, 10.0f },
        { "VCA, transformer at 50 %", vx9::kCharacterVca, true, vx9::kDriveTransformer, 50.0f },
        { "FET, FET drive at 25 %", vx9::kCharacterFet, true, vx9::kDriveFet, 25.0f },
        { "FET, drive off", vx9::kCharacterFet, false, vx9::kDriveTube, 0.0f },
    };
    // Twenty blocks plus 9 samples, so each render also ends on a ragged block.
    const auto input = noise (2, 20 * kBlock + 9, 0.5f, 78);
    // One core kept over all cases, so each case starts from whatever state the previous render,
    // with another character or drive model, left behind.
    vx9::CompressorCore kept;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = squashing();
        s.character = c.character;
        // Auto release only with the FET character, so that path is reused between cases too.
        s.autoRelease = c.character == vx9::kCharacterFet;
        s.driveOn = c.driveOn;
        s.driveType = c.driveType;
        s.drive = c.drive;
        juce::AudioBuffer<float> fresh, reused;
        // render() calls the overload that takes no core, which gives the fresh-core reference
        // this case is held to.
        const auto expected = render (input, s, fresh);
        const auto result = vx9::runThroughCore (kept, input.getArrayOfReadPointers(), 2, input.getNumSamples(), kRate,
                                                 s, reused, {});
        EXPECT_EQ (maxDifference (reused, fresh), 0.0f);
        EXPECT_EQ (result.peak, expected.peak);
        EXPECT_EQ (result.loudnessLkfs, expected.loudnessLkfs);
    }
}

TEST (OfflineRender, ShortCaptureIsOnePaddedBlock)
{
    // 300 samples of a full-scale square: padded to one block, so the core sees 212 zeros after it
    // and nothing else; the render keeps exactly the 300 samples.
    juce::AudioBuffer<float> input (2, 300);
    // A square of ±0.9 that changes sign every 25 samples, in both channels.
    for (int i = 0; i < 300; ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, (i / 25) % 2 == 0 ? 0.9f : -0.9f);

    juce::AudioBuffer<float> output;
    int asked = 0;
    // The callback counts questions and would cancel at the first; asked staying 0 shows that a
    // one-block render is never asked.
    const auto result = render (input, squashing(), output, [&] { return ++asked > 0; });
    EXPECT_FALSE (result.cancelled);
    EXPECT_EQ (asked, 0);
    EXPECT_EQ (output.getNumSamples(), 300);
    EXPECT_EQ (maxDifference (output, directRender (input, squashing())), 0.0f);
    EXPECT_GT (result.peak, 0.0f);
    // Shorter than one 400 ms loudness block.
    EXPECT_EQ (result.loudnessLkfs, -100.0f);
}

TEST (OfflineRender, CancelIsAskedBeforeEvery64thBlock)
{
    struct Case
    {
        const char* name;
        int blocks;
        int answerYesFromCall; ///< 0: never
        bool cancelled;
        int calls;
        int renderedBlocks;
    };
    // Questions come before block indices 63, 127, 191 and so on: 63 blocks finish unasked, a yes
    // at the first question leaves 63 blocks rendered, and a yes at the second leaves 127.
    const Case cases[] = {
        { "always yes, 63 blocks complete unasked", 63, 1, false, 0, 63 },
        { "always yes, the 64th block is never rendered", 64, 1, true, 1, 63 },
        { "always yes, long capture stops at the first question", 200, 1, true, 1, 63 },
        { "yes on the second question", 200, 2, true, 2, 127 },
        { "never yes: asked before blocks 63, 127 and 191", 200, 0, false, 3, 200 },
    };
    const auto settings = squashing();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int samples = c.blocks * kBlock;
        const auto input = noise (2, samples, 0.5f, 5);
        // The reference is rendered in full; only its first renderedBlocks blocks are compared.
        const auto expected = directRender (input, settings);

        // A sentinel in an output of the right shape shows which blocks were written.
        constexpr float kSentinel = 7.0f;
        // The output is given at full size and filled with the sentinel, so the check below can
        // see that a cancelled render leaves every sample past the rendered blocks untouched.
        juce::AudioBuffer<float> output (2, samples);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (output.getWritePointer (ch), kSentinel, samples);

        int calls = 0;
        const auto result = render (input, settings, output, [&] {
            ++calls;
            // calls counts every question; the answer turns yes from call answerYesFromCall on,
            // and a 0 there never does.
            return c.answerYesFromCall > 0 && calls >= c.answerYesFromCall;
        });

        EXPECT_EQ (result.cancelled, c.cancelled);
        EXPECT_EQ (calls, c.calls);
        const int renderedSamples = c.renderedBlocks * kBlock;
        for (int ch = 0; ch < 2; ++ch)
        {
            float worst = 0.0f;
            for (int i = 0; i < renderedSamples; ++i)
                worst = std::max (worst, std::abs (output.getSample (ch, i) - expected.getSample (ch, i)));
            EXPECT_EQ (worst, 0.0f);
            for (int i = renderedSamples; i < samples; ++i)
                ASSERT_EQ (output.getSample (ch, i), kSentinel) << "sample " << i;
        }
        if (c.cancelled)
        {
            // A cancelled render reports no measurement, -100 LKFS and a peak of zero, even with
            // 63 blocks already written.
            EXPECT_EQ (result.loudnessLkfs, -100.0f);
            EXPECT_EQ (result.peak, 0.0f);
        }
        else
        {
            // Loose bounds that only show a finished render measured its audio.
            EXPECT_GT (result.loudnessLkfs, -60.0f);
            EXPECT_GT (result.peak, 0.0f);
        }
    }
}

TEST (OfflineRender, ACoreKeptForASeriesAsksAsOftenAsItIsTold)
{
    struct Case
    {
        const char* name;
        int interval, blocks, answerYesFromCall; ///< 0: never
        int calls;
        bool cancelled;
    };
    // With interval k the question comes before block indices k - 1, 2k - 1 and so on: for 8 and
    // 30 blocks that is 7, 15 and 23. An interval below 1 asks before every block, so 4 blocks
    // give 4 calls.
    const Case cases[] = {
        { "every 8th block, never yes: before blocks 7, 15, 23", 8, 30, 0, 3, false },
        { "every 8th block, yes at once", 8, 30, 1, 1, true },
        { "every block, yes on the fifth question", 1, 30, 5, 5, true },
        { "an interval below 1 asks before every block", 0, 4, 0, 4, false },
    };
    // One core for all cases, so the interval has to come from each call rather than from earlier
    // use of the core.
    vx9::CompressorCore core;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = noise (2, c.blocks * kBlock, 0.5f, 6);
        juce::AudioBuffer<float> output;
        int calls = 0;
        // ++calls sits to the left of &&, so every question is counted, even when
        // answerYesFromCall is 0.
        const auto result = vx9::runThroughCore (
            core, input.getArrayOfReadPointers(), 2, input.getNumSamples(), kRate, squashing(), output,
            [&] { return ++calls >= c.answerYesFromCall && c.answerYesFromCall > 0; }, c.interval);
        EXPECT_EQ (calls, c.calls);
        EXPECT_EQ (result.cancelled, c.cancelled);
    }
}

TEST (OfflineRender, TransparentSettingsReadTheInputsLoudness)
{
    // Threshold far above a -20 dBFS sine, no makeup, no drive: the core passes the sine, late by
    // its latency. A 997 Hz sine of peak A in both channels reads 20 log10 A LKFS (BS.1770: a
    // full-scale 997 Hz sine in one channel reads -3.01 LKFS; the second channel adds 3.01 dB).
    vx9::CompressorSettings s;
    s.thresholdDb = 0.0f;
    s.ratio = 1.0f;
    s.autoMakeup = false;
    // Four seconds of a 997 Hz sine at -20 dBFS peak in both channels, far longer than one 400 ms
    // loudness block.
    const auto input = sine (2, 4 * (int) kRate, kRate, 997.0, -20.0);
    juce::AudioBuffer<float> output;
    const auto result = render (input, s, output);
    // Expected: -3.01 for one channel, +3.01 for the second, plus 20 log10 0.1 = -20, giving -20
    // LKFS.
    EXPECT_NEAR (result.loudnessLkfs, -20.0f, 0.1f);
    // At ratio 1 with no makeup the peak passes unchanged, within 0.05 dB.
    EXPECT_NEAR (linearToDb (result.peak), -20.0, 0.05);
}

TEST (OfflineRender, EdgesGiveNoMeasurement)
{
    // The output starts as 3 by 10, so the test can see runThroughCore reshape it.
    juce::AudioBuffer<float> output (3, 10);
    // No channel pointers and zero samples: expected to finish uncancelled with no measurement,
    // and with the output reshaped to 2 channels of 0 samples.
    const auto empty = vx9::runThroughCore (nullptr, 2, 0, kRate, {}, output, {});
    EXPECT_FALSE (empty.cancelled);
    EXPECT_EQ (empty.loudnessLkfs, -100.0f);
    EXPECT_EQ (empty.peak, 0.0f);
    EXPECT_EQ (output.getNumChannels(), 2);
    EXPECT_EQ (output.getNumSamples(), 0);

    // A missing channel reads as silence: the render equals one of the left channel beside zeros.
    const auto left = noise (1, 2 * (int) kRate, 0.5f, 9);
    // The second channel's pointer is null.
    const float* channels[] = { left.getReadPointer (0), nullptr };
    const auto oneSided = vx9::runThroughCore (channels, 2, left.getNumSamples(), kRate, {}, output, {});
    EXPECT_GT (oneSided.loudnessLkfs, -60.0f);
    const auto padded = joinedChannels (left, silence (1, left.getNumSamples()));
    // The reference is the left noise beside a silent channel, rendered with the same default
    // settings.
    EXPECT_EQ (maxDifference (output, directRender (padded, {})), 0.0f);
}

#if VX9_TEST_HAS_MXCSR
TEST (OfflineRender, FlushesDenormalsWhileRenderingAndRestoresTheMode)
{
    constexpr unsigned kFlushBits = 0x8040; // flush-to-zero and denormals-are-zero
    // Saved so the thread's original mode can be put back at the end.
    const unsigned before = _mm_getcsr();
    // Both flush bits are cleared first, so finding them set during the render shows the render
    // set them.
    _mm_setcsr (before & ~kFlushBits);

    // 64 blocks, so the cancel callback is asked once, before the last block, while the render is
    // running.
    const auto input = noise (2, 64 * kBlock, 0.1f, 3);
    juce::AudioBuffer<float> output;
    unsigned during = 0;
    // The callback only reads MXCSR mid-render and never cancels.
    render (input, squashing(), output, [&] {
        during = _mm_getcsr();
        return false;
    });
    const unsigned after = _mm_getcsr();
    // Restored before the checks, so a failed expectation does not leave the changed mode to later
    // tests.
    _mm_setcsr (before);

    EXPECT_EQ (during & kFlushBits, kFlushBits);
    EXPECT_EQ (after & kFlushBits, 0u);
}
#endif
