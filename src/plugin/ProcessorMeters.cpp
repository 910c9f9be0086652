/*
 * Carries meter values from the audio thread to readers through atomics. showBlock raises held
 * peaks and sets clip flags, and takePeaks swaps the peaks back to zero, so each take returns the
 * maximum since the previous one. writeHistory folds block peaks into slots of historySlotSamples
 * samples and pushes one dB entry per completed slot. A stop recorded by noteStopped becomes
 * silent entries on the next writeHistory call, which then clears the pending time.
 */
#include "plugin/ProcessorMeters.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace vx9
{
namespace
{
/** Length of one history slot. */
constexpr double kSlotSeconds = 0.01;
/** Milliseconds of one history slot, for the silence that fills a stop. */
constexpr double kSlotMs = 10.0;
/** historyResumeTimeMs while no stop is pending. */
constexpr double kNoStop = -1.0;
} // namespace

void ProcessorMeters::prepare (double sampleRate) noexcept
{
    // At 44100 Hz this gives 441 samples per slot; the floor of 1 keeps the slot loop in
    // writeHistory finite at very low rates.
    const int slot = std::max (1, juce::roundToInt (sampleRate * kSlotSeconds));
    // Only a change of slot length restarts the history; preparing again at the same rate keeps
    // it.
    if (slot != historySlotSamples.load())
    {
        historySlotSamples.store (slot);
        clearHistory();
    }
    meterInputPeak.store (0.0f);
    meterOutputPeak.store (0.0f);
    meterGainReductionDb.store (0.0f);
    clearClips();
}

void ProcessorMeters::clearHistory() noexcept
{
    levelHistory.clear();
    slotCount = 0;
    slotInputPeak = slotOutputPeak = slotGainReduction = 0.0f;
    historyResumeTimeMs.store (kNoStop);
}

void ProcessorMeters::noteStopped (double nowMs) noexcept
{
    double pending = historyResumeTimeMs.load();
    // The stored time is replaced only when none is pending or nowMs is earlier; a failed exchange
    // reloads pending and the test runs again.
    while ((pending == kNoStop || nowMs < pending) && ! historyResumeTimeMs.compare_exchange_weak (pending, nowMs))
    {
    }
}

void ProcessorMeters::raise (std::atomic<float>& hold, float value) noexcept
{
    float current = hold.load (std::memory_order_relaxed);
    // A failed exchange refreshes current, so a concurrent reset to 0 by takePeaks is seen and the
    // larger value is tried again.
    while (value > current && ! hold.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

void ProcessorMeters::showBlock (const BlockPeak& input, const BlockPeak& output, float gainReductionDb) noexcept
{
    raise (meterInputPeak, input.magnitude);
    if (input.clips)
        inputClip.exchange (true);
    raise (meterOutputPeak, output.magnitude);
    if (output.clips)
        outputClip.exchange (true);
    raise (meterGainReductionDb, gainReductionDb);
}

void ProcessorMeters::writeHistory (float inputPeak, float outputPeak, float gainReductionDb, int numSamples) noexcept
{
    const double resumedAt = historyResumeTimeMs.load();
    if (resumedAt != kNoStop)
    {
        // Silence for the time the stream was interrupted, one entry per 10 ms.
        const double gapMs = juce::Time::getMillisecondCounterHiRes() - resumedAt;
        // A 125 ms gap gives 12.5, truncated to 12 entries; the clamp stops a long stop from
        // pushing more than the history holds, and a negative gap gives none.
        const int entries = (int) juce::jlimit (0.0, (double) LevelHistory::kSize, gapMs / kSlotMs);
        for (int i = 0; i < entries; ++i)
            levelHistory.push ({});
        // The partial slot from before the stop is dropped, so the first new slot starts clean.
        slotCount = 0;
        slotInputPeak = slotOutputPeak = slotGainReduction = 0.0f;
        historyResumeTimeMs.store (kNoStop);
    }

    slotInputPeak = std::max (slotInputPeak, inputPeak);
    slotOutputPeak = std::max (slotOutputPeak, outputPeak);
    slotGainReduction = std::max (slotGainReduction, gainReductionDb);
    slotCount += numSamples;

    const int slot = historySlotSamples.load (std::memory_order_relaxed);
    // One block can complete several slots: with a 441-sample slot and empty accumulators, a
    // 1024-sample block pushes two entries and leaves slotCount at 142.
    while (slotCount >= slot)
    {
        levelHistory.push ({ amplitudeToDb (slotInputPeak), amplitudeToDb (slotOutputPeak), slotGainReduction });
        slotCount -= slot;
        if (slotCount < 1)
        {
            slotInputPeak = slotOutputPeak = slotGainReduction = 0.0f;
        }
        else
        {
            // The rest of the block belongs to the next slot.
            slotInputPeak = inputPeak;
            slotOutputPeak = outputPeak;
            slotGainReduction = gainReductionDb;
        }
    }
}

ProcessorMeters::Peaks ProcessorMeters::takePeaks() noexcept
{
    // Each exchange hands the held value to the reader and leaves 0, so the next block's raise
    // starts a fresh hold.
    return { meterInputPeak.exchange (0.0f), meterOutputPeak.exchange (0.0f), meterGainReductionDb.exchange (0.0f) };
}

ProcessorMeters::Peaks ProcessorMeters::peaks() const noexcept
{
    return { meterInputPeak.load(), meterOutputPeak.load(), meterGainReductionDb.load() };
}

void ProcessorMeters::clearClips() noexcept
{
    inputClip.store (false);
    outputClip.store (false);
}
} // namespace vx9
