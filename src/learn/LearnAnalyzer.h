#pragma once

#include "learn/LearnMeasurements.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vx9
{
/** Measures how Learn's input behaves: level windows and their distribution, peak and RMS, onsets
    with their rise and decay times, brightness and sustain; and keeps a copy of up to 40 s of the
    input for the offline renders that follow a Learn.

    A run is complete once 8 s of audio in 50 ms windows louder than -60 dBFS have been counted;
    reduce() then turns the state into a LearnMeasurements record with its level trace.

    Threads: owned by the message thread (the processor's timer feeds it); prepare() may run on
    the thread that prepares the processor, never while another thread uses the analyzer. */
class LearnAnalyzer
{
public:
    /** A new analyzer is prepared for 44100 Hz. */
    LearnAnalyzer();

    /** Set the time constants for a host rate in Hz (rates below 8000 Hz count as 8000 Hz), size
        the envelope ring and reserve the capped lists; then reset(). Allocates; may throw
        std::bad_alloc. */
    void prepare (double hostSampleRate);

    /** Forget everything measured and captured; the configuration and the lists' capacities
        are kept. */
    void reset() noexcept;

    /** Analyze numSamples mono samples. When `channels` holds two or more channel pointers (with
        numChannels >= 2), channels 0 and 1 are captured alongside; the analysis uses the mono
        samples only. Does nothing for a null `mono` or once the run is complete, and stops as
        soon as it completes: the rest of the chunk is not analyzed. Returns the number of samples
        analyzed. Message thread; allocates only while the capture grows. */
    int processChunk (const float* mono, int numSamples, const float* const* channels, int numChannels);

    /** The measurements of the run so far: invalid (defaults, no trace) when less than 0.5 s was
        counted or no window counted. Allocates the trace. */
    LearnMeasurements reduce() const;

    /** True once 8 s of windows above -60 dBFS were counted (activeSamples >= 8 x rate). */
    bool isComplete() const noexcept { return activeSamples >= completionSamples(); }

    /** Samples in counted windows (above -60 dBFS). */
    std::int64_t getActiveSamples() const noexcept { return activeSamples; }
    /** All samples analyzed since the reset. */
    std::int64_t getTotalSamples() const noexcept { return totalSamples; }
    /** The analysis rate in Hz: the host rate, at least 8000. */
    double getSampleRate() const noexcept { return sampleRate; }
    /** Seconds of counted audio that complete a run. */
    static constexpr double kCountedSeconds = 8.0;
    /** Counted samples that complete a run: the integer part of kCountedSeconds x the analysis
        rate. */
    std::int64_t completionSamples() const noexcept { return (std::int64_t) (kCountedSeconds * sampleRate); }

    /** Samples per level window (50 ms). */
    int getRmsWindowSamples() const noexcept { return rmsWindowSamples; }
    /** Entries of the envelope ring (300 ms). */
    int getEnvelopeHistorySize() const noexcept { return (int) envelopeHistory.size(); }
    /** Least distance between two onsets in samples (30 ms). */
    std::int64_t getMinOnsetGapSamples() const noexcept { return minOnsetGapSamples; }

    /** The captured mono input, at most 40 s. */
    const std::vector<float>& getCaptureMono() const noexcept { return captureMono; }
    /** The captured channels 0 and 1 while stereo data was fed (empty for mono input); each as
        long as getCaptureMono(). */
    const std::vector<std::vector<float>>& getCaptureChannels() const noexcept { return captureChannels; }

    /** Moves the captured audio out (mono, and channels 0 and 1 or nothing); the analyzer's
        capture is left empty and gives back its memory. Message thread. */
    void takeCapture (std::vector<float>& mono, std::vector<std::vector<float>>& channels) noexcept
    {
        mono = std::move (captureMono);
        channels = std::move (captureChannels);
        captureMono = {};
        captureChannels = {};
    }

    /** Fixed caps of the lists; beyond them new entries are dropped while counting goes on. */
    static constexpr std::size_t kMaxWindowLevels = 20000;
    static constexpr std::size_t kMaxTimes = 5000;
    static constexpr std::size_t kMaxOnsets = 5000;

private:
    // processChunk's steps for one sample, defined in LearnAnalyzer.cpp ahead of it and inlined
    // into its loop.
    /** The peak envelope and its history, the brightness filter, the peak and the sums of
        squares. */
    inline void followLevels (float x) noexcept;
    /** Starts, follows, drops or confirms an onset candidate on the envelope. */
    inline void followOnset (int ringSize, int holdLimit);
    /** Ends a running decay measurement once the envelope fell far enough or for too long. */
    inline void followDecay();
    /** Closes the level window when it is full; a window loud enough counts. */
    inline void closeFullWindow();
    /** Captures the sample (and those of channels 0 and 1 of `stereo`, unless null) until the
        capture is full. */
    inline void captureSample (float x, const float* const* stereo, int i);

    void confirmOnset();
    void measureRise();

    double sampleRate = 44100.0;
    int rmsWindowSamples = 2205;
    std::int64_t captureLimitSamples = 1764000;

    std::int64_t activeSamples = 0;
    std::int64_t totalSamples = 0;
    float peak = 0.0f;
    double sumSquares = 0.0;
    double windowSumSquares = 0.0;
    int windowFill = 0;
    std::vector<float> windowLevelsDb;

    float envelope = 0.0f;
    float envAttackCoef = 0.0f, envReleaseCoef = 0.0f;
    std::vector<float> envelopeHistory;
    int historyIndex = 0;

    int onsetState = 0;
    float onsetPeak = 0.0f, onsetStartLevel = 0.0f;
    int onsetPeakIndex = 0, onsetHoldCount = 0;
    std::int64_t lastOnsetSample = -1000000;
    std::int64_t minOnsetGapSamples = 1323;

    bool decayTracking = false;
    std::int64_t decayStartSample = 0;
    float decayPeak = 0.0f;

    std::vector<float> captureMono;
    std::vector<std::vector<float>> captureChannels;
    std::vector<float> riseTimesMs, decayTimesMs;
    std::vector<std::int64_t> onsetSamples;

    float hfLowpassState = 0.0f, hfLowpassCoef = 0.0f;
    double hfEnergy = 0.0;
    std::int64_t sustainSamples = 0;
};
} // namespace vx9
