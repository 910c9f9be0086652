// processBlock in stereo, 512-sample blocks, as a host drives it: the compressor alone at 48 kHz,
// and each drive type at half and full drive at 44.1 and 48 kHz.
// Reports nanoseconds per stereo sample and the real-time factor on one core.

#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

void setParam (VX9AudioProcessor& p, const juce::ParameterID& id, float value)
{
    auto* parameter = p.parameters.getParameter (id.getParamID());
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void run (benchmark::State& state, VX9AudioProcessor& p, double rate = kRate)
{
    // Programme-like input: noise with a slow level movement, so the detector and gain law work.
    juce::AudioBuffer<float> source (2, (int) rate);
    juce::Random rng (42);
    for (int i = 0; i < source.getNumSamples(); ++i)
    {
        const float level = 0.1f + 0.4f * (0.5f + 0.5f * std::sin (6.2831853f * 0.7f * (float) i / (float) rate));
        for (int ch = 0; ch < 2; ++ch)
            source.setSample (ch, i, level * (2.0f * rng.nextFloat() - 1.0f));
    }

    juce::AudioBuffer<float> block (2, kBlock);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        if (position + kBlock > source.getNumSamples())
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, position, kBlock);
        position += kBlock;
        p.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * kBlock);
    // Shown with an SI prefix: "40n" is 40 ns per stereo sample.
    state.counters["s_per_stereo_sample"] = benchmark::Counter (
        (double) state.iterations() * kBlock, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * kBlock / rate,
                                                       benchmark::Counter::kIsRate);
}

void prepare (VX9AudioProcessor& p, double rate = kRate)
{
    p.setRateAndBufferSizeDetails (rate, kBlock);
    p.prepareToPlay (rate, kBlock);
    setParam (p, IDs::threshold, -30.0f);
    setParam (p, IDs::autoMakeup, 1.0f);
}

void processBlock (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    VX9AudioProcessor p;
    prepare (p);
    setParam (p, IDs::character, (float) state.range (0));
    setParam (p, IDs::autoRelease, state.range (1) != 0 ? 1.0f : 0.0f);
    run (state, p);
}

void processBlockDriven (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    VX9AudioProcessor p;
    const double rate = (double) state.range (2);
    prepare (p, rate);
    setParam (p, IDs::character, (float) vx9::kCharacterVca);
    setParam (p, IDs::driveOn, 1.0f);
    setParam (p, IDs::drive, (float) state.range (1));
    setParam (p, IDs::driveType, (float) state.range (0));
    run (state, p, rate);
}
} // namespace

// Arguments: character (OPTO, FET, VCA), auto release.
BENCHMARK (processBlock)
    ->ArgNames ({ "character", "autoRelease" })
    ->Args ({ vx9::kCharacterOpto, 0 })
    ->Args ({ vx9::kCharacterFet, 0 })
    ->Args ({ vx9::kCharacterVca, 0 })
    ->Args ({ vx9::kCharacterVca, 1 });

// Every drive type at 50 % and 100 %, at 44.1 and 48 kHz.
BENCHMARK (processBlockDriven)
    ->ArgNames ({ "driveType", "drivePct", "rateHz" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (vx9::kDriveTube, vx9::kDriveFet, 1), { 50, 100 }, { 44100, 48000 } });

BENCHMARK_MAIN();
