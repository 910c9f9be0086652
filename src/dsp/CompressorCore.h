#pragma once

#include "dsp/CompressorSettings.h"
#include "dsp/DrivePath.h"
#include "dsp/MagnetisationTape.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace vx9
{
/** Feed-forward, stereo-linked, single-band compressor with three characters (OPTO, FET, VCA),
    program-dependent release, automatic makeup, parallel mix, output gain, the drive path and a
    wet ramp that fades to the time-aligned dry input.

    One thread at a time: prepare() allocates, reset() clears signal state, process() never
    allocates. Calls longer than 8192 samples are split. */
class CompressorCore
{
public:
    /** The longest block processed in one piece; the drive path takes the same blocks. */
    static constexpr int kMaxBlock = DriveStage::kMaxBlock;

    /** Fixed-length delay of all channels of a buffer, sized for blocks of up to kMaxBlock. */
    class SampleDelay
    {
    public:
        void prepare (int numChannels, int delaySamples);
        void clear() noexcept;
        void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    private:
        juce::AudioBuffer<float> line;
        int delay = 0;
        int writePos = 0;
    };

    /** Allocate for a sample rate (floored at 8000 Hz) and channel count; a repeated call with
        the same configuration does nothing. A core already prepared for the same rate
        (calibrated, may be null; only read) lends the drive stages' calibration, which is
        otherwise measured again: offline renders prepare many cores. May throw std::bad_alloc. */
    void prepare (double sampleRate, int numChannels, const CompressorCore* calibrated = nullptr);
    /** Clear all signal state; the next block jumps every ramp to its target. */
    void reset() noexcept;
    /** Process the first numChannels channels (mono or stereo) of the buffer in place. */
    void process (juce::AudioBuffer<float>& buffer, int numChannels, const CompressorSettings& settings) noexcept;

    /** process() for offline renders of one drive type at several amounts, run side by side
        block by block on the same input: the same output, bit for bit, with every step of the
        drive stage's hysteresis recorded into tape for the other renders to replay. True when
        the tape holds the whole block. A buffer longer than kMaxBlock is not recorded (false).
        Not for the audio thread. */
    bool processRecordingMagnetisation (juce::AudioBuffer<float>& buffer, int numChannels,
                                        const CompressorSettings& settings, MagnetisationTape& tape) noexcept;
    /** process() with the drive stage's magnetisation replayed from a tape that a core recorded
        for the same input block, with these settings but another drive amount (see
        sharesMagnetisationAcrossAmounts), each core having rendered the same blocks before. True
        when the replay held (the stage's hysteresis saw the recorded field at every step): the
        output is then process()'s, bit for bit. False otherwise: the output is not to be used
        and the core must be reset. Not for the audio thread. */
    bool processReplayingMagnetisation (juce::AudioBuffer<float>& buffer, int numChannels,
                                        const CompressorSettings& settings, const MagnetisationTape& tape) noexcept;
    /** True when the drive stage's hysteresis sees the same field whatever drive amount that
        engages the drive the settings name: the drive is on at such an amount, its type has
        hysteresis, and the character has no FET colour (whose share falls as the drive amount
        grows, so that the compressed signal the drive takes depends on the amount). Pure. */
    static bool sharesMagnetisationAcrossAmounts (const CompressorSettings& settings) noexcept;

    /** Target of the wet ramp: 1 compresses, 0 fades (10 ms) to the latency-aligned dry input. */
    void setWetTarget (float target) noexcept { wetRamp.setTargetValue (target); }

    /** Level-histogram-weighted gain reduction in dB that these settings would produce on the
        learned material; 0 without a usable histogram. Pure. */
    static float loudnessWeightedGrDb (const CompressorSettings& settings) noexcept;

    /** Makeup in dB that the settings call for (automatic makeup; 0 when it is off). */
    static float makeupTargetDb (const CompressorSettings& settings) noexcept;

    /** The drive path, for inspection. */
    const DrivePath& drive() const noexcept { return drivePath; }

    /** Latency in samples (the drive path's); 0 until prepared. */
    int latency = 0;
    /** The latency in samples of a prepared core at every sample rate and channel count, known
        before any core is prepared: the drive stage's (DriveStage::fixedLatency). The first call
        in a process allocates and may throw std::bad_alloc. Not on the audio thread. */
    static int fixedLatency() { return DriveStage::fixedLatency(); }
    /** Largest gain reduction (dB) of the last block, 0 while the wet ramp is below one half. */
    float gainReductionMeterDb = 0.0f;

private:
    /** Samples per pass of the per-sample work: each stage runs over this many samples before
        the next starts, so that the stages without feedback run as plain loops over arrays. */
    static constexpr int kSpan = 256;
    using Span = std::array<float, kSpan>;
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** One-pole coefficients of the detector and the ballistics, and the settings they were
        computed from; recomputed only when those change. */
    struct Ballistics
    {
        float attackMs = 0.0f, releaseMs = 0.0f;
        bool autoRelease = false;
        int character = kCharacterAuto;
        bool valid = false;

        float attack = 0.0f, release = 0.0f, slowAttack = 0.0f, slowRelease = 0.0f, meanSquare = 0.0f, peak = 0.0f;
    };

    /** The automatic makeup gain (linear) and the settings it was computed from, compared bit
        for bit: the level histogram walk runs only when one of them changes. */
    struct MakeupTarget
    {
        CompressorSettings key {};
        bool valid = false;
        float linear = 1.0f;
    };

    /** The output gain as a linear factor and the dB value it was computed from. */
    struct OutputGain
    {
        float db = 0.0f;
        bool valid = false;
        float linear = 1.0f;
    };

    /** One piece of at most kMaxBlock samples; driveWet (wet buffer, channels, samples) runs the
        drive path's prepareWet or one of its offline variants. */
    template <typename DriveWet>
    void processPiece (juce::AudioBuffer<float>& buffer, int numChannels, const CompressorSettings& settings,
                       DriveWet&& driveWet) noexcept;
    const Ballistics& ballisticsFor (const CompressorSettings& settings) noexcept;
    /** Linear makeup gain of makeupTargetDb (settings). */
    float makeupGainFor (const CompressorSettings& settings) noexcept;
    /** Linear gain of the output setting. */
    float outputGainFor (const CompressorSettings& settings) noexcept;
    /** The linked magnitude of count samples from start (the larger of the two channels'), into
        linkedPeak. */
    void linkChannels (const float* const* in, int treated, int start, int count) noexcept;
    /** Level, gain law, ballistics and colour over count samples from start, whose detector
        envelopes are in envelope slot `slot`; alongside, the envelopes of the next nextCount
        samples go into the other slot. Writes the wet samples and the makeup track and returns
        the largest gain reduction (dB). */
    float compressSpan (const float* const* in, float* const* wet, float* track, int treated, int start, int count,
                        int nextCount, int slot, const Ballistics& b, float dcCoeff) noexcept;
    /** Mix, output gain and wet ramp over count samples from start, the drive path sample by
        sample. */
    void mixSpan (float* const* out, const float* const* dry, float* const* wet, const float* track, int treated,
                  int start, int count) noexcept;

    double sampleRate = 44100.0;
    int channels = 0;
    bool prepared = false;
    double preparedRate = 0.0;
    int preparedChannels = 0;

    juce::AudioBuffer<float> dryBuffer, wetBuffer, makeupTrack;
    SampleDelay wetDelay, dryDelay, makeupDelay;

    float meanSquare = 0.0f, peakEnvelope = 0.0f, fastGr = 0.0f, slowGr = 0.0f, lastGr = 0.0f;

    /** Per channel: the colour's last value and the DC blocker's last output, and the last
        gain-reduced sample (the colour's anti-aliasing differences against it). */
    std::vector<float> colourIn, colourOut, previousGained;

    Ramp outputGain, makeupGain, mixAmount, wetRamp, thresholdRamp, ratioRamp, kneeRamp, detectorBlend, fetAmount,
        optoAmount, programRelease, fetColourAmount;

    Ballistics ballistics;
    MakeupTarget makeupTarget;
    OutputGain outputTarget;

    /** The values a ramp takes over one span. While the ramp rests at its target the values of
        the previous span are kept, so that a resting ramp costs nothing per span. */
    struct RampValues
    {
        Span values {};
        /** values holds filledWith at every sample. */
        bool filled = false;
        float filledWith = 0.0f;

        /** Advances the ramp by count (1 to kSpan) samples and returns its value at each. */
        const float* next (Ramp& ramp, int count) noexcept;
    };

    RampValues thresholdValues, ratioValues, kneeValues, blendValues, fetValues, optoValues, programValues,
        colourValues, makeupValues, mixValues, outputValues, wetValues;

    /** Work arrays of one span: the detector's input, its level, FET's steepening of the law,
        the static law, the gain reduction, the gain and the colour's share. */
    Span linkedPeak {}, detectorDb {}, fetShape {}, lawDb {}, reductionDb {}, gainSpan {}, colourShare {};
    /** The detector's peak envelope and mean square of two spans: the current one and the next. */
    std::array<Span, 2> envelopePeak {}, envelopePower {};
    /** Per channel, the gain-reduced samples of one span after the last one of the span before,
        and the colour's antiderivative terms at them. */
    std::array<std::array<float, kSpan + 1>, 2> gained {};
    std::array<float, kSpan + 1> termsA {}, termsB {};
    /** Per channel, the colour of one span and its DC blocker's output. */
    std::array<Span, 2> colourSpan {}, blocked {};

    DrivePath drivePath;
    bool initialised = false;
};
} // namespace vx9
