#pragma once

#include "dsp/AntialiasedCurve.h"
#include "dsp/DriveCurve.h"
#include "dsp/DriveTraits.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/Hysteresis.h"

#include <array>
#include <vector>

namespace vx9
{
struct MagnetisationTape;

/** The saturation stage: a three-halves-power curve applied two or three times in cascade at 16x
    or 32x the sample rate with first-order antiderivative anti-aliasing, an operating point that
    sags with the level, optional magnetic hysteresis, a darkening low-pass, a DC blocker and a
    level compensation that keeps a -18 dBFS sine at its RMS level.

    processDelta() replaces the input by the difference signal (saturated minus input), aligned
    with the input delayed by latency(). prepare() allocates; the rest never does. One thread. */
class DriveStage
{
public:
    static constexpr int kMaxBlock = 8192;
    /** The higher of the two oversampling factors (TAPE's). */
    static constexpr int kHighestOversampling = 32;

    /** Configure for a rate (floored at 8000 Hz); nothing happens when already prepared for it.
        A template stage prepared for the same rate lends its calibration. May throw
        std::bad_alloc. */
    void prepare (double sampleRate, int blockSize, const DriveStage* templateStage);
    /** Clear all signal state and forget the applied settings. */
    void reset() noexcept;
    /** Set the type (a DriveType) and amount (0 to 1). Cheap when
        unchanged. */
    void applySettings (int type, float amount) noexcept;
    /** Replace count samples by the stage's difference signal. */
    void processDelta (float* samples, int count) noexcept;

    /** processDelta for offline renders of one drive type at several amounts run side by side,
        block by block: the same output, bit for bit, with every step of the hysteresis recorded
        into tape (what it held is replaced). True when the tape holds the whole block; false
        when it had no room for it. Not for the audio thread's stage. */
    bool processDeltaRecording (float* samples, int count, MagnetisationTape& tape) noexcept;
    /** processDelta with the hysteresis's magnetisation read from a tape that a stage of this
        type recorded for the same block at another amount, instead of computed. True when the
        replay held: this stage's hysteresis saw the recorded field at every step, as many steps,
        with the same parameters and scale; the output is then processDelta's, bit for bit.
        False otherwise (an incomplete tape too): the output is not to be used, and this stage's
        own hysteresis state is stale. Not for the audio thread's stage. */
    bool processDeltaReplaying (float* samples, int count, const MagnetisationTape& tape) noexcept;

    /** Latency in samples; the same for both oversampling rates. */
    int latency() const noexcept { return latencySamples; }
    /** The latency in samples of every prepared stage, whatever the sample rate: what latency()
        reads once prepared, known before any stage is. The first call in a process measures
        the oversamplers (it allocates and may throw std::bad_alloc). Not on the audio thread. */
    static int fixedLatency();
    /** Measured latency of an oversampler: the energy centroid of its impulse response. */
    static float measureOversamplerLatency (HalfBandOversampler& oversampler);
    /** Recompute the hysteresis output scale and the level compensation for the current traits. */
    void recomputeCompensation() noexcept;

    const DriveTraits& traits() const noexcept { return current; }
    float compensationGain() const noexcept { return compensation; }
    bool isIdle() const noexcept { return silentSamples > silenceLimit; }

    /** Hands the signal-following state of another stage to this one, so that a stage taking over
        mid-stream starts where the other one is (level followers, low-passes, dry delay). */
    void copyFollowersFrom (const DriveStage& other) noexcept;

private:
    struct RateSet
    {
        float attack = 0.0f, release = 0.0f, lowpass = 0.0f;
        float calibrationWide = 0.5f, calibrationLow = 0.5f;
    };

    /** The oversamplers' measured (fractional) latencies and the stage's latency, in samples. */
    struct Latencies
    {
        std::array<float, 2> oversampler { 0.0f, 0.0f };
        int stage = 2;
    };

    /** Measured on the first call in a process. */
    static const Latencies& latencies();
    static RateSet makeRateSet (double oversampledRate);
    void selectOversampler (int index) noexcept;
    void computeAlignment() noexcept;
    void clearProcessingState() noexcept;
    // processDelta's steps over n samples (at most kMaxBlock).
    /** Without drive: the samples only pass through the dry line and become 0. */
    void passWithoutDrive (float* samples, int n, int delayLength) noexcept;
    /** Counts digital silence; after more than silenceLimit samples of it the dry line takes
        zeros, the samples become 0, and it returns true: the stage idles. */
    bool idleOnLongSilence (float* samples, int n, int delayLength) noexcept;
    /** Up-sampled, the nonlinear part, down-sampled into work, piece by piece. */
    template <typename Magnetisation>
    void driveOversampled (const float* samples, int n, Magnetisation& magnetisation) noexcept;
    /** work aligned to the latency, added to the delayed dry signal, compensated and toned; the
        difference to the dry signal through the DC blocker replaces the samples. */
    void alignAndBlock (float* samples, int n, int delayLength) noexcept;
    /** The dry delay line (delayLength samples; none when 0): writes x and returns the sample
        that leaves. Defined inline in DriveStage.cpp. */
    inline float pushDry (float x, int delayLength) noexcept;
    /** processDelta with the hysteresis's magnetisation from a source: the stage's own
        hysteresis, or a tape that records or replays it (see DriveStage.cpp). */
    template <typename Magnetisation>
    void processDeltaWith (float* samples, int count, Magnetisation& magnetisation) noexcept;
    template <typename Magnetisation>
    void processOversampled (float* samples, int count, Magnetisation& magnetisation) noexcept;
    template <bool withHysteresis, typename Magnetisation>
    void runSequentialPart (const float* samples, int count, Magnetisation& magnetisation) noexcept;

    /** Input samples taken through the oversampler at a time, so that the oversampled signal
        stays in the processor's nearest cache. */
    static constexpr int kPiece = 128;

    double rate = 0.0;
    bool prepared = false;
    /** The down-sampled difference signal of the block. */
    std::vector<float> work;
    std::array<HalfBandOversampler, 2> oversamplers;
    std::array<float, 2> oversamplerLatency { 0.0f, 0.0f };
    std::array<RateSet, 2> rateSets {};
    int selected = 0;
    RateSet set {};
    int latencySamples = 2;

    std::vector<float> dryDelay;
    int dryPos = 0;

    std::array<float, 16> alignRing {};
    int alignIndex = 0;
    int alignDelay = 0;
    std::array<float, 4> lagrange { 1.0f, 0.0f, 0.0f, 0.0f };
    std::array<float, 3> alignHistory {};

    float envWide = 0.0f, envLow = 0.0f, lowpassState = 0.0f;
    float toneState = 0.0f, toneCoeff = 0.0f;
    float dcIn = 0.0f, dcOut = 0.0f, dcCoeff = 0.0f;

    std::array<CurveHistory, 3> caches {};

    // Per-chunk work arrays of the oversampled loop.
    static constexpr int kChunk = CurveScratch::kMaxRun;
    std::array<float, kChunk> chunkLevel {}, chunkScale {}, chunkInverse {}, chunkSignal {}, chunkDelta {};
    CurveScratch curveScratch {};
    bool refreshCaches = true;

    HysteresisState hysteresis {};
    bool hysteresisInitialised = false;
    float hysteresisScale = 1.0f;
    /** The parameters the probe loop (probeHysteresis) was measured with, and its scale. */
    HysteresisParams cachedHysteresis { -1.0f, -1.0f, -1.0f, -1.0f };
    float cachedHysteresisScale = 1.0f;

    static constexpr int kProbeLength = 384;
    std::array<float, kProbeLength> probe {};
    std::array<float, kProbeLength> probeHysteresis {};

    DriveTraits current {};
    float compensation = 1.0f;
    bool active = false;
    int appliedType = -1;
    float appliedAmount = -1.0f;
    int silentSamples = 0;
    int silenceLimit = 0;
};
} // namespace vx9
