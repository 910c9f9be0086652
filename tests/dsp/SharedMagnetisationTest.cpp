#include "common/Signals.h"
#include "dsp/CompressorCore.h"
#include "dsp/MagnetisationTape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace vx9test;

namespace
{
/** The driven amounts of the drive EQ table (%); the first one records the magnetisation. */
constexpr float kAmountsPct[] = { 10.0f, 25.0f, 50.0f, 100.0f };
constexpr int kAmounts = (int) std::size (kAmountsPct);

vx9::CompressorSettings drivenSettings (int character, int type, float amountPct)
{
    vx9::CompressorSettings s;
    s.thresholdDb = -30.0f;
    s.ratio = 6.0f;
    s.attackMs = 3.0f;
    s.releaseMs = 80.0f;
    s.character = character;
    s.driveOn = true;
    s.driveType = type;
    s.drive = amountPct;
    return s;
}

/** The renders of every amount, made twice over the same blocks: side by side (the first
    amount recording the magnetisation of each block, the others replaying it) and each through
    a core of its own with process(). */
struct SideBySide
{
    std::vector<juce::AudioBuffer<float>> shared, plain;
    bool recorded = true; ///< every block's tape was complete
    bool held = true;     ///< every replay held
};

/** settingsAt (amount %, block index) gives each block's settings. */
SideBySide renderSideBySide (const juce::AudioBuffer<float>& input, double rate, int block,
                             const std::function<vx9::CompressorSettings (float, int)>& settingsAt)
{
    const int channels = input.getNumChannels();
    const int n = input.getNumSamples();
    SideBySide r;
    std::vector<vx9::CompressorCore> sharedCores (kAmounts), plainCores (kAmounts);
    for (int a = 0; a < kAmounts; ++a)
    {
        sharedCores[(size_t) a].prepare (rate, channels);
        plainCores[(size_t) a].prepare (rate, channels);
        r.shared.emplace_back (channels, n);
        r.plain.emplace_back (channels, n);
    }
    vx9::MagnetisationTape tape;
    tape.prepare (block);

    for (int start = 0, index = 0; start < n; start += block, ++index)
    {
        const int count = std::min (block, n - start);
        for (int a = 0; a < kAmounts; ++a)
        {
            const auto settings = settingsAt (kAmountsPct[a], index);
            for (auto* out : { &r.shared[(size_t) a], &r.plain[(size_t) a] })
                for (int ch = 0; ch < channels; ++ch)
                    out->copyFrom (ch, start, input, ch, start, count);

            juce::AudioBuffer<float> shared (r.shared[(size_t) a].getArrayOfWritePointers(), channels, start, count);
            if (a == 0)
                r.recorded = sharedCores[0].processRecordingMagnetisation (shared, channels, settings, tape)
                             && r.recorded;
            else
                r.held = sharedCores[(size_t) a].processReplayingMagnetisation (shared, channels, settings, tape)
                         && r.held;

            juce::AudioBuffer<float> plain (r.plain[(size_t) a].getArrayOfWritePointers(), channels, start, count);
            plainCores[(size_t) a].process (plain, channels, settings);
        }
    }
    return r;
}

/** The first sample (channel, index) where two buffers of the same shape differ in any bit, or
    a note that they are the same. */
std::string firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (ch) + i, b.getReadPointer (ch) + i, sizeof (float)) != 0)
                return "channel " + std::to_string (ch) + ", sample " + std::to_string (i);
    return "none";
}
} // namespace

TEST (SharedMagnetisation, EveryAmountRendersAsOnItsOwnBitForBit)
{
    struct Case
    {
        const char* name;
        int character, type, block;
        double rate;
        /** The threshold moves from -30 to -12 dB at this block (-1: never), for every amount. */
        int thresholdMoveAt;
    };
    const Case cases[] = {
        { "VCA, TAPE, 512-sample blocks", vx9::kCharacterVca, vx9::kDriveTape, 512, 48000.0, -1 },
        { "OPTO, TRANSFORMER, 64-sample blocks at 44.1 kHz", vx9::kCharacterOpto, vx9::kDriveTransformer, 64, 44100.0,
          -1 },
        { "VCA, TRANSFORMER, 4096-sample blocks at 96 kHz", vx9::kCharacterVca, vx9::kDriveTransformer, 4096, 96000.0,
          -1 },
        { "OPTO, TAPE, 1000-sample blocks, the threshold moving halfway", vx9::kCharacterOpto, vx9::kDriveTape, 1000,
          48000.0, 40 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (
            vx9::CompressorCore::sharesMagnetisationAcrossAmounts (drivenSettings (c.character, c.type, 10.0f)));
        const auto input = variedProgramme (c.rate);
        const auto r = renderSideBySide (input, c.rate, c.block, [&] (float amountPct, int index) {
            auto s = drivenSettings (c.character, c.type, amountPct);
            if (c.thresholdMoveAt >= 0 && index >= c.thresholdMoveAt)
                s.thresholdDb = -12.0f;
            return s;
        });
        EXPECT_TRUE (r.recorded);
        EXPECT_TRUE (r.held);
        for (int a = 0; a < kAmounts; ++a)
        {
            SCOPED_TRACE (testing::Message() << kAmountsPct[a] << " %");
            EXPECT_EQ (firstDifference (r.shared[(size_t) a], r.plain[(size_t) a]), "none");
        }
        // The amounts do sound different: the replays are not copies of the recording.
        EXPECT_GT (maxDifference (r.plain[0], r.plain[kAmounts - 1]), 0.01f);
    }
}

TEST (SharedMagnetisation, TheFetColourTiesTheDrivesInputToTheAmount)
{
    // The FET character's colour recedes as the drive grows, so the compressed signal the drive
    // takes differs from amount to amount: the replays see another field and say so, while the
    // recording render still sounds as on its own.
    const auto settings = [] (float amountPct, int) {
        return drivenSettings (vx9::kCharacterFet, vx9::kDriveTape, amountPct);
    };
    EXPECT_FALSE (vx9::CompressorCore::sharesMagnetisationAcrossAmounts (settings (10.0f, 0)));
    const auto r = renderSideBySide (variedProgramme (48000.0), 48000.0, 512, settings);
    EXPECT_TRUE (r.recorded);
    EXPECT_FALSE (r.held);
    EXPECT_EQ (firstDifference (r.shared[0], r.plain[0]), "none");
}

TEST (SharedMagnetisation, SharedWhereTheFieldCannotDependOnTheAmount)
{
    struct Case
    {
        const char* name;
        int character, type;
        bool driveOn;
        float drivePct;
        bool shares;
    };
    const Case cases[] = {
        { "VCA, TRANSFORMER", vx9::kCharacterVca, vx9::kDriveTransformer, true, 50.0f, true },
        { "OPTO, TAPE", vx9::kCharacterOpto, vx9::kDriveTape, true, 10.0f, true },
        { "AUTO (as VCA), TAPE", vx9::kCharacterAuto, vx9::kDriveTape, true, 100.0f, true },
        { "FET character", vx9::kCharacterFet, vx9::kDriveTape, true, 50.0f, false },
        { "TUBE: no hysteresis", vx9::kCharacterVca, vx9::kDriveTube, true, 50.0f, false },
        { "FET drive: no hysteresis", vx9::kCharacterVca, vx9::kDriveFet, true, 50.0f, false },
        { "drive off", vx9::kCharacterVca, vx9::kDriveTape, false, 50.0f, false },
        { "drive at 0 %", vx9::kCharacterVca, vx9::kDriveTape, true, 0.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = drivenSettings (c.character, c.type, c.drivePct);
        s.driveOn = c.driveOn;
        EXPECT_EQ (vx9::CompressorCore::sharesMagnetisationAcrossAmounts (s), c.shares);
    }
}

TEST (SharedMagnetisation, AReplayRefusesATapeItCannotTrust)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    const auto input = variedProgramme (kRate);

    /** Records every block of the input with `recording` settings (its tape prepared for
        tapeBlock samples and its blocks `block` long), and replays each with `replaying`
        settings on `replayed` audio. Returns whether every recording was complete and every
        replay held, and whether the recording core sounded as process() does. */
    struct Outcome
    {
        bool recorded = true, held = true, recorderPlain = true;
    };
    const auto run = [&] (const vx9::CompressorSettings& recording, const vx9::CompressorSettings& replaying,
                          const juce::AudioBuffer<float>& replayed, int tapeBlock, int block) {
        Outcome o;
        vx9::CompressorCore recorder, player, plain;
        for (auto* core : { &recorder, &player, &plain })
            core->prepare (kRate, 2);
        vx9::MagnetisationTape tape;
        tape.prepare (tapeBlock);
        auto recorded = input, played = replayed, reference = input;
        for (int start = 0; start < input.getNumSamples(); start += block)
        {
            const int count = std::min (block, input.getNumSamples() - start);
            juce::AudioBuffer<float> a (recorded.getArrayOfWritePointers(), 2, start, count);
            juce::AudioBuffer<float> b (played.getArrayOfWritePointers(), 2, start, count);
            juce::AudioBuffer<float> c (reference.getArrayOfWritePointers(), 2, start, count);
            o.recorded = recorder.processRecordingMagnetisation (a, 2, recording, tape) && o.recorded;
            o.held = player.processReplayingMagnetisation (b, 2, replaying, tape) && o.held;
            plain.process (c, 2, recording);
        }
        o.recorderPlain = firstDifference (recorded, reference) == "none";
        return o;
    };

    const auto tape = drivenSettings (vx9::kCharacterVca, vx9::kDriveTape, 10.0f);
    const auto tapeLouder = drivenSettings (vx9::kCharacterVca, vx9::kDriveTape, 50.0f);
    const auto transformer = drivenSettings (vx9::kCharacterVca, vx9::kDriveTransformer, 50.0f);
    auto otherThreshold = tapeLouder;
    otherThreshold.thresholdDb = -20.0f;
    auto otherAudio = input;
    otherAudio.applyGain (0.5f);

    struct Case
    {
        const char* name;
        vx9::CompressorSettings replaying;
        const juce::AudioBuffer<float>* replayed;
        int tapeBlock, block;
        bool recorded, held;
    };
    const Case cases[] = {
        { "the same type at another amount: held", tapeLouder, &input, kBlock, kBlock, true, true },
        { "another type's tape", transformer, &input, kBlock, kBlock, true, false },
        { "another threshold: another field", otherThreshold, &input, kBlock, kBlock, true, false },
        { "other audio: another field", tapeLouder, &otherAudio, kBlock, kBlock, true, false },
        { "a tape too short for the block", tapeLouder, &input, kBlock / 2, kBlock, false, false },
        { "a block longer than the core takes at once", tapeLouder, &input, 2 * vx9::CompressorCore::kMaxBlock,
          2 * vx9::CompressorCore::kMaxBlock, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto o = run (tape, c.replaying, *c.replayed, c.tapeBlock, c.block);
        EXPECT_EQ (o.recorded, c.recorded);
        EXPECT_EQ (o.held, c.held);
        EXPECT_TRUE (o.recorderPlain) << "recording never changes the recording core's output";
    }
}
