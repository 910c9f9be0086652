// Learn's background work at 48 kHz: the whole drive EQ job (the reference render and the sixteen
// driven renders on the worker thread, from startJob until the result is ready) on 8 s and on
// 40 s of stereo programme-like noise. Reports wall time per job and seconds of job per second
// of captured audio.

#include "learn/DriveEqWorker.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double kRate = 48000.0;

vx9::DriveEqJob programmeJob (double seconds)
{
    vx9::DriveEqJob job;
    job.sampleRate = kRate;
    job.learnId = 1;
    job.settings.thresholdDb = -24.0f;
    job.settings.ratio = 4.0f;
    job.settings.autoMakeup = true;

    const auto samples = (size_t) (seconds * kRate);
    juce::Random rng (42);
    job.channelAudio.assign (2, std::vector<float> (samples));
    for (size_t i = 0; i < samples; ++i)
    {
        // Noise with a slow level movement, so the detector and gain law work.
        const float level = 0.1f + 0.4f * (0.5f + 0.5f * std::sin (6.2831853f * 0.7f * (float) i / (float) kRate));
        for (auto& channel : job.channelAudio)
            channel[i] = level * (2.0f * rng.nextFloat() - 1.0f);
    }
    return job;
}

void driveEqJob (benchmark::State& state)
{
    const double seconds = (double) state.range (0);
    const auto job = programmeJob (seconds);
    vx9::DriveEqWorker worker;
    for (auto _ : state)
    {
        worker.startJob (job);
        worker.waitForThreadToExit (-1);
        vx9::DriveEqTable table;
        if (! worker.takeResult (table) || ! table.valid)
            state.SkipWithError ("the job published no valid table");
        benchmark::DoNotOptimize (table);
    }
    state.counters["s_per_audio_s"] = benchmark::Counter ((double) state.iterations() * seconds,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// The work runs on the worker thread: measure wall time.
BENCHMARK (driveEqJob)->Arg (8)->Arg (40)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);
