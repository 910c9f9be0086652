/*
 * Turns a Learn result into compressor settings for a requested gain reduction of 1 to 20 dB.
 * targetRatioAndKnee scales the learned ratio and knee by the square root of the target over the
 * profile's own target. applyTargetRule adds a threshold from the ThresholdModel, and
 * findMaxTarget bisects for the largest target the learned trace can reach. quantiseTarget and
 * storedTargetDb round targets for the controls and the saved state.
 */
#include "state/TargetRule.h"

#include "dsp/CompressorSettings.h"
#include "learn/ThresholdModel.h"

#include <algorithm>
#include <cmath>

namespace vx9
{
namespace
{
/** The float just below 1.2: marks a ratio the target pushed under the lowest learned one. */
const float kRatioBelowFloor = std::nextafter (1.2f, 0.0f);
} // namespace

void targetRatioAndKnee (float targetDb, const LearnResult& result, const SourceProfile& profile, float& ratio,
                         float& kneePercent, float& kneeDb)
{
    const float tc = std::clamp (targetDb, 1.0f, 20.0f);
    // For example, target 8 with profile target 2 gives s = 2, so a learned ratio of 3 becomes 5
    // and a 6 dB knee becomes 12 dB.
    const float s = std::sqrt (tc / std::max (profile.targetDb, 0.1f));

    const float rawRatio = 1.0f + (result.ratio - 1.0f) * s;
    // A raw ratio under 1.2 becomes kRatioBelowFloor; otherwise it is capped at max(ratioMax, 1.2)
    // and rounded to hundredths, so 5.0 with ratioMax 4 gives 4.00.
    if (rawRatio < 1.2f)
        ratio = kRatioBelowFloor;
    else
        ratio = std::round (std::min (std::max (profile.ratioMax, 1.2f), rawRatio) * 100.0f) * 0.01f;
    ratio = std::clamp (ratio, 1.0f, 20.0f);

    // The knee parameter holds whole percent of its full scale; the knee stays at least as wide
    // as Learn's narrowest.
    const float rawKnee = std::max (result.kneeDb * s, kNarrowestLearnedKneeDb);
    float percent = kneePercentOfDb (std::min (rawKnee, kKneeFullScaleDb));
    percent = std::round (std::min (percent, 100.0f));
    kneePercent = std::clamp (percent, 0.0f, 100.0f);
    kneeDb = kneeDbOfPercent (std::min (percent, 100.0f));
}

TargetSettings applyTargetRule (float targetDb, const LearnMeasurements& measurements, const LearnResult& result,
                                const SourceProfile& profile)
{
    return applyTargetRule (targetDb, ThresholdModel (measurements, result), result, profile);
}

TargetSettings applyTargetRule (float targetDb, const ThresholdModel& model, const LearnResult& result,
                                const SourceProfile& profile)
{
    TargetSettings out;
    out.targetDb = std::clamp (targetDb, 1.0f, 20.0f);
    // The unclamped target is passed, but targetRatioAndKnee applies the same 1..20 clamp itself.
    targetRatioAndKnee (targetDb, result, profile, out.ratio, out.kneePercent, out.kneeDb);
    out.thresholdDb = std::clamp (modelThresholdFor (model, out.targetDb, out.ratio, out.kneeDb), -60.0f, -1.0f);
    return out;
}

float findMaxTarget (const LearnMeasurements& measurements, const LearnResult& result, const SourceProfile& profile)
{
    return findMaxTarget (ThresholdModel (measurements, result), result, profile);
}

float findMaxTarget (const ThresholdModel& model, const LearnResult& result, const SourceProfile& profile)
{
    // Without detector data nothing can be measured, so the smallest target is returned.
    if (model.detectorDb.empty())
        return 1.0f;

    // The reduction a target's ratio and knee reach at the lowest threshold.
    auto reach = [&] (float target) {
        auto settings = model.settings;
        settings.thresholdDb = -60.0f;
        float percent = 0.0f;
        targetRatioAndKnee (target, result, profile, settings.ratio, percent, settings.kneeDb);
        return traceGrStats (model.detectorDb, model.trace, settings).p95Db;
    };

    if (reach (20.0f) >= 20.0f)
        return 20.0f;
    if (reach (1.0f) < 1.0f)
        return 1.0f;

    float low = 1.0f, high = 20.0f;
    // Each step keeps reach(low) >= low, and 14 halvings shrink the 19 dB interval to about 0.0012
    // dB.
    for (int step = 0; step < 14; ++step)
    {
        const float mid = (low + high) * 0.5f;
        if (reach (mid) >= mid)
            low = mid;
        else
            high = mid;
    }
    // Floors to 0.1 dB steps, with 0.001 absorbing float error: a low of 7.29995 gives 73.0005,
    // floored to 73, so 7.3.
    return std::clamp (std::floor (low / 0.1f + 0.001f) * 0.1f, 1.0f, 20.0f);
}

float quantiseTarget (float requestedDb, float baseTargetDb, float maxTargetDb)
{
    // A request within 0.005 dB of the base returns the base exactly, so rounding cannot move an
    // unchanged target.
    if (std::abs (requestedDb - baseTargetDb) < 0.005f)
        return baseTargetDb;
    const float stepped = std::clamp (std::round (requestedDb / 0.1f) * 0.1f, kLeastTargetDb, kMostTargetDb);
    return std::min (maxTargetDb, stepped);
}

double storedTargetDb (float targetDb)
{
    // Rounds to hundredths, so 6.34999 is stored as 6.35.
    return std::round ((double) targetDb * 100.0) / 100.0;
}
} // namespace vx9
