#pragma once

#include "dsp/CompressorSettings.h"
#include "learn/LevelTrace.h"

#include <vector>

namespace vx9
{
/** The compressor settings a simulation on the level trace needs. */
struct TraceGainSettings
{
    float thresholdDb = -18.0f;
    float ratio = 4.0f;
    float kneeDb = 6.0f;
    float attackMs = 10.0f;
    float releaseMs = 200.0f;
    int character = kCharacterVca;
    bool autoRelease = false;
};

/** Gain reduction (dB, positive) that a simulation produced, over 512-sample blocks. */
struct TraceGrStats
{
    float p50Db = 0.0f;
    float p95Db = 0.0f;
    float maxDb = 0.0f;
    /** Blocks whose largest gain reduction exceeded 0.05 dB. */
    int blocks = 0;
};

/** The compressor's detector for a character run over the trace: one level in dB per hop
    (never below -100), empty for an unusable trace. Pure. */
std::vector<float> traceDetectorDb (const LevelTrace& trace, int character);

/** The gain computer and ballistics run over the detector levels: statistics of each 512-sample
    block's largest gain reduction. All zero when the trace is unusable or the detector levels do
    not match it hop for hop. Pure. */
TraceGrStats traceGrStats (const std::vector<float>& detectorDb, const LevelTrace& trace,
                           const TraceGainSettings& settings);

/** The simulation's static law: the gain reduction (dB) for an overshoot of the detector over
    the threshold, with heldDb the reduction held (OPTO's ratio grows with it). The audio path's
    law in double precision, except that a 0 dB knee stays a hard knee. Pure. */
double traceStaticGainReductionDb (double overDb, double kneeDb, double ratio, int character, double heldDb) noexcept;

/** The simulated output gain reduction (dB) of every hop, written into grDb (resized to the
    number of detector levels). The engine behind traceGrStats and the makeup model. Pure. */
void traceGainReduction (const std::vector<float>& detectorDb, const LevelTrace& trace,
                         const TraceGainSettings& settings, std::vector<float>& grDb);
} // namespace vx9
