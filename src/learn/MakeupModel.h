#pragma once

#include "dsp/CompressorSettings.h"
#include "learn/LearnResult.h"
#include "learn/LevelTrace.h"
#include "learn/TraceSimulation.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vx9
{
/** Threshold offsets (dB) at which the makeup curve is fitted around the learned threshold. */
inline constexpr std::array<float, 12> kMakeupSweepOffsetsDb { -18.0f, -12.0f, -9.0f, -6.0f, -4.0f, -2.0f,
                                                               0.0f,   2.0f,   4.0f,  6.0f,  9.0f,  12.0f };

/** Limits a curve's corrections (all but the first point) to -12..12 dB. Applied to every curve
    read back from a saved state. Pure. */
inline void limitMakeupCurve (MakeupCurve& curve) noexcept
{
    for (int i = 1; i < kMakeupCurvePoints; ++i)
        curve.correctionDb[(size_t) i] = std::clamp (curve.correctionDb[(size_t) i], -12.0f, 12.0f);
}

/** The level histogram of captured mono audio: 20 ms blocks binned by their unweighted
    mean-square level (bin i holds levels with integer part i - 80, clamped to -80..0 dB), each
    bin weighted by its share of the K-weighted energy and carrying the energy-weighted mean
    crest (peak minus mean-square level, dB). Invalid when the audio is empty, the rate is not
    above 0 or there is no K-weighted energy. Allocates nothing beyond the record; any thread. */
LevelHistogram computeLevelHistogram (const std::vector<float>& mono, double sampleRate);

/** A dynamic model of the compressor on the learned audio: the detector of one character run
    over the 1 ms level trace, and per hop the K-weighted power of the audio, so that the
    loudness change of any settings can be estimated without rendering samples. A plain value;
    build and query on any one thread. */
struct MakeupDynamicModel
{
    LevelTrace trace;
    /** Per hop, the mean square of the K-weighted audio. */
    std::vector<double> kWeightedPower;
    /** traceDetectorDb of the trace for the model's character; empty when the model is invalid. */
    std::vector<float> detectorDb;
    int character = kCharacterVca;

    /** The model of `character` for the mono capture (at sampleRate) whose trace is given.
        Invalid (empty detectorDb) when the trace is unusable or does not cover the capture. */
    static MakeupDynamicModel build (const LevelTrace& trace, const std::vector<float>& mono, double sampleRate,
                                     int character);

    bool valid() const noexcept { return ! detectorDb.empty(); }

    /** Makeup in dB that these settings need on the learned audio: the gated loudness lost when
        the simulated gain reduction (scaled by the mix) is applied hop by hop. 0 when the model
        is invalid or the settings' character is not the model's. */
    float makeupDb (const CompressorSettings& settings) const;
};

/** The makeup curve of one character (OPTO, FET or VCA) for a learn result: the static
    gain-reduction estimate of thirteen threshold settings around the learned one mapped to the
    makeup the dynamic model calls for, shifted to agree with a real render of the capture
    through the compressor at the learned settings (when the capture holds at least a second).
    Allocates; a worker or the message thread, never the audio thread. */
MakeupCurve fitMakeupCurve (int character, const LearnResult& result, const std::vector<float>& mono,
                            const LevelTrace& trace, const LevelHistogram& histogram, double sampleRate);

/** The three curves, OPTO, FET and VCA: FET and VCA fitted on their own threads (or on the
    caller when a thread cannot start), OPTO on the calling thread. Blocks until all three are
    done. Message thread. */
std::array<MakeupCurve, 3> computeMakeupCurves (const LearnResult& result, const std::vector<float>& mono,
                                                const LevelTrace& trace, const LevelHistogram& histogram,
                                                double sampleRate);
} // namespace vx9
