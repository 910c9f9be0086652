#include "learn/LearnAnalyzer.h"

#include "dsp/Decibels.h"
#include "dsp/SampleRateRange.h"
#include "learn/Quantile.h"

#include <algorithm>
#include <cmath>

namespace vx9
{
namespace
{
/** Onsets start above -54 dBFS (linear envelope). */
constexpr float kOnsetFloor = 0.0019952620f;
/** Least envelope step from one sample to the next that starts an onset candidate (linear). */
constexpr float kOnsetStep = 0.0005f;
/** A candidate is confirmed only when its peak exceeds 1.8 x the envelope just before it. */
constexpr float kOnsetMinRise = 1.8f;
/** The envelope counts as "at the peak" while within 5 % below it. */
constexpr float kNearPeak = 0.95f;
/** A decay ends at 1/e of the onset's peak. */
constexpr float kDecayEnd = 0.368f;
/** Longest decay recorded, s; a slower one is recorded as this. */
constexpr double kMaxDecaySeconds = 0.5;
/** Rise times at or above this are not recorded, ms. */
constexpr double kMaxRiseMs = 300.0;
/** Windows at or below this level do not count, dBFS. */
constexpr float kCountFloorDb = -60.0f;
/** 2 pi x 2000 Hz: the corner of the brightness low-pass. */
constexpr double kHfCornerRadPerSec = 12566.371;

float median (std::vector<float> values)
{
    std::sort (values.begin(), values.end());
    return quantile (values, 0.5);
}

} // namespace

LearnAnalyzer::LearnAnalyzer()
{
    prepare (44100.0);
}

void LearnAnalyzer::prepare (double hostSampleRate)
{
    // At least the lowest rate, also when the host's rate is no number.
    sampleRate = hostSampleRate > kLowestSampleRate ? hostSampleRate : kLowestSampleRate;
    const double rate = sampleRate;
    rmsWindowSamples = std::max (1, (int) (50.0 * rate * 0.001));
    envelopeHistory.assign ((std::size_t) std::max (1, (int) (rate * 0.3)), 0.0f);
    // One-pole followers: coefficient exp(-1 / (time constant x rate)).
    envAttackCoef = (float) std::exp (-1.0 / (0.0005 * rate));
    envReleaseCoef = (float) std::exp (-1.0 / (0.02 * rate));
    hfLowpassCoef = (float) std::exp (-kHfCornerRadPerSec / rate);
    minOnsetGapSamples = (std::int64_t) (30.0 * rate * 0.001);
    captureLimitSamples = (std::int64_t) (rate * 40.0);

    // The capped lists never reallocate while a run is fed; the capture grows on demand.
    windowLevelsDb.reserve (kMaxWindowLevels);
    riseTimesMs.reserve (kMaxTimes);
    decayTimesMs.reserve (kMaxTimes);
    onsetSamples.reserve (kMaxOnsets);
    reset();
}

void LearnAnalyzer::reset() noexcept
{
    activeSamples = 0;
    totalSamples = 0;
    peak = 0.0f;
    sumSquares = 0.0;
    windowSumSquares = 0.0;
    windowFill = 0;
    envelope = 0.0f;
    std::fill (envelopeHistory.begin(), envelopeHistory.end(), 0.0f);
    historyIndex = 0;
    onsetState = 0;
    onsetPeak = onsetStartLevel = 0.0f;
    onsetPeakIndex = onsetHoldCount = 0;
    lastOnsetSample = -1000000;
    decayTracking = false;
    decayStartSample = 0;
    decayPeak = 0.0f;
    hfLowpassState = 0.0f;
    hfEnergy = 0.0;
    sustainSamples = 0;

    windowLevelsDb.clear();
    riseTimesMs.clear();
    decayTimesMs.clear();
    onsetSamples.clear();
    captureMono.clear();
    for (auto& channel : captureChannels)
        channel.clear();
}

// processChunk's steps for one sample, in the order it takes them; inlined into its loop.

inline void LearnAnalyzer::followLevels (float x) noexcept
{
    // Peak envelope, 0.5 ms attack and 20 ms release; its recent history gives the rise times.
    const float a = std::abs (x);
    const float coef = a > envelope ? envAttackCoef : envReleaseCoef;
    envelope = a + (envelope - a) * coef;
    envelopeHistory[(std::size_t) historyIndex] = envelope;

    // Brightness: the energy of what a one-pole low-pass at 2 kHz leaves out.
    hfLowpassState = x + (hfLowpassState - x) * hfLowpassCoef;
    const float residue = x - hfLowpassState;
    hfEnergy += (double) residue * residue;

    // Peak, and the sums of squares of the whole run and of the current level window.
    peak = std::max (peak, a);
    const double square = (double) x * x;
    sumSquares += square;
    windowSumSquares += square;
}

inline void LearnAnalyzer::followOnset (int ringSize, int holdLimit)
{
    // Onsets: a step of the envelope over its value one sample earlier starts a candidate, which
    // is confirmed when the envelope falls from a peak well above its start, and dropped when it
    // holds near its peak (a level change) or rose too little.
    const float e = envelope;
    if (onsetState == 0)
    {
        const float previous = envelopeHistory[(std::size_t) ((historyIndex + ringSize - 1) % ringSize)];
        if (e > kOnsetFloor && e - previous > kOnsetStep && totalSamples - lastOnsetSample > minOnsetGapSamples)
        {
            onsetState = 1;
            onsetStartLevel = std::max (1e-6f, previous);
            onsetPeak = e;
            onsetPeakIndex = historyIndex;
            onsetHoldCount = 0;
        }
    }
    else if (e > onsetPeak)
    {
        onsetPeak = e;
        onsetPeakIndex = historyIndex;
        onsetHoldCount = 0;
    }
    else if (e >= kNearPeak * onsetPeak)
    {
        // Held near its peak for more than 20 ms: a level change, not a transient.
        if (onsetHoldCount++ >= holdLimit)
            onsetState = 0;
    }
    else if (onsetPeak <= kOnsetMinRise * onsetStartLevel)
    {
        onsetState = 0;
    }
    else
    {
        confirmOnset();
    }
}

inline void LearnAnalyzer::followDecay()
{
    // Decay: the time from an onset's confirmation until the envelope falls to 1/e of its peak,
    // recorded as at most kMaxDecaySeconds.
    if (! decayTracking)
        return;
    const double seconds = (double) (totalSamples - decayStartSample) / sampleRate;
    const bool reached = envelope <= kDecayEnd * decayPeak;
    if (reached || seconds > kMaxDecaySeconds)
    {
        if (decayTimesMs.size() < kMaxTimes)
            decayTimesMs.push_back (reached ? (float) (seconds * 1000.0) : (float) (kMaxDecaySeconds * 1000.0));
        decayTracking = false;
    }
}

inline void LearnAnalyzer::closeFullWindow()
{
    // Level of each 50 ms window; only windows above -60 dBFS count towards the run's length and
    // its level statistics.
    if (++windowFill < rmsWindowSamples)
        return;
    const double r = std::sqrt (windowSumSquares / rmsWindowSamples);
    if (r > 0.0)
    {
        // The level is kept as float; the comparison is made on that value, so a window at
        // -60 dBFS to float precision does not count.
        const auto levelDb = (float) (20.0 * std::log10 (r));
        if (levelDb > kCountFloorDb)
        {
            if (windowLevelsDb.size() < kMaxWindowLevels)
                windowLevelsDb.push_back (levelDb);
            activeSamples += rmsWindowSamples;
        }
    }
    windowSumSquares = 0.0;
    windowFill = 0;
}

inline void LearnAnalyzer::captureSample (float x, const float* const* stereo, int i)
{
    // The first 40 s are kept for the offline renders.
    if ((std::int64_t) captureMono.size() >= captureLimitSamples)
        return;
    captureMono.push_back (x);
    if (stereo != nullptr)
    {
        captureChannels[0].push_back (stereo[0][i]);
        captureChannels[1].push_back (stereo[1][i]);
    }
}

int LearnAnalyzer::processChunk (const float* mono, int numSamples, const float* const* channels, int numChannels)
{
    if (mono == nullptr || numSamples <= 0 || isComplete())
        return 0;

    const bool stereo = channels != nullptr && numChannels >= 2 && channels[0] != nullptr && channels[1] != nullptr;
    if (stereo && captureChannels.size() != 2)
        captureChannels.resize (2);
    const float* const* captured = stereo ? channels : nullptr;

    const int ringSize = (int) envelopeHistory.size();
    const int holdLimit = (int) (0.02 * sampleRate);
    const std::int64_t complete = completionSamples();

    int i = 0;
    while (i < numSamples)
    {
        const float x = mono[i];
        followLevels (x);
        followOnset (ringSize, holdLimit);
        followDecay();
        closeFullWindow();

        // Sustain: the time the envelope spends above a tenth of the peak so far.
        if (peak > 0.0f && envelope > 0.1f * peak)
            ++sustainSamples;

        captureSample (x, captured, i);

        // On to the next sample; the run ends once enough windows have counted.
        historyIndex = (historyIndex + 1) % ringSize;
        ++totalSamples;
        ++i;
        if (activeSamples >= complete)
            break;
    }
    return i;
}

void LearnAnalyzer::confirmOnset()
{
    measureRise();

    if (onsetSamples.size() < kMaxOnsets)
        onsetSamples.push_back (totalSamples);
    lastOnsetSample = totalSamples;

    // A running decay measurement is replaced without being recorded.
    decayTracking = true;
    decayPeak = onsetPeak;
    decayStartSample = totalSamples;

    onsetState = 0;
}

void LearnAnalyzer::measureRise()
{
    // Walk back from the peak, at most once round the ring: the first entry at or below 90 % of
    // the peak, then the first at or below 10 %, which ends the walk.
    const int ringSize = (int) envelopeHistory.size();
    int step90 = -1, step10 = -1;
    for (int step = 1; step <= ringSize; ++step)
    {
        const float v = envelopeHistory[(std::size_t) (((onsetPeakIndex - step) % ringSize + ringSize) % ringSize)];
        if (step90 < 0 && v <= 0.9f * onsetPeak)
            step90 = step;
        if (v <= 0.1f * onsetPeak)
        {
            step10 = step;
            break;
        }
    }
    if (step90 < 0 || step10 <= step90)
        return;

    const double riseMs = (double) (step10 - step90) / sampleRate * 1000.0;
    if (riseMs > 0.0 && riseMs < kMaxRiseMs && riseTimesMs.size() < kMaxTimes)
        riseTimesMs.push_back ((float) riseMs);
}

LearnMeasurements LearnAnalyzer::reduce() const
{
    LearnMeasurements m;
    if (activeSamples < (std::int64_t) (0.5 * sampleRate) || windowLevelsDb.empty())
        return m;

    m.valid = true;
    m.seconds = (float) ((double) activeSamples / sampleRate);

    m.peak = (float) amplitudeToDb ((double) peak);
    m.rms = (float) amplitudeToDb (std::sqrt (sumSquares / (double) std::max<std::int64_t> (1, totalSamples)));
    m.crest = std::max (0.0f, m.peak - m.rms);

    auto levels = windowLevelsDb;
    std::sort (levels.begin(), levels.end());
    m.p50 = quantile (levels, 0.5);
    m.p75 = quantile (levels, 0.75);
    m.p90 = quantile (levels, 0.9);
    m.p95 = quantile (levels, 0.95);

    if (! riseTimesMs.empty())
    {
        m.rise = median (riseTimesMs);
        m.riseN = (int) riseTimesMs.size();
    }
    if (! decayTimesMs.empty())
    {
        m.decay = median (decayTimesMs);
        m.decayN = (int) decayTimesMs.size();
    }

    if (! onsetSamples.empty() && m.seconds > 0.0f)
    {
        m.onsetRate = (float) ((double) onsetSamples.size() / (double) m.seconds);
        if (onsetSamples.size() >= 2)
        {
            std::vector<float> intervalsMs;
            intervalsMs.reserve (onsetSamples.size() - 1);
            for (std::size_t k = 1; k < onsetSamples.size(); ++k)
                intervalsMs.push_back (
                    (float) ((double) (onsetSamples[k] - onsetSamples[k - 1]) / sampleRate * 1000.0));
            m.onsetIvl = median (std::move (intervalsMs));
        }
    }

    m.hf = sumSquares > 0.0 ? (float) std::clamp (hfEnergy / sumSquares, 0.0, 1.0) : 0.0f;
    m.sustain = (float) std::clamp ((double) sustainSamples / (double) activeSamples, 0.0, 1.0);

    if (! captureMono.empty())
        m.trace = makeLevelTrace (captureMono.data(), captureMono.size(), sampleRate);
    return m;
}
} // namespace vx9
