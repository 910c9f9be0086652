// Learn's background work: the whole drive EQ job (the reference render and the sixteen driven
// renders on the worker's threads, from startJob until the result is ready) on 10 s of stereo
// programme-like noise at 48 kHz on 1, 2 and 4 threads and on as many as the machine has cores,
// and on 8 s at 48, 96 and 192 kHz and 40 s at 48 kHz on one thread per core. Reports wall time
// per job and seconds of job per second of captured audio. Also the makeup curves of the three characters (the step of Learn
// completion that blocks the message thread: one calibration render and thirteen trace
// simulations per character, FET and VCA on their own threads) and one threshold-model answer
// (nineteen trace simulations), on 8 s and 40 s of mono capture. And the analysis of one whole
// Learn run as the message thread feeds it.

#include "learn/DriveEqWorker.h"
#include "learn/LearnAnalyzer.h"
#include "learn/MakeupModel.h"
#include "learn/ThresholdModel.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

vx9::DriveEqJob programmeJob (double seconds, double rate = kRate)
{
    vx9::DriveEqJob job;
    job.sampleRate = rate;
    job.learnId = 1;
    job.settings.thresholdDb = -24.0f;
    job.settings.ratio = 4.0f;
    job.settings.autoMakeup = true;

    const auto samples = (size_t) (seconds * rate);
    juce::Random rng (42);
    job.channelAudio.assign (2, std::vector<float> (samples));
    for (size_t i = 0; i < samples; ++i)
    {
        // Noise with a slow level movement, so the detector and gain law work.
        const float level = 0.1f + 0.4f * (0.5f + 0.5f * std::sin (6.2831853f * 0.7f * (float) i / (float) rate));
        for (auto& channel : job.channelAudio)
            channel[i] = level * (2.0f * rng.nextFloat() - 1.0f);
    }
    return job;
}

void driveEqJob (benchmark::State& state)
{
    const double seconds = (double) state.range (0);
    const auto job = programmeJob (seconds, (double) state.range (1));
    vx9::DriveEqWorker worker;
    worker.threads = (int) state.range (2);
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

// The work runs on the worker's threads: measure wall time.
// Arguments: seconds of audio, sample rate in Hz, render threads (0: one per core).
BENCHMARK (driveEqJob)
    ->ArgNames ({ "seconds", "rate", "threads" })
    ->Args ({ 10, 48000, 1 })
    ->Args ({ 10, 48000, 2 })
    ->Args ({ 10, 48000, 4 })
    ->Args ({ 10, 48000, 0 })
    ->Args ({ 8, 48000, 0 })
    ->Args ({ 8, 96000, 0 })
    ->Args ({ 8, 192000, 0 })
    ->Args ({ 8, 384000, 0 })
    ->Args ({ 40, 48000, 0 })
    ->Unit (benchmark::kSecond)
    ->UseRealTime()
    ->Iterations (1);

namespace
{
std::vector<float> monoCapture (double seconds)
{
    return programmeJob (seconds).channelAudio[0];
}

vx9::LearnResult learnResult()
{
    vx9::LearnResult r;
    r.valid = true;
    r.thresholdDb = -24.0f;
    r.ratio = 4.0f;
    r.kneeDb = 6.0f;
    r.character = vx9::kCharacterVca;
    return r;
}

void makeupCurves (benchmark::State& state)
{
    const double seconds = (double) state.range (0);
    const auto mono = monoCapture (seconds);
    const auto trace = vx9::makeLevelTrace (mono.data(), mono.size(), kRate);
    const auto histogram = vx9::computeLevelHistogram (mono, kRate);
    const auto result = learnResult();
    for (auto _ : state)
    {
        auto curves = vx9::computeMakeupCurves (result, mono, trace, histogram, kRate);
        benchmark::DoNotOptimize (curves);
    }
}

void thresholdModel (benchmark::State& state)
{
    const double seconds = (double) state.range (0);
    const auto mono = monoCapture (seconds);
    vx9::LearnMeasurements m;
    m.valid = true;
    m.trace = vx9::makeLevelTrace (mono.data(), mono.size(), kRate);
    const auto result = learnResult();
    for (auto _ : state)
        benchmark::DoNotOptimize (vx9::modelThresholdFor (m, result, 6.0f, 4.0f, 6.0f));
}
} // namespace

// Two of the three curves are fitted on worker threads: measure wall time.
BENCHMARK (makeupCurves)->Arg (8)->Arg (40)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (thresholdModel)->Arg (8)->Arg (40)->Unit (benchmark::kMillisecond);

namespace
{
/** The time Learn completion blocks the message thread: a processor whose analyzer holds a
    finished run over `seconds` of captured stereo audio (8 s counted; the rest of the capture
    is quiet enough not to count), then finishLearn. The drive EQ job it starts is stopped
    outside the timing. */
void finishLearn (benchmark::State& state)
{
    const double seconds = (double) state.range (0);
    // Loud programme with, before its last 9 s, a stretch near -70 dBFS that is captured but
    // not counted: the capture ends up `seconds` long when 8 s have been counted.
    auto job = programmeJob (std::max (seconds, 9.0));
    const auto quiet = (size_t) (std::max (0.0, seconds - 9.0) * kRate);
    for (auto& channel : job.channelAudio)
        for (size_t i = 0; i < quiet && i < channel.size(); ++i)
            channel[i] *= 0.0005f;
    std::vector<float> mono (job.channelAudio[0]);
    const float* channels[] { job.channelAudio[0].data(), job.channelAudio[1].data() };

    double capturedSeconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<VX9AudioProcessor>();
        processor->setRateAndBufferSizeDetails (kRate, 512);
        processor->prepareToPlay (kRate, 512);
        processor->startLearnRun();
        processor->learnRun.analyzeDirectly (mono.data(), (int) mono.size(), channels, 2);
        if (! processor->learnRun.isComplete())
        {
            state.SkipWithError ("the run did not complete");
            break;
        }
        capturedSeconds = (double) processor->learnRun.analyzer().getCaptureMono().size() / kRate;
        state.ResumeTiming();

        processor->finishLearn();

        state.PauseTiming();
        const bool valid = processor->lastLearnResult.valid;
        processor->driveEqWorker.stop();
        processor.reset();
        state.ResumeTiming();
        if (! valid)
        {
            state.SkipWithError ("no valid decision");
            break;
        }
    }
    state.counters["captured_s"] = capturedSeconds;
}
} // namespace

BENCHMARK (finishLearn)->Arg (8)->Arg (40)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

namespace
{
/** The analysis Learn runs on the message thread while it listens: one whole run (8 s counted)
    of stereo drum-like material at 48 kHz, hits every 250 ms on a quieter bed, so that onsets,
    rise and decay times are measured, fed in chunks of 100 ms. Reports time per sample. */
void analyzeRun (benchmark::State& state)
{
    constexpr double kSeconds = 9.0;
    constexpr int kChunk = 4800;
    constexpr int kHitSamples = 12000;
    const auto samples = (size_t) (kSeconds * kRate);
    juce::Random rng (42);
    std::vector<std::vector<float>> channelAudio (2, std::vector<float> (samples));
    std::vector<float> mono (samples);
    for (size_t i = 0; i < samples; ++i)
    {
        const float hit = std::exp (-(float) (i % kHitSamples) / 1500.0f);
        const float level = 0.05f + 0.6f * hit;
        for (auto& channel : channelAudio)
            channel[i] = level * (2.0f * rng.nextFloat() - 1.0f);
        mono[i] = 0.5f * (channelAudio[0][i] + channelAudio[1][i]);
    }

    vx9::LearnAnalyzer analyzer;
    analyzer.prepare (kRate);
    std::int64_t analyzed = 0;
    for (auto _ : state)
    {
        analyzer.reset();
        for (size_t start = 0; start < samples && ! analyzer.isComplete(); start += kChunk)
        {
            const float* channels[] { channelAudio[0].data() + start, channelAudio[1].data() + start };
            const int count = (int) std::min<size_t> (kChunk, samples - start);
            analyzed += analyzer.processChunk (mono.data() + start, count, channels, 2);
        }
        if (! analyzer.isComplete())
        {
            state.SkipWithError ("the run did not complete");
            break;
        }
        benchmark::DoNotOptimize (analyzer.getTotalSamples());
    }
    state.counters["s_per_sample"] = benchmark::Counter ((double) analyzed,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (analyzeRun)->Unit (benchmark::kMillisecond);
