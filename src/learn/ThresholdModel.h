#pragma once

#include "learn/LearnMeasurements.h"
#include "learn/LearnResult.h"
#include "learn/TraceSimulation.h"

#include <vector>

namespace vx9
{
/** The learned material's level trace with the detector of the learned character already run
    over it: replaying it through the trace gain simulation tells how much gain reduction given
    settings produce on that material. Built on the message thread; a plain value. */
struct ThresholdModel
{
    ThresholdModel (const LearnMeasurements& measurements, const LearnResult& result);

    LevelTrace trace;
    /** Threshold, ratio and knee are placeholders (-18, 4, 6); attack, release, character and
        auto release come from the learn result. */
    TraceGainSettings settings;
    /** The detector levels of the trace, one per hop; empty when the trace is unusable. */
    std::vector<float> detectorDb;
};

/** The threshold (dBFS, always within -60..-1) at which the 95th percentile of the per-block
    gain reduction on the learned material equals targetDb, for the given ratio and knee (dB).
    -1 when there is no usable trace, -60 when even a -60 dBFS threshold falls short. The target
    is not limited here. Message thread (or any thread: pure). */
float modelThresholdFor (const LearnMeasurements& measurements, const LearnResult& result, float targetDb, float ratio,
                         float kneeDb);

/** The same answer from a model already built for these measurements and learn result, which
    spares running the detector over the trace again (TARGET keeps one per target base). */
float modelThresholdFor (const ThresholdModel& model, float targetDb, float ratio, float kneeDb);
} // namespace vx9
