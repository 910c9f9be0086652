/*
 * Finds the threshold that gives a target 95th-percentile gain reduction on learned material. The
 * constructor runs the character's detector over the trace once. Each query then bisects the
 * threshold, replaying the stored detector levels through the trace simulation with the given
 * ratio and knee.
 */
#include "learn/ThresholdModel.h"

#include <algorithm>

namespace vx9
{
ThresholdModel::ThresholdModel (const LearnMeasurements& measurements, const LearnResult& result)
    : trace (measurements.trace)
{
    // These three are placeholders: every query replaces them with its own threshold, ratio and
    // knee.
    settings.thresholdDb = -18.0f;
    settings.ratio = 4.0f;
    settings.kneeDb = 6.0f;
    settings.attackMs = result.attackMs;
    settings.releaseMs = result.releaseMs;
    settings.character = result.character;
    settings.autoRelease = result.autoRelease;
    detectorDb = traceDetectorDb (trace, result.character);
}

float modelThresholdFor (const LearnMeasurements& measurements, const LearnResult& result, float targetDb, float ratio,
                         float kneeDb)
{
    return modelThresholdFor (ThresholdModel (measurements, result), targetDb, ratio, kneeDb);
}

float modelThresholdFor (const ThresholdModel& model, float targetDb, float ratio, float kneeDb)
{
    constexpr float lowestDb = -60.0f, highestDb = -1.0f;
    if (model.detectorDb.empty())
        return highestDb; // nothing to learn from: practically no compression

    auto settings = model.settings;
    settings.ratio = ratio;
    settings.kneeDb = kneeDb;
    auto p95At = [&] (float thresholdDb) {
        settings.thresholdDb = thresholdDb;
        return traceGrStats (model.detectorDb, model.trace, settings).p95Db;
    };

    // At the lowest threshold the reduction is as large as it can be, so a shortfall there cannot
    // be made up higher.
    if (p95At (lowestDb) < targetDb)
        return lowestDb; // even the lowest threshold falls short of the target

    // The reduction falls as the threshold rises: bisect 59 dB in 18 halvings (about 0.0002 dB).
    float low = lowestDb, high = highestDb;
    for (int step = 0; step < 18; ++step)
    {
        const float mid = (low + high) * 0.5f;
        // The bracket keeps the reduction at low above the target. For example, at a mid of -30
        // with 6 dB where 4 is wanted, the threshold must rise, so low becomes -30.
        if (p95At (mid) > targetDb)
            low = mid;
        else
            high = mid;
    }
    // The midpoint of the last bracket.
    return std::clamp ((low + high) * 0.5f, lowestDb, highestDb);
}
} // namespace vx9
