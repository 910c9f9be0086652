#pragma once

#include "dsp/CompressorSettings.h"
#include "dsp/DriveStage.h"
#include "dsp/MagnetisationTape.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace vx9
{
/** The saturation path between the compressed signal and the mix, driven by the compressor core
    at fixed points of its block. It converts the compressed stereo signal to mid and side, adds
    the drive stage's difference signal to the mid channel with the drive weight, links the side
    channel's level to the driven mid channel, applies the learned drive makeup, and cross-fades
    between two stages when the drive type changes while the drive is audible. */
class DrivePath
{
public:
    /** Configure for a rate; sets latency(). A path already prepared for the same rate
        (calibrated, may be null) lends its stages' calibration, which is otherwise measured
        again. May throw std::bad_alloc. */
    void prepare (double sampleRate, const DrivePath* calibrated = nullptr);
    /** Clear all signal state. */
    void reset() noexcept;

    /** Latency in samples: the drive stage's, whatever the type. */
    int latency() const noexcept { return latencySamples; }

    /** Block set-up: drive targets, a drive type change, the drive makeup target. Returns the
        drive amount A (0 to 1, 0 while switched off), which the core's FET colour also uses. */
    float setUpBlock (const CompressorSettings& settings) noexcept;
    /** First block after reset: jump to the targets. */
    void jumpToTargets() noexcept;
    /** Advance the drive amount by the block and hand it to the stages. */
    void advanceBlockAmount (int numSamples) noexcept;
    /** Turn the compressed wet buffer into mid and side and compute the difference signal of the
        mid channel, before the core delays the wet buffer. */
    void prepareWet (juce::AudioBuffer<float>& wet, int numChannels, int numSamples) noexcept;
    /** prepareWet for offline renders of one drive type at several amounts run side by side,
        block by block: the same block, bit for bit, with the active stage's hysteresis recorded
        into tape (see DriveStage::processDeltaRecording). True when the tape holds the block;
        false while two stages cross-fade or when the tape has no room for it. */
    bool prepareWetRecording (juce::AudioBuffer<float>& wet, int numChannels, int numSamples,
                              MagnetisationTape& tape) noexcept;
    /** prepareWet with the active stage's magnetisation replayed from a tape recorded for the
        same block (see DriveStage::processDeltaReplaying). True when the replay held: the block
        is then prepareWet's, bit for bit; false, and the block not to be used, otherwise (two
        stages cross-fading too). */
    bool prepareWetReplaying (juce::AudioBuffer<float>& wet, int numChannels, int numSamples,
                              const MagnetisationTape& tape) noexcept;
    /** Per sample: turn the delayed mid/side (or mono) samples into the wet samples, in place. */
    void wetSample (int index, float* channelSamples, int numChannels) noexcept;
    /** After the block: the cross-fade bookkeeping. */
    void finishBlock (int numSamples) noexcept;

    bool isCrossfading() const noexcept { return crossfading; }
    int activeType() const noexcept { return currentType; }

    /** The drive amount A that settings ask for: 0 to 1, 0 while switched off. */
    static float amountOf (const CompressorSettings& settings) noexcept
    {
        return settings.driveOn ? std::clamp (settings.drive * 0.01f, 0.0f, 1.0f) : 0.0f;
    }

private:
    /** prepareWet's steps, with the active stage's difference signal from driveActive (stage,
        mid samples, count). */
    template <typename DriveActive>
    void prepareWetWith (juce::AudioBuffer<float>& wet, int numChannels, int numSamples,
                         DriveActive&& driveActive) noexcept;

    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    double rate = 44100.0;
    int latencySamples = 0;
    juce::AudioBuffer<float> midBuffer, altMidBuffer;
    DriveStage stages[2];
    int activeStage = 0;
    bool crossfading = false;
    int pendingType = -1;
    int crossfadePos = 0;
    int crossfadeStart = 0;
    int crossfadeLength = 1;

    int currentType = -1;
    float lastPositiveDrive = 0.0f;
    float lastDrive = 0.0f;
    float blockStartDrive = 0.0f; // L0: the drive weight at the start of the block
    float blockDrive = 0.0f;      // clamp (D): the drive weight at its end
    int blockLength = 1;
    float amountTarget = 0.0f;

    Ramp driveEngaged, driveAmount, driveMakeupDb;

    float followerCoeff = 0.0f, holdCoeff = 0.0f;
    float midLevel = 0.0f, drivenLevel = 0.0f, midHold = 0.0f;
};
} // namespace vx9
