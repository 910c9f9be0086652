/*
 * Connects the audio thread's capture of Learn audio to the analysis on another thread.
 * captureBlock runs on the audio thread without the lock and only reads and moves the atomic
 * capture state. Everything that touches the analyzer takes learnLock. drain moves captured audio
 * into the analyzer and publishes progress through atomics. start, abandon, stopAndReduce and
 * prepare drive the state, and stopAndReduce and takeCapture give the results once a run ends.
 */
#include "plugin/LearnRun.h"

#include <algorithm>

namespace vx9
{
namespace
{
/** The capture holds one second of audio, and never less than this many samples. */
constexpr int kLeastCaptureSamples = 8192;
/** Low signal: less than this share counted after more than kLowSignalAfterSeconds. */
constexpr double kLowSignalShare = 0.05;
constexpr double kLowSignalAfterSeconds = 3.0;
} // namespace

LearnRun::Counts LearnRun::counts() const
{
    // Reads all three counts under one lock so they describe the same moment.
    const juce::ScopedLock lock (learnLock);
    Counts c;
    c.counted = learnAnalyzer.getActiveSamples();
    c.analyzed = learnAnalyzer.getTotalSamples();
    c.levelWindow = learnAnalyzer.getRmsWindowSamples();
    return c;
}

bool LearnRun::drain()
{
    const juce::ScopedLock lock (learnLock);
    // While a start is still only requested, the capture may not have been reset yet, so nothing
    // is read.
    if (learnCaptureState.load() != LearnCaptureState::capturing)
        return false;

    // A null left pointer marks a mono capture; the analyzer then gets only the mono signal and no
    // channels.
    learnCapture.read ([this] (const float* mono, const float* left, const float* right, int count) {
        const float* const stereo[] { left, right };
        learnAnalyzer.processChunk (mono, count, left != nullptr ? stereo : nullptr, left != nullptr ? 2 : 0);
    });

    const double rate = learnAnalyzer.getSampleRate();
    // Progress is the counted share of kCountedSeconds of audio. Low signal means that share is
    // under 5 % after more than 3 s; for example, 0.04 at 3.5 s raises it.
    const double progress = std::clamp (
        (double) learnAnalyzer.getActiveSamples() / (LearnAnalyzer::kCountedSeconds * rate), 0.0, 1.0);
    const double elapsed = (double) learnAnalyzer.getTotalSamples() / rate;
    learnProgress.store ((float) progress);
    learnElapsedSeconds.store ((float) elapsed);
    learnLowSignal.store (progress < kLowSignalShare && elapsed > kLowSignalAfterSeconds);
    return learnAnalyzer.isComplete();
}

// Feeds the analyzer straight away, without going through the capture or its state.
void LearnRun::analyzeDirectly (const float* mono, int numSamples, const float* const* channels, int numChannels)
{
    const juce::ScopedLock lock (learnLock);
    learnAnalyzer.processChunk (mono, numSamples, channels, numChannels);
}

void LearnRun::prepare (double sampleRate, bool stereo)
{
    {
        const juce::ScopedLock lock (learnLock);
        // The capture holds one second at the rate, but never less than 8192 samples. At 44100 Hz
        // that is 44100 samples; at 4000 Hz it is 8192.
        learnCaptureState.store (LearnCaptureState::off);
        learnCapture.prepare (std::max (kLeastCaptureSamples, (int) sampleRate), stereo);
        learnAnalyzer.prepare (sampleRate);
        learnCaptureRate = sampleRate;
    }
    learnActive.store (false);
    clearProgress();
}

void LearnRun::captureBlock (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // The audio thread resets the capture itself, then moves to capturing only if the state is
    // still startRequested. If another thread turned it off in between, the compare-exchange fails
    // and the off state stands.
    if (learnCaptureState.load() == LearnCaptureState::startRequested)
    {
        learnCapture.reset();
        auto requested = LearnCaptureState::startRequested;
        learnCaptureState.compare_exchange_strong (requested, LearnCaptureState::capturing);
    }
    // The state is read again, so the block that starts the capture is also written.
    if (learnCaptureState.load() == LearnCaptureState::capturing)
        learnCapture.write (channels, numChannels, numSamples);
}

void LearnRun::start()
{
    // Capture is switched off before the analyzer reset and requested only after it. This way no
    // audio is drained into the analyzer while it is being reset, and the audio thread starts the
    // new run with an empty capture.
    learnCaptureState.store (LearnCaptureState::off);
    {
        const juce::ScopedLock lock (learnLock);
        learnAnalyzer.reset();
    }
    clearProgress();
    learnActive.store (true);
    learnCaptureState.store (LearnCaptureState::startRequested);
}

void LearnRun::abandon() noexcept
{
    learnCaptureState.store (LearnCaptureState::off);
    learnActive.store (false);
    clearProgress();
}

bool LearnRun::isComplete() const
{
    const juce::ScopedLock lock (learnLock);
    return learnAnalyzer.isComplete();
}

LearnMeasurements LearnRun::stopAndReduce()
{
    // Capture stops before the lock is taken, so the audio thread stops writing while the analyzer
    // reduces what it has.
    learnCaptureState.store (LearnCaptureState::off);
    learnActive.store (false);
    const juce::ScopedLock lock (learnLock);
    return learnAnalyzer.reduce();
}

double LearnRun::takeCapture (std::vector<float>& mono, std::vector<std::vector<float>>& channels)
{
    const juce::ScopedLock lock (learnLock);
    learnAnalyzer.takeCapture (mono, channels);
    return learnCaptureRate;
}

void LearnRun::end() noexcept
{
    // Only the request and progress are cleared here; the capture state and learnActive are left
    // as they are.
    learnRequested.store (false);
    clearProgress();
}

void LearnRun::clearProgress() noexcept
{
    learnProgress.store (0.0f);
    learnLowSignal.store (false);
    learnElapsedSeconds.store (0.0f);
}
} // namespace vx9
