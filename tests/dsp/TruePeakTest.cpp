#include "common/OfflineHost.h"
#include "common/Signals.h"
#include "dsp/TruePeakDetector.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vx9test;

namespace
{
constexpr double kPi = juce::MathConstants<double>::pi;
/** The detector lags by about six samples and rings for twelve after an abrupt start; sines are
    judged after this many samples, when they look stationary to it. */
constexpr int kWarmUp = 24;

/** Largest true peak of a steady sine (amplitude amp, cycles per sample f, phase ph) after the
    warm-up, and its sample peak over the same samples. */
std::pair<float, float> steadySinePeaks (double f, double phase, double amp, int samples = 4000)
{
    vx9::TruePeakDetector detector;
    float truePeak = 0.0f, samplePeak = 0.0f;
    for (int n = 0; n < samples; ++n)
    {
        const auto x = (float) (amp * std::sin (2.0 * kPi * f * n + phase));
        const float p = detector.process (x);
        if (n >= kWarmUp)
        {
            truePeak = std::max (truePeak, p);
            samplePeak = std::max (samplePeak, std::abs (x));
        }
    }
    return { truePeak, samplePeak };
}

/** Scan a whole buffer through fresh detectors in blocks of the given sizes (cycled); returns the
    largest block result. */
float scanInBlocks (juce::AudioBuffer<float>& input, std::vector<int> sizes)
{
    std::vector<vx9::TruePeakDetector> detectors ((size_t) input.getNumChannels());
    float peak = 0.0f;
    size_t k = 0;
    for (int start = 0; start < input.getNumSamples();)
    {
        const int n = std::min (sizes[k++ % sizes.size()], input.getNumSamples() - start);
        const juce::AudioBuffer<float> view (input.getArrayOfWritePointers(), input.getNumChannels(), start, n);
        peak = std::max (peak, vx9::truePeakScan (detectors, view, input.getNumChannels(), n));
        start += n;
    }
    return peak;
}

/** A one-block buffer with a single sample of value v at index at, zeros elsewhere. */
juce::AudioBuffer<float> spike (int channels, int samples, int channel, int at, float v)
{
    auto b = silence (channels, samples);
    b.setSample (channel, at, v);
    return b;
}
} // namespace

TEST (TruePeak, PhasesInterpolateAtOddEighthsOfASample)
{
    // Independent reference: a slow sine is known between its samples. Phase k, fed the 12 most
    // recent samples x[n - m] (tap m), must give the sine at n - 6 + (2k + 1) / 8.
    const auto c = vx9::TruePeakDetector::designCoefficients();
    const double f = 1000.0 / 48000.0;
    for (double phase : { 0.0, 0.7, 2.1 })
    {
        for (int n = 20; n < 80; ++n)
        {
            for (int k = 0; k < vx9::TruePeakDetector::kPhases; ++k)
            {
                double y = 0.0;
                for (int m = 0; m < vx9::TruePeakDetector::kTaps; ++m)
                    y += (double) c[(size_t) k][(size_t) m] * (float) std::sin (2.0 * kPi * f * (n - m) + phase);
                const double t = n - 6 + (2 * k + 1) / 8.0;
                SCOPED_TRACE (testing::Message() << "phase " << phase << ", n " << n << ", k " << k);
                EXPECT_NEAR (y, std::sin (2.0 * kPi * f * t + phase), 5.0e-4);
            }
        }
    }

    // Every phase passes DC unchanged, and no tap reaches 1, so a lone sample is its own peak.
    for (const auto& taps : c)
    {
        double sum = 0.0;
        for (float tap : taps)
        {
            sum += tap;
            EXPECT_LT (std::abs (tap), 0.98f);
        }
        EXPECT_NEAR (sum, 1.0, 1.0e-6);
    }
}

TEST (TruePeak, SteadySinesReportTheirPeakBetweenSamples)
{
    struct Case
    {
        const char* name;
        double cyclesPerSample, phase, amp;
        double expectedTruePeak, tolerance;
        double expectedSamplePeak; // < 0: not checked
    };
    // Closed forms: at a quarter of the rate, sampled at +-45 degrees, the nearest interpolation
    // points lie 1/8 sample (11.25 degrees) from the crest: cos(pi/16) = 0.981, less the 12-tap
    // phases' 0.4 % droop there, about 0.977. At an eighth of the rate with the crest midway, the
    // nearest points lie 1/8 sample (5.625 degrees) away: cos(pi/32). A 1 kHz sine has points
    // within 1/16 sample of every crest somewhere along its cycles: 1.0.
    const Case cases[] = {
        { "quarter rate at +-45 degrees", 0.25, kPi / 4.0, 1.0, 0.977, 0.001, std::sqrt (0.5) },
        { "quarter rate at +-45 degrees, -6 dB", 0.25, kPi / 4.0, 0.5, 0.4885, 0.0005, std::sqrt (0.125) },
        { "quarter rate on the crest", 0.25, 0.0, 1.0, 1.0, 1.0e-6, 1.0 },
        { "eighth rate, crest midway", 0.125, kPi * 3.0 / 8.0, 1.0, std::cos (kPi / 32.0), 0.001,
          std::cos (kPi / 8.0) },
        { "1 kHz at 48 kHz", 1000.0 / 48000.0, 0.0, 1.0, 1.0, 0.001, -1.0 },
        { "1 kHz at 48 kHz, phase 0.3", 1000.0 / 48000.0, 0.3, 1.0, 1.0, 0.001, -1.0 },
        { "1 kHz at 48 kHz, phase 1.4", 1000.0 / 48000.0, 1.4, 1.0, 1.0, 0.001, -1.0 },
        { "1 kHz at 44.1 kHz", 1000.0 / 44100.0, 0.5, 1.0, 1.0, 0.001, -1.0 },
        { "1 kHz at 96 kHz", 1000.0 / 96000.0, 0.5, 1.0, 1.0, 0.001, -1.0 },
        { "10 kHz at 48 kHz, -12 dB", 10000.0 / 48000.0, 0.3, 0.25, 0.25, 0.001, -1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto [truePeak, samplePeak] = steadySinePeaks (c.cyclesPerSample, c.phase, c.amp);
        EXPECT_NEAR (truePeak, c.expectedTruePeak, c.tolerance);
        EXPECT_GE (truePeak, samplePeak);
        if (c.expectedSamplePeak >= 0.0)
        {
            EXPECT_NEAR (samplePeak, c.expectedSamplePeak, 1.0e-6);
        }
    }
}

TEST (TruePeak, LoneSamplesAndSettledConstantsReadAsThemselves)
{
    // A lone sample's interpolations are the sample times one tap (< 0.98), so the peak is |x|
    // exactly; a constant passes every phase at unity gain.
    for (float v : { 0.999f, 0.998f, -0.999f, 1.0f, 0.25f, -3.0f })
    {
        SCOPED_TRACE (testing::Message() << "spike " << v);
        std::vector<vx9::TruePeakDetector> detectors (1);
        EXPECT_EQ (vx9::truePeakScan (detectors, spike (1, 64, 0, 20, v), 1, 64), std::abs (v));
    }
    for (float v : { 0.8f, -0.5f })
    {
        // The step from silence rings (about 13 % over); the settled constant does not.
        SCOPED_TRACE (testing::Message() << "constant " << v);
        juce::AudioBuffer<float> b (1, 256);
        for (int i = 0; i < 256; ++i)
            b.setSample (0, i, v);
        std::vector<vx9::TruePeakDetector> detectors (1);
        EXPECT_GT (vx9::truePeakScan (detectors, b, 1, 256), std::abs (v) * 1.1f);
        EXPECT_NEAR (vx9::truePeakScan (detectors, b, 1, 256), std::abs (v), 1.0e-6);
    }
}

TEST (TruePeak, PeakBetweenTwoBlocksIsFoundFromTheCarriedHistory)
{
    // A burst at an eighth of the rate whose highest crest lies midway between samples 31 and 32;
    // the first block ends at the crest. The interpolated crest needs samples of both blocks.
    juce::AudioBuffer<float> burst (1, 64);
    for (int n = 0; n < 64; ++n)
    {
        const double t = n - 31.5;
        burst.setSample (0, n, (float) (std::exp (-(t / 12.0) * (t / 12.0)) * std::cos (kPi / 4.0 * t)));
    }
    const float samplePeak = burst.getMagnitude (0, 0, 64);
    const float whole = scanInBlocks (burst, { 64 });
    EXPECT_GT (whole, samplePeak + 0.05f); // the peak lies between the samples

    std::vector<vx9::TruePeakDetector> carried (1);
    const juce::AudioBuffer<float> first (burst.getArrayOfWritePointers(), 1, 0, 32);
    const juce::AudioBuffer<float> second (burst.getArrayOfWritePointers(), 1, 32, 32);
    const float firstPeak = vx9::truePeakScan (carried, first, 1, 32);
    const float secondPeak = vx9::truePeakScan (carried, second, 1, 32);
    EXPECT_EQ (firstPeak, samplePeak); // the crest's interpolation is not complete yet
    EXPECT_EQ (secondPeak, whole);     // found in the next block, from the carried samples

    std::vector<vx9::TruePeakDetector> fresh (1);
    EXPECT_LT (vx9::truePeakScan (fresh, second, 1, 32), whole - 0.02f);
}

TEST (TruePeak, ResultDoesNotDependOnHowTheStreamIsSplit)
{
    auto input = noise (2, 48000, 1.0f, 77);
    const float whole = scanInBlocks (input, { input.getNumSamples() });
    EXPECT_GT (whole, input.getMagnitude (0, input.getNumSamples()));

    struct Case
    {
        const char* name;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        { "1", { 1 } },
        { "64", { 64 } },
        { "512", { 512 } },
        { "4096", { 4096 } },
        { "irregular", { 7, 1, 300, 4099, 12, 13, 511 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (scanInBlocks (input, c.sizes), whole);
    }
}

TEST (TruePeak, BlockCallMatchesSampleBySampleCalls)
{
    // The vectorised block path must give the per-sample results bit for bit and leave the same
    // history, whatever the block length and wherever the ring stands.
    const auto input = noise (1, 4096, 1.0f, 31);
    const float* x = input.getReadPointer (0);
    for (int lead : { 0, 5, 11 })
    {
        for (int length : { 0, 1, 11, 12, 13, 63, 64, 65, 200, 1000 })
        {
            SCOPED_TRACE (testing::Message() << "lead " << lead << ", length " << length);
            vx9::TruePeakDetector single, block;
            for (int i = 0; i < lead; ++i)
            {
                single.process (x[i]);
                block.process (x[i]);
            }
            float expected = 0.0f;
            for (int i = 0; i < length; ++i)
                expected = std::max (expected, single.process (x[lead + i]));
            EXPECT_EQ (block.process (x + lead, length), expected);
            EXPECT_EQ (block.ringIndex, single.ringIndex);
            EXPECT_EQ (block.history, single.history);
            // And they go on alike.
            EXPECT_EQ (block.process (x + 2000, 100), single.process (x + 2000, 100));
        }
    }
}

TEST (TruePeak, ReachesAnswersAsTheScanWouldAndKeepsItsHistory)
{
    // The answer is "the block's true peak >= level", with the history left as process() leaves
    // it, whether the quiet stretches were filtered or passed over. Each case runs a stream in
    // blocks and asks every block about a level relative to that block's own true peak.
    const auto loud = noise (1, 3000, 1.0f, 5);
    const auto quiet = noise (1, 3000, 0.2f, 6);
    // Quiet noise with one full-scale sample, and a pair whose peak lies between them.
    auto lone = quiet;
    lone.setSample (0, 1234, -1.0f);
    auto between = quiet;
    between.setSample (0, 2047, 0.9f);
    between.setSample (0, 2048, 0.9f);

    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>* input;
        int block;
        float levelOverPeak; ///< the level asked about, as a factor of the block's true peak
    };
    const Case cases[] = {
        { "loud noise, level at the peak", &loud, 512, 1.0f },
        { "loud noise, level just above the peak", &loud, 512, 1.0000001f },
        { "quiet noise, level at the peak", &quiet, 512, 1.0f },
        { "quiet noise, level far above", &quiet, 512, 4.0f },
        { "lone sample, level at the peak", &lone, 512, 1.0f },
        { "lone sample, level just above", &lone, 100, 1.0000001f },
        { "peak between blocks, level at the peak", &between, 2048, 1.0f },
        { "peak between blocks, level just above", &between, 2048, 1.0000001f },
        { "single samples", &between, 1, 1.0f },
        { "level 0", &quiet, 300, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const float* x = c.input->getReadPointer (0);
        const int length = c.input->getNumSamples();
        // One detector finds the block's magnitude itself, the other is told it.
        vx9::TruePeakDetector scanned, asked, told;
        for (int start = 0; start < length; start += c.block)
        {
            const int n = std::min (c.block, length - start);
            auto probe = scanned; // the block's true peak, from the same history
            const float level = probe.process (x + start, n) * c.levelOverPeak;
            const bool expected = scanned.process (x + start, n) >= level;
            const float magnitude = c.input->getMagnitude (0, start, n);
            ASSERT_EQ (asked.reaches (x + start, n, level), expected) << "block at " << start;
            ASSERT_EQ (told.reaches (x + start, n, level, magnitude), expected) << "block at " << start;
            for (const auto* d : { &asked, &told })
            {
                ASSERT_EQ (d->ringIndex, scanned.ringIndex);
                ASSERT_EQ (d->history, scanned.history);
            }
        }
    }
}

TEST (TruePeak, GainBoundCoversTheLargestResponseOfEveryPhase)
{
    // The signs of a phase's taps, oldest first, drive that phase's estimate to the sum of its
    // tap magnitudes: the largest any unit-bounded input can give.
    const vx9::TruePeakDetector designed;
    float overall = 0.0f;
    for (int k = 0; k < vx9::TruePeakDetector::kPhases; ++k)
    {
        SCOPED_TRACE (k);
        vx9::TruePeakDetector d;
        float largest = 0.0f;
        for (int m = vx9::TruePeakDetector::kTaps - 1; m >= 0; --m)
            largest = d.process (designed.coefficients[(size_t) k][(size_t) m] < 0.0f ? -1.0f : 1.0f);
        EXPECT_GT (largest, 1.0f);
        EXPECT_GE (designed.gainBound(), largest);
        overall = std::max (overall, largest);
    }
    // And it is no looser than its rounding margin needs.
    EXPECT_LT (designed.gainBound(), overall * 1.001f);
}

TEST (TruePeak, ScanCoversOnlyChannelsThatHaveADetector)
{
    // Channel c holds a lone sample of 0.1 * (c + 1), so the result names the channels scanned.
    juce::AudioBuffer<float> b (3, 128);
    b.clear();
    for (int ch = 0; ch < 3; ++ch)
        b.setSample (ch, 40 + ch, 0.1f * (float) (ch + 1));

    struct Case
    {
        const char* name;
        int detectors, channels, samples;
        float expected;
    };
    const Case cases[] = {
        { "no detectors", 0, 3, 128, 0.0f },
        { "two detectors, three channels", 2, 3, 128, 0.2f },
        { "one detector, three channels", 1, 3, 128, 0.1f },
        { "three detectors, two channels asked", 3, 2, 128, 0.2f },
        { "three detectors, three channels", 3, 3, 128, 0.3f },
        { "more detectors than the buffer has", 5, 5, 128, 0.3f },
        { "samples before the spikes only", 3, 3, 40, 0.0f },
        { "no samples", 3, 3, 0, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<vx9::TruePeakDetector> detectors ((size_t) c.detectors);
        EXPECT_EQ (vx9::truePeakScan (detectors, b, c.channels, c.samples), c.expected);
        // Detectors past the scanned channels keep an empty history.
        for (int d = std::min (c.channels, 3); d < c.detectors; ++d)
            for (float h : detectors[(size_t) d].history)
                EXPECT_EQ (h, 0.0f) << "detector " << d;
    }
}

TEST (TruePeak, ResetForgetsTheHistory)
{
    vx9::TruePeakDetector d;
    d.process (0.3f);
    d.process (1.5f); // its interpolations reach about 1.46 over the next samples
    d.reset();
    EXPECT_EQ (d.ringIndex, 0);
    float later = 0.0f;
    for (int i = 0; i < 16; ++i)
        later = std::max (later, d.process (0.0f));
    EXPECT_EQ (later, 0.0f);
}

//==============================================================================
// The clip indicators of the audio block.

TEST (TruePeakClip, FlagsLightAtATruePeakOf0999)
{
    struct Case
    {
        const char* name;
        int hostChannels;
        std::function<juce::AudioBuffer<float> (int channels, int samples)> signal;
        bool clips;
    };
    // Lone samples are their own true peak (see LoneSamplesAndSettledConstantsReadAsThemselves), so the
    // threshold is hit exactly; the quarter-rate sine's samples stay at 0.73 while its true peak
    // is 1.006.
    const Case cases[] = {
        { "lone sample 0.999, mono", 1, [] (int ch, int n) { return spike (ch, n, 0, 100, 0.999f); }, true },
        { "lone sample 0.999, right channel", 2, [] (int ch, int n) { return spike (ch, n, 1, 100, 0.999f); }, true },
        { "lone sample -0.999", 2, [] (int ch, int n) { return spike (ch, n, 0, 100, -0.999f); }, true },
        { "lone sample 0.998", 2, [] (int ch, int n) { return spike (ch, n, 1, 100, 0.998f); }, false },
        { "lone sample 0.998, mono", 1, [] (int ch, int n) { return spike (ch, n, 0, 100, 0.998f); }, false },
        { "inter-sample peak over 0.999", 2,
          [] (int ch, int n)
          {
              juce::AudioBuffer<float> b (ch, n);
              for (int c = 0; c < ch; ++c)
                  for (int i = 0; i < n; ++i)
                      b.setSample (c, i, (float) (1.03 * std::sin (kPi / 2.0 * i + kPi / 4.0)));
              return b;
          },
          true },
        { "sine peaking at -0.1 dBFS", 2,
          [] (int ch, int n) { return sine (ch, n, 48000.0, 997.0, -0.1); }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Bypassed, the output is the input delayed by the latency, sample for sample, so the
        // output test sees the same true peak.
        OfflineHost host (c.hostChannels);
        host.set (IDs::bypass, 1.0f);
        const int samples = 4096 + host.processor.getLatencySamples();
        auto buffer = c.signal (c.hostChannels, samples);
        host.run (buffer);
        EXPECT_EQ (host.processor.meters().peaks().outputPeak, host.processor.meters().peaks().inputPeak);
        EXPECT_EQ (host.processor.meters().inputClipped(), c.clips);
        EXPECT_EQ (host.processor.meters().outputClipped(), c.clips);
    }
}

TEST (TruePeakClip, DetectorsAreRebuiltAndFlagsClearedByAFullPrepare)
{
    // A lone 1.2 at the end of a block: its interpolations (up to 1.17) come out during the next
    // block, so a silent next block clips only while the history is kept.
    struct Case
    {
        const char* name;
        std::function<void (VX9AudioProcessor&)> between;
        bool historyKept;
    };
    const Case cases[] = {
        { "nothing", [] (VX9AudioProcessor&) {}, true },
        { "prepare with the same rate (no change)", [] (VX9AudioProcessor& p) { p.prepareToPlay (48000.0, 512); }, true },
        { "prepare with a new rate", [] (VX9AudioProcessor& p) { p.prepareToPlay (44100.0, 512); }, false },
        { "release, then prepare", [] (VX9AudioProcessor& p)
          {
              p.releaseResources();
              p.prepareToPlay (48000.0, 512);
          },
          false },
    };
    for (int channels : { 1, 2 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", channels " << channels);
            OfflineHost host (channels);
            auto& p = host.processor;
            EXPECT_EQ (p.inputPeakDetectors.size(), (size_t) channels);
            EXPECT_EQ (p.outputPeakDetectors.size(), (size_t) channels);

            auto loud = spike (channels, 512, channels - 1, 511, 1.2f);
            host.run (loud);
            EXPECT_TRUE (p.meters().inputClipped());

            p.meters().clearClips(); // as a click on the meter does
            c.between (p);
            EXPECT_EQ (p.inputPeakDetectors.size(), (size_t) channels);
            EXPECT_EQ (p.outputPeakDetectors.size(), (size_t) channels);

            auto silent = silence (channels, 512);
            host.run (silent);
            EXPECT_EQ (p.meters().inputClipped(), c.historyKept);
        }
    }

    // A full preparation clears the flags themselves too.
    OfflineHost host;
    host.processor.meters().showBlock ({ 0.0f, true }, { 0.0f, true }, 0.0f);
    host.processor.prepareToPlay (96000.0, 512);
    EXPECT_FALSE (host.processor.meters().inputClipped());
    EXPECT_FALSE (host.processor.meters().outputClipped());
    for (const auto& d : host.processor.inputPeakDetectors)
        for (float h : d.history)
            EXPECT_EQ (h, 0.0f);
}
