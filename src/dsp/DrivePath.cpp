/*
 * Drives the wet signal through one of two drive stages. prepareWet turns a stereo buffer into mid
 * and side in place and has the active stage turn the mid into a delta in midBuffer. wetSample
 * then adds that delta, weighted by the ramped amount, back to the mid for each sample. It
 * rebuilds left and right, scales the side by the mid's level change, and applies the learned
 * makeup. Per block the calls are setUpBlock, advanceBlockAmount, one prepareWet variant,
 * wetSample for every index in order, then finishBlock. The second stage exists only to fade in a
 * new drive type.
 */
#include "dsp/DrivePath.h"

#include "dsp/Decibels.h"
#include "dsp/SampleRateRange.h"

#include <algorithm>
#include <cmath>

namespace vx9
{
void DrivePath::prepare (double sampleRate, const DrivePath* calibrated)
{
    rate = std::max (sampleRate, kLowestSampleRate);
    midBuffer.setSize (1, DriveStage::kMaxBlock);
    altMidBuffer.setSize (1, DriveStage::kMaxBlock);
    // Stage 0 borrows calibration from another path's stage 0 when one is given, and stage 1
    // always borrows from stage 0, so each path measures at most once.
    stages[0].prepare (rate, DriveStage::kMaxBlock, calibrated != nullptr ? &calibrated->stages[0] : nullptr);
    stages[1].prepare (rate, DriveStage::kMaxBlock, &stages[0]);
    latencySamples = stages[0].latency();

    // 2 ms level followers of the mid signal before and after the drive; a 500 ms hold.
    followerCoeff = 1.0f - std::exp (-1.0f / (0.002f * (float) rate));
    holdCoeff = std::exp (-1.0f / (0.5f * (float) rate));
    // 20 ms fade, never shorter than one sample, so the division in wetSample never divides by
    // zero; at 48 kHz it is 960 samples.
    crossfadeLength = std::max (1, juce::roundToInt (0.02 * rate));
    // The fade is held off until the incoming stage's latency plus 16 samples have passed since
    // the crossfade began.
    crossfadeStart = latencySamples + 16;

    const int rampSamples = (int) (0.02 * rate);
    driveEngaged.reset (rampSamples);
    driveAmount.reset (rampSamples);
    driveMakeupDb.reset (rampSamples);
}

void DrivePath::reset() noexcept
{
    stages[0].reset();
    stages[1].reset();
    activeStage = 0;
    crossfading = false;
    pendingType = -1;
    crossfadePos = 0;
    // The effective weight is driveAmount times driveEngaged, so with the amount at 0 the path
    // still adds nothing.
    driveEngaged.setCurrentAndTargetValue (1.0f);
    driveAmount.setCurrentAndTargetValue (0.0f);
    driveMakeupDb.setCurrentAndTargetValue (0.0f);
    lastPositiveDrive = lastDrive = 0.0f;
    // A negative type makes the next setUpBlock adopt the settings' type at once, with no
    // crossfade.
    currentType = -1;
    midLevel = drivenLevel = midHold = 0.0f;
}

float DrivePath::setUpBlock (const CompressorSettings& s) noexcept
{
    const float a = amountOf (s);
    amountTarget = a;
    driveEngaged.setTargetValue (a > 0.0f ? 1.0f : 0.0f);
    driveAmount.setTargetValue (a);

    // A type change takes effect at once while the drive is silent; while it is audible the new
    // stage starts in the background and fades in.
    const int type = std::clamp (s.driveType, (int) kDriveTube, (int) kDriveFet);
    if (currentType < 0)
    {
        currentType = type;
    }
    else if (! crossfading && type != currentType)
    {
        // Below 0.001 the drive is inaudible, so the type is simply switched.
        if (driveEngaged.getCurrentValue() < 0.001f)
        {
            currentType = type;
        }
        else
        {
            auto& incoming = stages[1 - activeStage];
            // The incoming stage starts from cleared state but with the active stage's level
            // followers.
            incoming.reset();
            incoming.copyFollowersFrom (stages[activeStage]);
            pendingType = type;
            crossfadePos = 0;
            crossfading = true;
        }
    }

    // Learned makeup of the drive, interpolated between the table's amounts.
    float makeup = 0.0f;
    if (s.driveOn && s.autoMakeup && s.driveEq.valid)
    {
        // While a fade is pending, the makeup follows the type being faded to.
        const auto& row = s.driveEq.makeupDb[(size_t) std::clamp (crossfading ? pendingType : currentType, 0, 3)];
        const float pct = std::clamp (s.drive, 0.0f, 100.0f);
        size_t seg = 1;
        // seg ends at the first table amount at or above pct, kept between 1 and the last index. A
        // pct outside the table's range extends the end segment's line.
        while (seg < kDriveEqAmountPct.size() - 1 && pct > kDriveEqAmountPct[seg])
            ++seg;
        const float x0 = kDriveEqAmountPct[seg - 1], x1 = kDriveEqAmountPct[seg];
        makeup = row[seg - 1] + (row[seg] - row[seg - 1]) * (pct - x0) / (x1 - x0);
    }
    driveMakeupDb.setTargetValue (makeup);
    return a;
}

void DrivePath::jumpToTargets() noexcept
{
    for (auto* ramp : { &driveEngaged, &driveAmount, &driveMakeupDb })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());
    // The next block's weight then starts at the target rather than ramping from the old drive.
    lastDrive = std::max (0.0f, amountTarget);
}

void DrivePath::advanceBlockAmount (int numSamples) noexcept
{
    const float d = driveAmount.skip (numSamples);
    // The weight ramps linearly across the block from the previous block's drive to this one's.
    blockStartDrive = lastDrive;
    blockDrive = std::clamp (d, 0.0f, 1.0f);
    lastDrive = blockDrive;
    blockLength = std::max (1, numSamples);

    // While the drive fades out the stages keep the last audible amount, so the tail of the
    // difference signal fades rather than vanishing.
    float amount;
    if (d > 0.0f)
    {
        lastPositiveDrive = d;
        amount = d;
    }
    else if (driveEngaged.getCurrentValue() > 0.0001f || driveEngaged.getTargetValue() > 0.0f)
    {
        amount = lastPositiveDrive;
    }
    else
    {
        amount = d;
    }

    stages[activeStage].applySettings (currentType, amount);
    if (crossfading)
        stages[1 - activeStage].applySettings (pendingType, amount);
}

void DrivePath::prepareWet (juce::AudioBuffer<float>& wet, int numChannels, int numSamples) noexcept
{
    prepareWetWith (wet, numChannels, numSamples,
                    [] (DriveStage& stage, float* mid, int count) { stage.processDelta (mid, count); });
}

bool DrivePath::prepareWetRecording (juce::AudioBuffer<float>& wet, int numChannels, int numSamples,
                                     MagnetisationTape& tape) noexcept
{
    // Two stages cross-fading are not one type's: nothing is recorded.
    bool recorded = ! crossfading;
    // An incomplete tape tells replaying cores that this block cannot be replayed.
    if (! recorded)
        tape.complete = false;
    prepareWetWith (wet, numChannels, numSamples, [&] (DriveStage& stage, float* mid, int count) {
        if (recorded)
            recorded = stage.processDeltaRecording (mid, count, tape);
        else
            stage.processDelta (mid, count);
    });
    return recorded;
}

bool DrivePath::prepareWetReplaying (juce::AudioBuffer<float>& wet, int numChannels, int numSamples,
                                     const MagnetisationTape& tape) noexcept
{
    // A crossfade block is never replayed, so it reports failure.
    bool held = ! crossfading;
    prepareWetWith (wet, numChannels, numSamples, [&] (DriveStage& stage, float* mid, int count) {
        if (held)
            held = stage.processDeltaReplaying (mid, count, tape);
        else
            stage.processDelta (mid, count);
    });
    return held;
}

template <typename DriveActive>
void DrivePath::prepareWetWith (juce::AudioBuffer<float>& wet, int numChannels, int numSamples,
                                DriveActive&& driveActive) noexcept
{
    auto* mid = midBuffer.getWritePointer (0);
    // m = (l + r) / 2 and s = (l - r) / 2, so wetSample restores left as mid + side and right as
    // mid - side.
    if (numChannels >= 2)
    {
        auto* l = wet.getWritePointer (0);
        auto* r = wet.getWritePointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            const float m = 0.5f * (l[i] + r[i]);
            const float s = 0.5f * (l[i] - r[i]);
            l[i] = m;
            r[i] = s;
            mid[i] = m;
        }
    }
    else
    {
        std::copy (wet.getReadPointer (0), wet.getReadPointer (0) + numSamples, mid);
    }

    if (crossfading)
    {
        auto* alt = altMidBuffer.getWritePointer (0);
        std::copy (mid, mid + numSamples, alt);
        // The incoming stage works on its own copy of the mid before the active stage overwrites
        // midBuffer with its delta.
        stages[1 - activeStage].processDelta (alt, numSamples);
    }
    driveActive (stages[activeStage], mid, numSamples);
}

void DrivePath::wetSample (int index, float* samples, int numChannels) noexcept
{
    const float engaged = driveEngaged.getNextValue();
    float delta = midBuffer.getSample (0, index);
    if (crossfading)
    {
        // k counts samples past the fade's start. With crossfadeStart 80 and crossfadePos 0, index
        // 80 gives k = 1 and a blend of 1 / crossfadeLength.
        const int k = crossfadePos - crossfadeStart + index + 1;
        if (k > 0)
            delta += (altMidBuffer.getSample (0, index) - delta) * std::min ((float) k / (float) crossfadeLength, 1.0f);
    }
    // With blockStartDrive 0.2, blockDrive 0.4 and blockLength 4, index 0 gives 0.25 and index 3
    // gives 0.4, before engaged is applied.
    const float weight = (blockStartDrive + (float) (index + 1) * (blockDrive - blockStartDrive) / (float) blockLength)
                         * engaged;

    if (numChannels >= 2)
    {
        const float mid = samples[0];
        const float side = samples[1];
        const float driven = mid + weight * delta;
        midLevel += (std::abs (mid) - midLevel) * followerCoeff;
        drivenLevel += (std::abs (driven) - drivenLevel) * followerCoeff;
        midHold = std::max (midHold * holdCoeff, midLevel);
        // The side follows the mid channel's level change, with a floor that keeps near-silent
        // passages from dividing by nothing.
        const float floor = std::max (0.0000001f, 0.003f * midHold);
        // With midLevel 0.1, drivenLevel 0.2 and a negligible floor, the side is doubled, keeping
        // the stereo width in step with the drive's level change.
        const float sideOut = side * (drivenLevel + floor) / (midLevel + floor);
        samples[0] = driven + sideOut;
        samples[1] = driven - sideOut;
    }
    else if (numChannels == 1)
    {
        samples[0] += weight * delta;
    }

    // The makeup ramp advances on every sample, even when it is 0.
    const float makeupDb = driveMakeupDb.getNextValue();
    if (makeupDb != 0.0f)
    {
        const float gain = dbToGain (makeupDb);
        if (gain != 1.0f)
            for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
                samples[ch] *= gain;
    }
}

void DrivePath::finishBlock (int numSamples) noexcept
{
    if (! crossfading)
        return;
    crossfadePos += numSamples;
    // Once the fade has fully reached the incoming stage, it becomes the active one and its type
    // becomes the current type.
    if (crossfadePos >= crossfadeLength + crossfadeStart)
    {
        activeStage = 1 - activeStage;
        currentType = pendingType;
        crossfading = false;
    }
}
} // namespace vx9
