// The editor's drawing at its largest size, 1280 x 720, on a plug-in holding a learned state
// with a full level history of moving material: the first paint (which builds the cached
// backdrop), one full paint from the cached backdrop (what a layout, mode or clip change costs)
// and one refresh tick with the paint of the areas it repaints (the meter ring and the bottom
// panel), as the message thread does every 33 ms.

#include "plugin/PluginProcessor.h"
#include "ui/PluginEditor.h"
#include "ui/UiSettings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr int kWidth = vx9ui::EditorSize::kMaxWidth;

struct EditorRig
{
    EditorRig()
    {
        juce::MemoryBlock blob;
        if (juce::File (VX9_LEARNED_STATE_FIXTURE).loadFileAsData (blob))
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
        processor.timerCallback();
        // Five seconds of drum-like material: hits every 250 ms that the compressor pulls down.
        for (int i = 0; i < vx9::LevelHistory::kSize; ++i)
        {
            const float decay = (float) (i % 25) * 1.2f;
            auto& meters = processor.meters();
            meters.writeHistory (vx9::dbToGain (-4.0f - decay), vx9::dbToGain (-8.0f - decay * 0.7f),
                                 std::max (0.0f, 6.0f - decay), meters.slotSamples());
        }
        editor = std::make_unique<VX9AudioProcessorEditor> (processor);
        editor->setSize (kWidth, vx9ui::EditorSize::heightFor (kWidth));
        editor->timerCallback();
    }

    ~EditorRig()
    {
        // Leave the user's stored window width alone.
        editor->setSize (editor->openedWidth, vx9ui::EditorSize::heightFor (editor->openedWidth));
    }

    juce::ScopedJuceInitialiser_GUI gui;
    VX9AudioProcessor processor;
    std::unique_ptr<VX9AudioProcessorEditor> editor;
    juce::Image image { juce::Image::ARGB, kWidth, vx9ui::EditorSize::heightFor (kWidth), true };
};

void BM_EditorFullPaint1280 (benchmark::State& state)
{
    EditorRig rig;
    for (auto _ : state)
    {
        juce::Graphics g (rig.image);
        rig.editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (rig.image.getPixelData());
    }
}
BENCHMARK (BM_EditorFullPaint1280)->Unit (benchmark::kMillisecond);

void BM_EditorFirstPaint1280 (benchmark::State& state)
{
    EditorRig rig;
    for (auto _ : state)
    {
        rig.editor->backgroundImage = {};
        juce::Graphics g (rig.image);
        rig.editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (rig.image.getPixelData());
    }
}
BENCHMARK (BM_EditorFirstPaint1280)->Unit (benchmark::kMillisecond);

void BM_EditorTimerTick1280 (benchmark::State& state)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    int block = 0;
    for (auto _ : state)
    {
        // The audio thread's meters between two ticks.
        const float level = 0.3f + 0.2f * (float) std::sin (0.3 * ++block);
        rig.processor.meters().showBlock ({ level, false }, { level * 0.7f, false }, 4.0f * level);
        editor.timerCallback();
        for (const auto& area : { editor.layout.meterRing, editor.layout.bottomPanel })
        {
            juce::Graphics g (rig.image);
            const auto pixels = editor.toPixels (area).getIntersection (editor.getLocalBounds());
            g.reduceClipRegion (pixels);
            editor.paintEntireComponent (g, false);
        }
        benchmark::DoNotOptimize (rig.image.getPixelData());
    }
}
BENCHMARK (BM_EditorTimerTick1280)->Unit (benchmark::kMillisecond);
} // namespace
