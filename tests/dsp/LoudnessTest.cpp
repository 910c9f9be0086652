#include "common/Signals.h"
#include "dsp/Loudness.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <optional>

using namespace vx9test;

namespace
{
constexpr double kPi = juce::MathConstants<double>::pi;
/** Closed-form loudness values are met to this (LU); the K-weighting's gain at 1 kHz is
    0.007 dB above the 0.691 dB that the calibration assumes for 997 Hz. */
constexpr double kTolLu = 0.02;
/** Agreement with ffmpeg's ebur128 meter (LU). */
constexpr double kFfmpegTolLu = 0.1;

float measure (const juce::AudioBuffer<float>& b, double rate, int samples = -1)
{
    return vx9::measureLkfsMulti (b.getArrayOfReadPointers(), b.getNumChannels(),
                                  samples < 0 ? b.getNumSamples() : samples, rate);
}

/** Loudness of a block power, as the meter defines it. */
double powerOf (double lkfs)
{
    return std::pow (10.0, (lkfs + 0.691) / 10.0);
}

/** Gain (dB) of the K-weighting cascade at f Hz for a rate. */
double kWeightingGainDb (double rate, double hz)
{
    const auto z = std::polar (1.0, -2.0 * kPi * hz / rate); // z^-1
    double gain = 1.0;
    for (const auto& s : vx9::kWeightingCoefficients (rate))
        gain *= std::abs ((s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z));
    return 20.0 * std::log10 (gain);
}

//==============================================================================
// ffmpeg's loudness meter as the independent reference.

/** Runs a command; its stdout and stderr, or nothing if it did not exit with 0. */
std::optional<juce::String> run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return std::nullopt;
    const auto output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (60000) || process.getExitCode() != 0)
        return std::nullopt;
    return output;
}

bool haveFfmpeg()
{
    const auto out = run ({ "ffmpeg", "-hide_banner", "-version" });
    return out.has_value() && out->startsWith ("ffmpeg version");
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& b, double rate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) b.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
}

/** ffmpeg's integrated loudness of a file: the meter's last published value (three decimals),
    else the "I:" line of its summary (one decimal). */
std::optional<double> ffmpegIntegratedLkfs (const juce::File& file)
{
    const auto out = run ({ "ffmpeg", "-nostats", "-hide_banner", "-i", file.getFullPathName(), "-af",
                            "ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I", "-f", "null", "-" });
    if (! out.has_value())
        return std::nullopt;

    const auto key = juce::String ("lavfi.r128.I=");
    const int published = out->lastIndexOf (key);
    if (published >= 0)
        return out->substring (published + key.length()).upToFirstOccurrenceOf ("\n", false, false).getDoubleValue();

    const int summary = out->lastIndexOf ("Summary:");
    if (summary < 0)
        return std::nullopt;
    const auto integrated = out->substring (summary).fromFirstOccurrenceOf ("I:", false, false);
    if (! integrated.containsIgnoreCase ("LUFS"))
        return std::nullopt;
    return integrated.trimStart().getDoubleValue();
}
} // namespace

TEST (Loudness, KWeightingMatchesThePublished48kHzFilters)
{
    // The coefficients that BS.1770 tabulates for 48 kHz.
    const auto k = vx9::kWeightingCoefficients (48000.0);
    const double shelf[] = { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                             0.73248077421585 };
    const double highPass[] = { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
    const double got[2][5] = { { k[0].b0, k[0].b1, k[0].b2, k[0].a1, k[0].a2 },
                               { k[1].b0, k[1].b1, k[1].b2, k[1].a1, k[1].a2 } };
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (got[0][i], shelf[i], 1.0e-12);
        EXPECT_NEAR (got[1][i], highPass[i], 1.0e-12);
    }

    // Designed per rate, the response stays that of the 48 kHz filters wherever both rates hear.
    for (double rate : { 44100.0, 88200.0, 96000.0, 192000.0 })
    {
        for (double hz : { 20.0, 38.0, 100.0, 997.0, 1682.0, 5000.0, 10000.0 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz rate, " << hz << " Hz");
            EXPECT_NEAR (kWeightingGainDb (rate, hz), kWeightingGainDb (48000.0, hz), 0.05);
        }
    }
    // 997 Hz gains the 0.691 dB that the loudness formula takes off again.
    EXPECT_NEAR (kWeightingGainDb (48000.0, 997.0), 0.691, 0.005);
}

TEST (Loudness, SinesMeasureTheirClosedFormLoudness)
{
    struct Case
    {
        const char* name;
        int channels;
        double rate, hz, peakDb, seconds;
        double expectedLkfs;
    };
    // A sine's mean square is half its peak squared (-3.01 dB); K-weighting and the -0.691 cancel
    // at 1 kHz; each extra channel adds its power.
    const Case cases[] = {
        { "full scale, mono, 48 kHz", 1, 48000.0, 1000.0, 0.0, 3.0, -3.0103 },
        { "full scale, stereo, 48 kHz", 2, 48000.0, 1000.0, 0.0, 3.0, 0.0 },
        { "full scale, mono, 44.1 kHz", 1, 44100.0, 1000.0, 0.0, 3.0, -3.0103 },
        { "full scale, mono, 96 kHz", 1, 96000.0, 1000.0, 0.0, 3.0, -3.0103 },
        { "-20 dBFS, mono", 1, 48000.0, 1000.0, -20.0, 3.0, -23.0103 },
        { "-20 dBFS, stereo, 44.1 kHz", 2, 44100.0, 1000.0, -20.0, 3.0, -20.0 },
        { "-65 dBFS passes the absolute gate", 1, 48000.0, 1000.0, -65.0, 3.0, -68.0103 },
        { "-72 dBFS (-75 LKFS) does not", 1, 48000.0, 1000.0, -72.0, 3.0, -100.0 },
        { "-70 dBFS stereo (-70 LKFS) sits on the gate", 2, 48000.0, 1000.0, -70.01, 3.0, -100.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto b = sine (c.channels, (int) (c.seconds * c.rate), c.rate, c.hz, c.peakDb);
        EXPECT_NEAR (measure (b, c.rate), c.expectedLkfs, kTolLu);
    }
}

TEST (Loudness, BlocksAre400msEvery100ms)
{
    // A full-scale 1 kHz sine that starts after 100 ms of silence: the first block holds 3/4 of
    // the sine's power, every later one all of it, so the block count shows in the result.
    struct Case
    {
        const char* name;
        double rate, seconds;
        double expectedLkfs;
    };
    const double full = -3.0103;
    const Case cases[] = {
        { "399 ms: no block", 48000.0, 0.399, -100.0 },
        { "one sample short of 400 ms", 48000.0, 0.4 - 1.0 / 48000.0, -100.0 },
        { "400 ms: one block", 48000.0, 0.4, full + 10.0 * std::log10 (0.75) },
        { "499 ms: still one block", 48000.0, 0.499, full + 10.0 * std::log10 (0.75) },
        { "500 ms: two blocks", 48000.0, 0.5, full + 10.0 * std::log10 ((0.75 + 1.0) / 2.0) },
        { "800 ms: five blocks", 48000.0, 0.8, full + 10.0 * std::log10 ((0.75 + 4.0) / 5.0) },
        { "44.1 kHz, one sample short", 44100.0, 17639.0 / 44100.0, -100.0 },
        { "44.1 kHz, 17640 samples: one block", 44100.0, 17640.0 / 44100.0, full + 10.0 * std::log10 (0.75) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int lead = (int) std::lround (0.1 * c.rate);
        const int total = (int) std::lround (c.seconds * c.rate);
        const auto b = joined ({ silence (1, lead), sine (1, total - lead, c.rate, 1000.0, 0.0) });
        ASSERT_EQ (b.getNumSamples(), total);
        EXPECT_NEAR (measure (b, c.rate), c.expectedLkfs, kTolLu);
    }
}

TEST (Loudness, RefusesWhatItCannotMeasure)
{
    const auto b = sine (2, 48000, 48000.0, 1000.0, -6.0);
    const float* missing[] = { b.getReadPointer (0), nullptr };
    EXPECT_EQ (vx9::measureLkfsMulti (missing, 2, 48000, 48000.0), -100.0f);
    EXPECT_EQ (vx9::measureLkfsMulti (nullptr, 2, 48000, 48000.0), -100.0f);
    EXPECT_EQ (vx9::measureLkfsMulti (b.getArrayOfReadPointers(), 0, 48000, 48000.0), -100.0f);
    EXPECT_EQ (vx9::measureLkfsMulti (b.getArrayOfReadPointers(), 2, 0, 48000.0), -100.0f);
    EXPECT_EQ (vx9::measureLkfsMulti (b.getArrayOfReadPointers(), 2, -5, 48000.0), -100.0f);
    EXPECT_EQ (vx9::measureLkfsMulti (b.getArrayOfReadPointers(), 2, 48000, 0.0), -100.0f);
    EXPECT_EQ (vx9::measureLkfsMulti (b.getArrayOfReadPointers(), 2, 48000, 2.0), -100.0f); // no 400 ms block
    EXPECT_EQ (measure (silence (2, 96000), 48000.0), -100.0f);
    EXPECT_GT (measure (b, 48000.0), -10.0f); // the same buffer measures once nothing is missing
}

TEST (Loudness, GatesBlockPowers)
{
    struct Case
    {
        const char* name;
        std::vector<double> blocksLkfs;
        double expectedLkfs;
    };
    const Case cases[] = {
        { "no blocks", {}, -100.0 },
        { "all below -70", { -75.0, -71.0, -70.01 }, -100.0 },
        { "silent blocks", { -200.0, -300.0 }, -100.0 },
        { "one block", { -23.0 }, -23.0 },
        // Mean of -20 and -40: -22.97; gate -32.97 drops the -40 block.
        { "relative gate drops a quiet block", { -20.0, -40.0 }, -20.0 },
        // Mean of -20 and -31: -22.67; gate -32.67 keeps both, so the result is their mean.
        { "relative gate keeps a block within 10 LU",
          { -20.0, -31.0 },
          10.0 * std::log10 ((1.0 + std::pow (10.0, -1.1)) / 2.0) - 20.0 },
        { "absolute gate before the relative one", { -20.0, -80.0, -80.0, -80.0 }, -20.0 },
        { "just above -70 counts", { -69.99 }, -69.99 },
        { "equal blocks", { -30.0, -30.0, -30.0 }, -30.0 },
        // Two blocks at -10 and a third: the mean of all three is about -11.6, so the gate sits
        // near -21.6 and takes a -22 block out but keeps a -21 one.
        { "third block under the gate", { -10.0, -10.0, -22.0 }, -10.0 },
        { "third block over the gate",
          { -10.0, -10.0, -21.0 },
          10.0 * std::log10 ((2.0 + std::pow (10.0, -1.1)) / 3.0) - 10.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<double> powers;
        for (double lkfs : c.blocksLkfs)
            powers.push_back (powerOf (lkfs));
        EXPECT_NEAR (vx9::lkfsFromBlockPowers (powers), c.expectedLkfs, 1.0e-4);
    }
    // Zero power is floored (-150 dB) rather than taken to the logarithm.
    EXPECT_EQ (vx9::lkfsFromBlockPowers ({ 0.0, 0.0 }), -100.0f);
    EXPECT_NEAR (vx9::lkfsFromBlockPowers ({ powerOf (-20.0), 0.0 }), -20.0, 1.0e-4);
}

TEST (Loudness, GapsAreGatedOut)
{
    // 4 s at -23 LKFS, 2 s of silence, 3 s at -38 LKFS, 3 s at -75 LKFS, 4 s at -23 LKFS.
    // Without gates the energy mean is about -26.0; with the absolute gate alone about -24.3
    // (the -38 part stays in). Both gates leave the loud parts and the few blocks that straddle
    // an edge, a little under -23.01.
    const double rate = 48000.0;
    const auto b = joined ({ sine (1, 192000, rate, 1000.0, -20.0), silence (1, 96000),
                             sine (1, 144000, rate, 1000.0, -35.0), sine (1, 144000, rate, 1000.0, -72.0),
                             sine (1, 192000, rate, 1000.0, -20.0) });
    const float lkfs = measure (b, rate);
    EXPECT_GT (lkfs, -23.5f);
    EXPECT_LT (lkfs, -23.0f);
}

TEST (Loudness, AgreesWithFfmpegsMeter)
{
    if (! haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";

    struct Case
    {
        const char* name;
        double rate;
        std::function<juce::AudioBuffer<float>()> signal;
    };
    const Case cases[] = {
        { "1 kHz sine, -10 dBFS, mono", 48000.0, [] { return sine (1, 5 * 48000, 48000.0, 1000.0, -10.0); } },
        { "white noise, -6 dBFS, mono", 48000.0, [] { return noise (1, 5 * 48000, 0.5f, 2024); } },
        { "white noise, stereo, 44.1 kHz", 44100.0, [] { return noise (2, 5 * 44100, 0.3f, 99); } },
        { "different signals left and right", 48000.0,
          []
          {
              auto b = sine (2, 6 * 48000, 48000.0, 200.0, -12.0);
              const auto right = noise (1, 6 * 48000, 0.2f, 7);
              b.copyFrom (1, 0, right, 0, 0, right.getNumSamples());
              return b;
          } },
        { "10 kHz sine, stereo, 96 kHz", 96000.0, [] { return sine (2, 3 * 96000, 96000.0, 10000.0, -18.0); } },
        { "quiet gaps under both gates", 48000.0,
          []
          {
              const double rate = 48000.0;
              return joined ({ noise (1, 192000, 0.25f, 5), silence (1, 96000),
                             sine (1, 144000, rate, 440.0, -35.0), sine (1, 144000, rate, 1000.0, -72.0),
                             sine (1, 96000, rate, 3000.0, -24.0), noise (1, 96000, 0.0003f, 6),
                             sine (1, 192000, rate, 1000.0, -20.0) });
          } },
    };

    const juce::TemporaryFile temp (".wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto b = c.signal();
        ASSERT_TRUE (writeFloatWav (temp.getFile(), b, c.rate));
        const auto reference = ffmpegIntegratedLkfs (temp.getFile());
        ASSERT_TRUE (reference.has_value());
        const float ours = measure (b, c.rate);
        EXPECT_NEAR (ours, *reference, kFfmpegTolLu) << "ffmpeg " << *reference << ", ours " << ours;
        RecordProperty (c.name, juce::String (ours - *reference, 3).toStdString()); // in the XML report
        EXPECT_GT (ours, -70.0f);                                                   // every case measures something
    }
}
