#include "common/Signals.h"
#include "dsp/CompressorCore.h"
#include "dsp/DriveStage.h"
#include "plugin/Parameters.h"

#include "../common/NamedValues.h"

#include <gtest/gtest.h>

using namespace vx9test;

namespace
{
constexpr double kRate = 48000.0;

/** The drive type's name, as the Drive Type parameter shows it. */
juce::String typeName (int type)
{
    return vx9::params::driveTypeChoices[type];
}

/** The signal delayed by a number of samples, zeros first, at its own length. */
std::vector<float> delayedBy (const std::vector<float>& input, int latency)
{
    std::vector<float> delayed (input.size(), 0.0f);
    for (size_t i = (size_t) latency; i < input.size(); ++i)
        delayed[i] = input[i - (size_t) latency];
    return delayed;
}

/** Runs a mono signal through a prepared stage; returns the stage's output (the input delayed by
    the latency plus the difference signal). */
std::vector<float> driveThrough (vx9::DriveStage& stage, const std::vector<float>& input, int block = 512)
{
    const auto delayed = delayedBy (input, stage.latency());
    std::vector<float> out (input.size());
    std::vector<float> work (input);
    for (size_t start = 0; start < work.size(); start += (size_t) block)
        stage.processDelta (work.data() + start, (int) std::min ((size_t) block, work.size() - start));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = delayed[i] + work[i];
    return out;
}

/** x[from...] as a one-channel buffer. */
juce::AudioBuffer<float> tailOf (const std::vector<float>& x, size_t from)
{
    juce::AudioBuffer<float> b (1, (int) (x.size() - from));
    b.copyFrom (0, 0, x.data() + from, b.getNumSamples());
    return b;
}

/** RMS level (dB) of x[from...]. */
double rmsDbOf (const std::vector<float>& x, size_t from)
{
    const auto b = tailOf (x, from);
    return rmsDb (b, 0, 0, b.getNumSamples());
}

/** Amplitude (dB) of one frequency in x[from...] (Hann-windowed Goertzel). */
double toneDbOf (const std::vector<float>& x, size_t from, double hz)
{
    const auto b = tailOf (x, from);
    return toneDb (b, 0, 0, b.getNumSamples(), hz, kRate);
}

vx9::CompressorSettings driven (int type, float drive)
{
    vx9::CompressorSettings s;
    s.thresholdDb = 0.0f; // no compression: only the drive acts
    s.autoMakeup = false;
    s.driveOn = drive > 0.0f;
    s.drive = drive;
    s.driveType = type;
    return s;
}
} // namespace

TEST (DriveStage, LatencyIsFixedAndTheSameForEveryType)
{
    vx9::DriveStage stage;
    stage.prepare (kRate, 512, nullptr);
    const int latency = stage.latency();
    EXPECT_GE (latency, 2);
    for (int type = kDriveTube; type < vx9::kDriveTypes; ++type)
    {
        stage.applySettings (type, 0.5f);
        EXPECT_EQ (stage.latency(), latency) << typeName (type);
    }

    // A second stage borrows the measurements of the first and agrees.
    vx9::DriveStage second;
    second.prepare (kRate, 512, &stage);
    EXPECT_EQ (second.latency(), latency);
}

TEST (DriveStage, NoDriveGivesNoDifference)
{
    vx9::DriveStage stage;
    stage.prepare (kRate, 512, nullptr);
    stage.applySettings (kDriveTape, 0.0f);
    auto x = sineSamples (4800, kRate, 1000.0, -6.0);
    stage.processDelta (x.data(), (int) x.size());
    for (float v : x)
        ASSERT_EQ (v, 0.0f);
}

TEST (DriveStage, KeepsTheLevelOfAMinus18dBSine)
{
    // The compensation is calibrated on a -18 dBFS 1 kHz sine: through every type and amount it
    // comes out at nearly its input RMS level.
    // The calibration works on the static curve; the DC blocker then removes the DC that the
    // strongly asymmetric types make at full drive, which takes up to about 0.8 dB.
    constexpr double kTolDb = 1.0;
    const auto in = sineSamples ((int) (0.6 * kRate), kRate, 1000.0, -18.0);
    const double inDb = rmsDbOf (in, (size_t) (0.3 * kRate));
    for (int type = kDriveTube; type < vx9::kDriveTypes; ++type)
        for (float amount : { 0.1f, 0.25f, 0.5f, 1.0f })
        {
            SCOPED_TRACE (typeName (type) + " at " + juce::String (amount));
            vx9::DriveStage stage;
            stage.prepare (kRate, 512, nullptr);
            stage.applySettings (type, amount);
            const auto out = driveThrough (stage, in);
            EXPECT_NEAR (rmsDbOf (out, (size_t) (0.3 * kRate)), inDb, kTolDb);
        }
}

TEST (DriveStage, HarmonicsFollowTheSymmetry)
{
    // TUBE is single-ended: even harmonics. TRANSFORMER and FET are push-pull: odd only.
    struct Case
    {
        int type;
        bool even;
    };
    const Case cases[] = { { kDriveTube, true }, { kDriveTransformer, false }, { kDriveFet, false } };
    const auto in = sineSamples ((int) (0.5 * kRate), kRate, 1000.0, -6.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (typeName (c.type));
        vx9::DriveStage stage;
        stage.prepare (kRate, 512, nullptr);
        stage.applySettings (c.type, 1.0f);
        const auto out = driveThrough (stage, in);
        const size_t from = (size_t) (0.2 * kRate);
        const double fundamental = toneDbOf (out, from, 1000.0);
        const double second = toneDbOf (out, from, 2000.0) - fundamental;
        const double third = toneDbOf (out, from, 3000.0) - fundamental;
        EXPECT_GT (third, -60.0);
        if (c.even)
            EXPECT_GT (second, -50.0);
        else
            EXPECT_LT (second, -90.0);
    }
}

TEST (DriveStage, IdlesAfterThreeSecondsOfSilenceAndResumesInTheSameCall)
{
    vx9::DriveStage stage;
    stage.prepare (kRate, 512, nullptr);
    stage.applySettings (kDriveTube, 0.8f);
    std::vector<float> block (512, 0.0f);
    const int blocks = (int) (3.0 * kRate) / 512 + 2;
    for (int i = 0; i < blocks; ++i)
    {
        std::fill (block.begin(), block.end(), 0.0f);
        stage.processDelta (block.data(), 512);
    }
    EXPECT_TRUE (stage.isIdle());

    // Half silence, then a sine: the same call processes it.
    auto resume = sineSamples (512, kRate, 1000.0, -3.0);
    std::fill (resume.begin(), resume.begin() + 256, 0.0f);
    stage.processDelta (resume.data(), 512);
    EXPECT_FALSE (stage.isIdle());
    float largest = 0.0f;
    for (float v : resume)
        largest = std::max (largest, std::abs (v));
    EXPECT_GT (largest, 1.0e-4f);
}

TEST (DriveStage, ConstantInputStaysFinite)
{
    // No change between samples: the anti-aliasing takes the midpoint instead of dividing.
    for (int type = kDriveTube; type < vx9::kDriveTypes; ++type)
    {
        SCOPED_TRACE (typeName (type));
        vx9::DriveStage stage;
        stage.prepare (kRate, 512, nullptr);
        stage.applySettings (type, 1.0f);
        for (float level : { 0.5f, -0.9f, 1.0e-7f })
        {
            std::vector<float> x (4096, level);
            stage.processDelta (x.data(), (int) x.size());
            for (float v : x)
                ASSERT_TRUE (std::isfinite (v));
        }
    }
}

TEST (DrivePath, DriveOffLeavesTheWetPathAsItWas)
{
    // With the drive off, mid and side convert back to the same left and right.
    const auto in = noise (2, 24000, 0.5f);
    const vx9::CompressorSettings s = driven (kDriveTube, 0.0f);
    vx9::CompressorCore core;
    core.prepare (kRate, 2);
    auto out = in;
    core.process (out, 2, s);
    const int latency = core.latency;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = latency; i < 24000; ++i)
            ASSERT_NEAR (out.getSample (ch, i), in.getSample (ch, i - latency), 1.0e-6f);
}

TEST (DrivePath, TypeChangeWhileDrivenCrossFadesWithoutAClick)
{
    // A low sine whose own sample-to-sample step is small; a switch of stage without a fade
    // would jump by the difference between the two stages' outputs.
    const auto in = sine (2, 188 * 512, kRate, 100.0, -6.0);
    vx9::CompressorCore core;
    core.prepare (kRate, 2);
    const int latency = core.latency;
    auto buffer = in;
    float largestStep = 0.0f;
    float previous = 0.0f;
    int type = kDriveTube;
    bool sawFade = false;
    for (int start = 0, block = 0; start < buffer.getNumSamples(); start += 512, ++block)
    {
        if (block % 20 == 19)
            type = (type + 1) % vx9::kDriveTypes;
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, 512);
        core.process (view, 2, driven (type, 80.0f));
        EXPECT_EQ (core.latency, latency);
        sawFade = sawFade || core.drive().isCrossfading();
        for (int i = 0; i < 512; ++i)
        {
            const float v = view.getSample (0, i);
            if (start + i > latency + 100)
                largestStep = std::max (largestStep, std::abs (v - previous));
            previous = v;
        }
    }
    // The input's own largest step is 2 pi 100 / 48000 x 0.5 = 0.0065; allow the drive's
    // harmonics and the fades some room, far below a click.
    EXPECT_LT (largestStep, 0.03f);
    EXPECT_TRUE (sawFade);
    EXPECT_EQ (core.drive().activeType(), type);
}

TEST (DrivePath, TypeChangeWhileOffIsImmediate)
{
    vx9::CompressorCore core;
    core.prepare (kRate, 2);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    core.process (buffer, 2, driven (kDriveTube, 0.0f));
    EXPECT_EQ (core.drive().activeType(), kDriveTube);
    core.process (buffer, 2, driven (kDriveTape, 0.0f));
    EXPECT_EQ (core.drive().activeType(), kDriveTape);
    EXPECT_FALSE (core.drive().isCrossfading());
}

TEST (DriveStage, DifferenceSignalIsAlignedWithTheDelayedInput)
{
    // TUBE is memoryless apart from its two anti-aliased stages (each half an oversampled sample
    // late) and the 80 Hz DC blocker, so it compresses a sine's fundamental without turning it
    // noticeably. If the difference signal lagged or led the delayed input by a sample, the
    // 5 kHz fundamental of their sum would turn by tens of degrees. (The three-stage types turn
    // it by a few degrees at full drive: the stages' half-sample delays add up.)
    const auto in = sineSamples ((int) (0.3 * kRate), kRate, 5000.0, -6.0);
    auto phaseAt = [] (const std::vector<float>& x, size_t from, double hz) {
        double re = 0.0, im = 0.0;
        for (size_t i = from; i < x.size(); ++i)
        {
            const double w = 2.0 * juce::MathConstants<double>::pi * hz * (double) i / kRate;
            re += x[i] * std::cos (w);
            im -= x[i] * std::sin (w);
        }
        return std::atan2 (im, re);
    };
    for (int type : { kDriveTube })
    {
        SCOPED_TRACE (typeName (type));
        vx9::DriveStage stage;
        stage.prepare (kRate, 512, nullptr);
        stage.applySettings (type, 1.0f);
        const auto out = driveThrough (stage, in);
        const auto delayed = delayedBy (in, stage.latency());
        const size_t from = (size_t) (0.1 * kRate);
        double turn = std::abs (phaseAt (out, from, 5000.0) - phaseAt (delayed, from, 5000.0)) * 180.0
                      / juce::MathConstants<double>::pi;
        turn = std::min (turn, 360.0 - turn);
        EXPECT_LT (turn, 3.0);
        // And it was compressed, so the difference signal is really there.
        EXPECT_LT (toneDbOf (out, from, 5000.0), toneDbOf (delayed, from, 5000.0) - 0.5);
    }
}

TEST (DriveStage, SoundDoesNotDependOnThePathToItsSettings)
{
    // Each path ends at the settings a fresh stage starts with. Along the way the stage plays a
    // little, passing through drive off or a type without hysteresis; after a reset it must
    // sound exactly like the fresh stage (a loaded Learn measured its drive EQ table on fresh
    // stages).
    struct Step
    {
        int type;
        float amount;
    };
    std::vector<std::pair<std::string, std::vector<Step>>> paths;
    for (int type = kDriveTube; type < vx9::kDriveTypes; ++type)
        for (float amount : { 0.25f, 1.0f })
            paths.push_back ({ typeName (type).toStdString() + " " + std::to_string (amount) + " -> 0 -> again",
                               { { type, amount }, { type, 0.0f }, { type, amount } } });
    for (float tubeAmount : { 0.0f, 0.5f })
        paths.push_back ({ "TAPE -> TUBE " + std::to_string (tubeAmount) + " -> TAPE",
                           { { kDriveTape, 1.0f }, { kDriveTube, tubeAmount }, { kDriveTape, 1.0f } } });
    paths.push_back ({ "TRANSFORMER -> TAPE -> TRANSFORMER",
                       { { kDriveTransformer, 0.7f }, { kDriveTape, 0.7f }, { kDriveTransformer, 0.7f } } });

    const auto warmUp = sineSamples (4800, kRate, 220.0, -12.0);
    const auto probe = sineSamples (9600, kRate, 1000.0, -30.0);
    for (const auto& [name, path] : paths)
    {
        SCOPED_TRACE (name);
        vx9::DriveStage travelled;
        travelled.prepare (kRate, 512, nullptr);
        for (const auto& step : path)
        {
            travelled.applySettings (step.type, step.amount);
            driveThrough (travelled, warmUp);
        }
        travelled.reset();
        travelled.applySettings (path.back().type, path.back().amount);

        vx9::DriveStage fresh;
        fresh.prepare (kRate, 512, nullptr);
        fresh.applySettings (path.back().type, path.back().amount);

        EXPECT_EQ (travelled.compensationGain(), fresh.compensationGain());
        const auto a = driveThrough (travelled, probe);
        const auto b = driveThrough (fresh, probe);
        EXPECT_EQ (maxDifference (tailOf (a, 0), tailOf (b, 0)), 0.0f);
    }
}
