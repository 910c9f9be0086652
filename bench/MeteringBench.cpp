// The metering at 48 kHz: the true-peak scan of one stereo 512-sample block (what the audio block
// runs twice, on its input and its output), and the offline loudness measurement.
// Both report nanoseconds per stereo sample.

#include "dsp/Loudness.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

juce::AudioBuffer<float> programme (int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    juce::Random rng (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, 0.5f * (2.0f * rng.nextFloat() - 1.0f));
    return b;
}

void perStereoSample (benchmark::State& state, int samplesPerIteration)
{
    state.SetItemsProcessed (state.iterations() * samplesPerIteration);
    // Shown with an SI prefix: "3n" is 3 ns per stereo sample.
    state.counters["s_per_stereo_sample"] = benchmark::Counter (
        (double) state.iterations() * samplesPerIteration, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void truePeakScan (benchmark::State& state)
{
    const auto block = programme (kBlock);
    std::vector<vx9::TruePeakDetector> detectors (2);
    for (auto _ : state)
        benchmark::DoNotOptimize (vx9::truePeakScan (detectors, block, 2, kBlock));
    perStereoSample (state, kBlock);
}

void measureLkfsMulti (benchmark::State& state)
{
    const auto audio = programme ((int) kRate * 10);
    for (auto _ : state)
        benchmark::DoNotOptimize (
            vx9::measureLkfsMulti (audio.getArrayOfReadPointers(), 2, audio.getNumSamples(), kRate));
    perStereoSample (state, audio.getNumSamples());
}
} // namespace

BENCHMARK (truePeakScan);
BENCHMARK (measureLkfsMulti)->Unit (benchmark::kMillisecond);
