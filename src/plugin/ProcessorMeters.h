#pragma once

#include "plugin/LevelHistory.h"

#include <atomic>

namespace vx9
{
/** What the meters read from a block: the largest magnitude over its channels, and whether its
    true peak reached the clip level (see scanBlockPeak). */
struct BlockPeak
{
    float magnitude = 0.0f;
    bool clips = false;
};

/** The meters the editor draws: peaks held since the editor last took them, the clip lights and
    the level history of 10 ms slots. The audio thread writes (showBlock, writeHistory), the
    editor takes and reads; nothing here allocates, locks or waits. */
class ProcessorMeters
{
public:
    /** Peak input and output (linear) and gain reduction (dB) held since they were last taken. */
    struct Peaks
    {
        float inputPeak = 0.0f;
        float outputPeak = 0.0f;
        float gainReductionDb = 0.0f;
    };

    //==============================================================================
    // Audio thread and preparation.

    /** A full preparation: 10 ms history slots at this rate (the history restarts when their
        length changes), peaks and clip lights cleared. */
    void prepare (double sampleRate) noexcept;
    /** Empties the history and its slot accumulators; no gap is pending afterwards. */
    void clearHistory() noexcept;
    /** The stream stopped at nowMs (millisecond counter): the next block first fills the time
        since with silence. A stop already pending keeps the earlier time. */
    void noteStopped (double nowMs) noexcept;
    /** Raises the held peaks to a block's and lights the clip lights it reached. */
    void showBlock (const BlockPeak& input, const BlockPeak& output, float gainReductionDb) noexcept;
    /** Adds a block's peaks (linear) and gain reduction (dB) over numSamples samples to the
        history, one entry per completed slot. */
    void writeHistory (float inputPeak, float outputPeak, float gainReductionDb, int numSamples) noexcept;

    //==============================================================================
    // Readers (the editor, the tool, tests).

    /** The held peaks, each reset to 0 as it is read (atomic exchange). */
    Peaks takePeaks() noexcept;
    /** The held peaks, left in place. */
    Peaks peaks() const noexcept;
    bool inputClipped() const noexcept { return inputClip.load(); }
    bool outputClipped() const noexcept { return outputClip.load(); }
    /** Puts both clip lights out (a click on the meter). */
    void clearClips() noexcept;

    const LevelHistory& history() const noexcept { return levelHistory; }
    /** Samples per history entry: 10 ms of samples once prepared (480 before). */
    int slotSamples() const noexcept { return historySlotSamples.load(); }
    /** Millisecond time the stream stopped, -1 when no stop is pending. */
    double resumeTimeMs() const noexcept { return historyResumeTimeMs.load(); }

private:
    static void raise (std::atomic<float>& hold, float value) noexcept;

    // The largest value since the editor last took it (atomic exchange against 0).
    std::atomic<float> meterInputPeak { 0.0f };
    std::atomic<float> meterOutputPeak { 0.0f };
    std::atomic<float> meterGainReductionDb { 0.0f };
    std::atomic<bool> inputClip { false };
    std::atomic<bool> outputClip { false };

    /** 10 ms slots of input level, output level and gain reduction. */
    LevelHistory levelHistory;
    std::atomic<int> historySlotSamples { 480 };
    std::atomic<double> historyResumeTimeMs { -1.0 };

    // Slot accumulators of the level history (audio thread).
    int slotCount = 0;
    float slotInputPeak = 0.0f, slotOutputPeak = 0.0f, slotGainReduction = 0.0f;
};
} // namespace vx9
