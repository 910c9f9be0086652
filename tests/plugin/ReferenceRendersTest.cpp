// The processor's sound, held to renders made earlier and kept under tests/fixtures/renders: each
// case plays the same stereo programme through a fresh processor, driven as a host drives it, and
// its output must match the committed render to within kMaxDifferenceDb of the render's level.
// Characters, drive types and amounts, automatic makeup and release, two rates and a learned
// profile each have a case, so that work on the processor's speed cannot change its sound
// unnoticed.
//
// The renders are 32-bit float WAV files, one per case, named after the case. When the sound
// changes on purpose, write them anew and commit them:
//   VX9_REGENERATE_FIXTURES=1 build/tests/vx9_tests --gtest_filter='ReferenceRenders.*'
// tests/fixtures/renders/README.md names the programme and the settings.

#include "common/LearnedFixture.h"
#include "common/OfflineHost.h"
#include "common/Signals.h"
#include "plugin/ParameterIds.h"

#include "../common/NamedValues.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using namespace vx9test;

namespace
{
/** A render passes while the RMS of its difference from the reference lies this far below the
    reference's RMS, in each channel. */
constexpr double kMaxDifferenceDb = -100.0;

/** Every render is this many host blocks long: 0.256 s at 48 kHz, 0.279 s at 44.1 kHz. */
constexpr int kBlocks = 24;
constexpr int kBlock = 512;
constexpr int kLength = kBlocks * kBlock;

/** Stored as 32-bit float, which holds every sample exactly. */
constexpr int kBitsPerSample = 32;

/** The programme: seeded noise, different in each channel, whose peak level moves quiet, loud,
    then half-way down (attack, then release), over a steady sine. */
constexpr double kQuietNoiseDb = -30.0, kLoudNoiseDb = -6.0, kFallingNoiseDb = -24.0;
constexpr double kLoudFromSeconds = 0.06, kFallFromSeconds = 0.14;
constexpr double kSineHz = 220.0, kSineDb = -18.0;
constexpr juce::int64 kNoiseSeed = 9001;

/** Settings that compress the programme by several dB in every part of it. */
constexpr float kThresholdDb = -30.0f, kRatio = 4.0f, kAttackMs = 5.0f, kReleaseMs = 80.0f;

constexpr const char* kRegenerateVariable = "VX9_REGENERATE_FIXTURES";

enum class Profile
{
    none,
    learnedDrums
};

struct Case
{
    const char* name; // the render's file name, without ".wav"
    double rate;
    int character; // a vx9::Character
    bool autoMakeup, autoRelease;
    bool driveOn = false;
    int driveType = kDriveTube;
    float drivePercent = 0.0f;
    Profile profile = Profile::none;
};

const Case kCases[] = {
    // Each character with the drive off; AUTO stands for VCA until a Learn chooses.
    { "auto-48k", 48000.0, kCharacterAuto, true, false },
    { "opto-48k", 48000.0, kCharacterOpto, false, true },
    { "fet-48k", 48000.0, kCharacterFet, true, true },
    { "vca-48k", 48000.0, kCharacterVca, false, false },
    { "opto-44k1", 44100.0, kCharacterOpto, true, false },
    { "vca-44k1", 44100.0, kCharacterVca, true, true },
    // Each drive type at half and full drive.
    { "tube-50-vca-48k", 48000.0, kCharacterVca, true, false, true, kDriveTube, 50.0f },
    { "tube-100-opto-48k", 48000.0, kCharacterOpto, false, true, true, kDriveTube, 100.0f },
    { "transformer-50-fet-48k", 48000.0, kCharacterFet, false, false, true, kDriveTransformer, 50.0f },
    { "transformer-100-vca-48k", 48000.0, kCharacterVca, true, true, true, kDriveTransformer, 100.0f },
    { "tape-50-opto-48k", 48000.0, kCharacterOpto, true, false, true, kDriveTape, 50.0f },
    { "tape-100-fet-48k", 48000.0, kCharacterFet, false, true, true, kDriveTape, 100.0f },
    { "fet-50-vca-48k", 48000.0, kCharacterVca, false, true, true, kDriveFet, 50.0f },
    { "fet-100-opto-48k", 48000.0, kCharacterOpto, true, false, true, kDriveFet, 100.0f },
    { "tube-100-fet-44k1", 44100.0, kCharacterFet, true, false, true, kDriveTube, 100.0f },
    { "tape-50-vca-44k1", 44100.0, kCharacterVca, false, true, true, kDriveTape, 50.0f },
    // A learned profile: the character Learn chose, its makeup curve and level histogram, and
    // its drive EQ.
    { "learned-auto-48k", 48000.0, kCharacterAuto, true, true, false, kDriveTube, 0.0f, Profile::learnedDrums },
    { "learned-transformer-50-44k1", 44100.0, kCharacterAuto, true, false, true, kDriveTransformer, 50.0f,
      Profile::learnedDrums },
};

juce::AudioBuffer<float> programme (double rate)
{
    juce::AudioBuffer<float> b (2, kLength);
    juce::Random rng (kNoiseSeed);
    const auto sineAmplitude = dbToLinear (kSineDb);
    for (int i = 0; i < kLength; ++i)
    {
        const double t = i / rate;
        const auto noiseAmplitude = dbToLinear (t < kLoudFromSeconds   ? kQuietNoiseDb
                                                : t < kFallFromSeconds ? kLoudNoiseDb
                                                                       : kFallingNoiseDb);
        const auto tone = sineAmplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * kSineHz * t);
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i, tone + noiseAmplitude * (2.0f * rng.nextFloat() - 1.0f));
    }
    return b;
}

juce::AudioBuffer<float> render (const Case& c)
{
    OfflineHost host (2, c.rate, kBlock);
    if (c.profile == Profile::learnedDrums)
    {
        const auto& state = learnedDrumState();
        host.processor.setStateInformation (state.getData(), (int) state.getSize());
    }
    host.set (IDs::threshold, kThresholdDb);
    host.set (IDs::ratio, kRatio);
    host.set (IDs::attack, kAttackMs);
    host.set (IDs::release, kReleaseMs);
    host.set (IDs::character, (float) c.character);
    host.set (IDs::autoMakeup, c.autoMakeup ? 1.0f : 0.0f);
    host.set (IDs::autoRelease, c.autoRelease ? 1.0f : 0.0f);
    host.set (IDs::driveOn, c.driveOn ? 1.0f : 0.0f);
    host.set (IDs::driveType, (float) c.driveType);
    host.set (IDs::drive, c.drivePercent);

    auto buffer = programme (c.rate);
    host.run (buffer);
    return buffer;
}

juce::File referenceFile (const Case& c)
{
    return juce::File (VX9_TEST_FIXTURES_DIR).getChildFile ("renders").getChildFile (juce::String (c.name) + ".wav");
}

bool writeReference (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) buffer.getNumChannels(), kBitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** The reference's samples and rate, or no channels when the file is missing or unreadable. */
juce::AudioBuffer<float> readReference (const juce::File& file, double& rate)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr || reader->bitsPerSample != kBitsPerSample || ! reader->usesFloatingPointData)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

/** The RMS of the difference relative to the RMS of the reference, in dB, for the channel where
    it is largest; -200 where the two are identical. */
double worstDifferenceDb (const juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& reference)
{
    double worst = -200.0;
    for (int ch = 0; ch < reference.getNumChannels(); ++ch)
    {
        double difference = 0.0, level = 0.0;
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            const double r = reference.getSample (ch, i);
            const double d = (double) rendered.getSample (ch, i) - r;
            difference += d * d;
            level += r * r;
        }
        if (difference > 0.0)
            worst = std::max (worst, 10.0 * std::log10 (difference / level));
    }
    return worst;
}

std::string regenerateCommand()
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    return std::string (kRegenerateVariable) + "=1 " + self.toStdString() + " --gtest_filter='ReferenceRenders.*'";
}
} // namespace

TEST (ReferenceRenders, EveryCaseSoundsAsItsCommittedRender)
{
    const bool regenerate = std::getenv (kRegenerateVariable) != nullptr;
    double worstDb = -200.0;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE (c.name);
        const auto rendered = render (c);
        ASSERT_TRUE (allFinite (rendered));
        const auto file = referenceFile (c);
        if (regenerate)
        {
            ASSERT_TRUE (writeReference (file, rendered, c.rate)) << file.getFullPathName();
        }

        double rate = 0.0;
        const auto reference = readReference (file, rate);
        ASSERT_EQ (reference.getNumChannels(), rendered.getNumChannels())
            << "no 32-bit float reference at " << file.getFullPathName() << "; to write the references:\n  "
            << regenerateCommand();
        ASSERT_EQ (reference.getNumSamples(), rendered.getNumSamples());
        EXPECT_EQ (rate, c.rate);

        const double differenceDb = worstDifferenceDb (rendered, reference);
        worstDb = std::max (worstDb, differenceDb);
        RecordProperty (c.name, juce::String (differenceDb, 1).toStdString());
        EXPECT_LT (differenceDb, kMaxDifferenceDb)
            << "the render differs from its reference by " << juce::String (differenceDb, 1)
            << " dB of the reference's RMS; if the sound changed on purpose, write the references anew and commit "
            << "them:\n  " << regenerateCommand();
    }
    RecordProperty ("worstDifferenceDb", juce::String (worstDb, 1).toStdString());
}
