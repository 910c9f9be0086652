// TARGET on a learned 40 s trace at 48 kHz: one drag step with the target base cached (the
// target rule and one threshold-model answer, plus the parameter and state writes), and a cold
// target base (the decision and the search for the deepest reachable target).

#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double kRate = 48000.0;

/** A processor that has completed a Learn over 40 s of captured stereo audio (8 s counted). */
std::unique_ptr<VX9AudioProcessor> learnedProcessor()
{
    const auto samples = (size_t) (40.0 * kRate);
    std::vector<float> left (samples), right (samples);
    juce::Random rng (42);
    for (size_t i = 0; i < samples; ++i)
    {
        const float t = (float) i / (float) kRate;
        float level = 0.1f + 0.4f * (0.5f + 0.5f * std::sin (6.2831853f * 0.7f * t));
        if (t < 31.0f)
            level *= 0.0005f; // captured but below the -60 dBFS that counts
        left[i] = level * (2.0f * rng.nextFloat() - 1.0f);
        right[i] = level * (2.0f * rng.nextFloat() - 1.0f);
    }
    const float* channels[] { left.data(), right.data() };

    auto p = std::make_unique<VX9AudioProcessor>();
    p->setRateAndBufferSizeDetails (kRate, 512);
    p->prepareToPlay (kRate, 512);
    p->startLearnRun();
    p->learnRun.analyzeDirectly (left.data(), (int) samples, channels, 2);
    p->finishLearn();
    p->driveEqWorker.stop();
    p->driveEqPending.store (false);
    return p;
}

void targetDragStep (benchmark::State& state)
{
    auto p = learnedProcessor();
    if (! p->lastLearnResult.valid)
    {
        state.SkipWithError ("no learned state");
        return;
    }
    p->beginUserGesture();
    float target = 3.0f;
    for (auto _ : state)
    {
        target = target >= 12.0f ? 3.0f : target + 0.1f;
        benchmark::DoNotOptimize (p->setTarget (target));
    }
    p->endUserGesture();
    state.counters["hops"] = (double) p->learnedMeasurements.trace.peakCodes.size();
}

void coldTargetBase (benchmark::State& state)
{
    auto p = learnedProcessor();
    const auto snapshot = p->snapshotState();
    if (! snapshot.valid)
    {
        state.SkipWithError ("no learned state");
        return;
    }
    int nuance = 0;
    for (auto _ : state)
    {
        // A different one of Drum's seven details each time: the cache never hits.
        nuance = (nuance + 1) % 7;
        benchmark::DoNotOptimize (p->ensureTargetBase (vx9::kSourceDrum, nuance, snapshot, snapshot.character));
    }
}
} // namespace

BENCHMARK (targetDragStep)->Unit (benchmark::kMillisecond);
BENCHMARK (coldTargetBase)->Unit (benchmark::kMillisecond);
