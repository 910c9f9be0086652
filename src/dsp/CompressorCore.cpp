#include "dsp/CompressorCore.h"

#include "dsp/GainLaw.h"
#include "dsp/InputGuard.h"
#include "dsp/SampleRateRange.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vx9
{
namespace
{
/** One-pole coefficient for a time constant in seconds. */
float onePole (float seconds, float rate) noexcept
{
    return std::exp (-1.0f / (std::max (seconds, 0.000001f) * rate));
}

// 20 / ln 10 and ln 10 / 20: dB conversions through the natural log and exp, which are
// cheaper per sample than log10 and pow.
constexpr float kDbPerNeper = 8.6858896380650365f;
constexpr float kNeperPerDb = 0.1151292546497023f;

/** dB of a linear magnitude, -100 for silence. */
inline float levelDb (float magnitude) noexcept
{
    const float db = kDbPerNeper * naturalLogOfPositive (magnitude);
    return magnitude > 0.0f ? (db < kSilenceDb ? kSilenceDb : db) : kSilenceDb;
}

/** dB of a power (mean square), -100 for silence: 10 log10 (ms) = 20 log10 (sqrt (ms)). */
inline float powerDb (float power) noexcept
{
    const float db = 0.5f * kDbPerNeper * naturalLogOfPositive (power);
    return power > 0.0f ? (db < kSilenceDb ? kSilenceDb : db) : kSilenceDb;
}

/** Value of a makeup curve at a gain reduction: the end values strictly outside the
    breakpoints, otherwise linear in the first segment that reaches the gain reduction. A
    repeated breakpoint (the fitted curves start with several at 0 dB) is a step: exactly at it
    the value is the one at the segment's upper end. */
float curveValueAt (const MakeupCurve& curve, float grDb) noexcept
{
    const auto& x = curve.grDb;
    const auto& y = curve.correctionDb;
    if (grDb < x.front())
        return y.front();
    if (grDb > x.back())
        return y.back();
    for (int i = 1; i < kMakeupCurvePoints; ++i)
    {
        if (x[(size_t) i] >= grDb)
        {
            const float width = x[(size_t) i] - x[(size_t) i - 1];
            const float t = width < 0.000001f ? 1.0f : (grDb - x[(size_t) i - 1]) / width;
            return y[(size_t) i - 1] + (y[(size_t) i] - y[(size_t) i - 1]) * t;
        }
    }
    return y.back();
}

/** The FET colour at its full share: colourShape's coefficients a and b, on the gain-reduced
    sample (1 at full scale). */
constexpr float kFetColourSquare = 0.06f; ///< a: amount of the square term (even harmonics)
constexpr float kFetColourCube = 0.08f;   ///< b: amount of the cube term (odd harmonics)
/** Gain reduction (dB) at which the FET colour reaches its full share; below, it grows in
    proportion to the reduction. */
constexpr float kFetColourFullShareDb = 12.0f;

/** FET colour shaping f(u) = a u^2 + b u^3, held constant beyond |u| = 1. Written with selects
    so that loops over arrays of it vectorise. */
inline float colourShape (float u, float a, float b) noexcept
{
    const float inside = a * u * u + b * u * u * u;
    return u > 1.0f ? a + b : (u < -1.0f ? a - b : inside);
}

/** Antiderivative of colourShape, continuous at |u| = 1. It is linear in the two coefficients,
    F(u) = a A(u) + b B(u), so the colour's difference quotient needs only A and B. */
struct ColourTerms
{
    float a = 0.0f; ///< A(u): u^3 / 3 inside, u - 2/3 above 1, u + 2/3 below -1
    float b = 0.0f; ///< B(u): u^4 / 4 inside, u - 3/4 beyond 1 in magnitude
};

inline ColourTerms colourTerms (float u) noexcept
{
    const float u3 = u * u * u;
    const float a = u > 1.0f ? u - 2.0f / 3.0f : (u < -1.0f ? u + 2.0f / 3.0f : u3 / 3.0f);
    const float b = u > 1.0f ? u - 0.75f : (u < -1.0f ? -u - 0.75f : u3 * u * 0.25f);
    return { a, b };
}

/** The detector's level in dB: the peak envelope's, the mean square's, or a blend of the two. */
inline float detectorLevelDb (float blend, float peak, float power) noexcept
{
    const float peakDb = levelDb (peak);
    const float meanSquareDb = powerDb (power);
    const float blended = blend * peakDb + (1.0f - blend) * meanSquareDb;
    return blend >= 1.0f ? peakDb : (blend <= 0.0f ? meanSquareDb : blended);
}

/** The ballistics of one sample: the fast stage follows the static reduction with the attack
    and release coefficients, the slow stage follows half of it with its own, and the result is
    the larger of the fast stage and the programme share of the slow one. */
inline float followReduction (float g, float program, float& fast, float& slow, const float attack, const float release,
                              const float slowAttack, const float slowRelease) noexcept
{
    fast = g + (fast - g) * (fast < g ? attack : release);
    const float halfG = 0.5f * g;
    slow = halfG + (slow - halfG) * (slow < halfG ? slowAttack : slowRelease);
    return std::max (fast, program * slow);
}

/** One sample of the detector: the peak envelope (instant attack, one-pole release) and the
    one-pole mean square of the linked magnitude. */
template <typename Coefficients>
inline void followEnvelopes (float linked, float& peakEnvelope, float& meanSquare, const Coefficients& b) noexcept
{
    peakEnvelope = linked > peakEnvelope ? linked : linked + (peakEnvelope - linked) * b.peak;
    meanSquare = meanSquare * b.meanSquare + (1.0f - b.meanSquare) * linked * linked;
}

/** Linear gain of a reduction in dB (>= 0); exactly 1 at no reduction, 0 from 100 dB on. */
inline float reductionGain (float grDb) noexcept
{
    const float gain = naturalExp (-grDb * kNeperPerDb);
    return grDb == 0.0f ? 1.0f : (grDb < 100.0f ? gain : 0.0f);
}

/** True when two values have the same bits: a cached result computed from one holds for the
    other (unlike ==, which takes -0 for 0 and never matches NaN). */
template <typename T>
bool sameBits (const T& a, const T& b) noexcept
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

/** True when makeupTargetDb reads the same values in both settings. */
bool sameMakeupInputs (const CompressorSettings& a, const CompressorSettings& b) noexcept
{
    return a.autoMakeup == b.autoMakeup && a.hasProfile == b.hasProfile && a.levelHistValid == b.levelHistValid
           && a.character == b.character && sameBits (a.thresholdDb, b.thresholdDb) && sameBits (a.ratio, b.ratio)
           && sameBits (a.kneeDb, b.kneeDb) && sameBits (a.mix, b.mix)
           && sameBits (a.levelHistWeight, b.levelHistWeight) && sameBits (a.levelHistCrestDb, b.levelHistCrestDb)
           && a.makeupCurve.valid == b.makeupCurve.valid && sameBits (a.makeupCurve.grDb, b.makeupCurve.grDb)
           && sameBits (a.makeupCurve.correctionDb, b.makeupCurve.correctionDb);
}
} // namespace

//==============================================================================
void CompressorCore::SampleDelay::prepare (int numChannels, int delaySamples)
{
    delay = std::max (0, delaySamples);
    line.setSize (std::max (1, numChannels), delay + kMaxBlock + 1);
    clear();
}

void CompressorCore::SampleDelay::clear() noexcept
{
    line.clear();
    writePos = 0;
}

void CompressorCore::SampleDelay::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (delay == 0 || numSamples < 1)
        return;

    // The block goes into the ring first, then the delayed block comes out of it: the ring holds
    // delay + kMaxBlock + 1 samples, so the writes never reach the older samples still to be
    // read, and the samples read from the block itself are the ones just written.
    const int size = line.getNumSamples();
    const int count = std::min ({ numChannels, buffer.getNumChannels(), line.getNumChannels() });
    const int readPos = (writePos - delay + size) % size;
    for (int ch = 0; ch < count; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        auto* ring = line.getWritePointer (ch);
        const int firstWrite = std::min (numSamples, size - writePos);
        std::copy (data, data + firstWrite, ring + writePos);
        std::copy (data + firstWrite, data + numSamples, ring);
        const int firstRead = std::min (numSamples, size - readPos);
        std::copy (ring + readPos, ring + readPos + firstRead, data);
        std::copy (ring, ring + (numSamples - firstRead), data + firstRead);
    }
    writePos = (writePos + numSamples) % size;
}

//==============================================================================
void CompressorCore::prepare (double newSampleRate, int numChannels, const CompressorCore* calibrated)
{
    const double rate = std::max (newSampleRate, kLowestSampleRate);
    numChannels = std::max (1, numChannels);
    if (prepared && rate == preparedRate && numChannels == preparedChannels)
        return;

    sampleRate = rate;
    channels = numChannels;

    dryBuffer.setSize (channels, kMaxBlock);
    wetBuffer.setSize (channels, kMaxBlock);
    makeupTrack.setSize (1, kMaxBlock);
    colourIn.assign ((size_t) channels, 0.0f);
    colourOut.assign ((size_t) channels, 0.0f);
    previousGained.assign ((size_t) channels, 0.0f);
    ballistics.valid = false;

    drivePath.prepare (sampleRate, calibrated != nullptr ? &calibrated->drivePath : nullptr);
    latency = drivePath.latency();

    wetDelay.prepare (channels, latency);
    dryDelay.prepare (channels, latency);
    makeupDelay.prepare (1, latency);

    const int rampSamples = (int) (0.02 * sampleRate);
    for (auto* ramp : { &outputGain, &makeupGain, &mixAmount, &thresholdRamp, &ratioRamp, &kneeRamp, &detectorBlend,
                        &fetAmount, &optoAmount, &programRelease, &fetColourAmount })
        ramp->reset (rampSamples);
    wetRamp.reset ((int) (0.01 * sampleRate));

    prepared = true;
    preparedRate = rate;
    preparedChannels = numChannels;
    reset();
}

void CompressorCore::reset() noexcept
{
    meanSquare = peakEnvelope = fastGr = slowGr = lastGr = 0.0f;
    std::fill (colourIn.begin(), colourIn.end(), 0.0f);
    std::fill (colourOut.begin(), colourOut.end(), 0.0f);
    std::fill (previousGained.begin(), previousGained.end(), 0.0f);
    wetDelay.clear();
    dryDelay.clear();
    makeupDelay.clear();
    dryBuffer.clear();
    wetBuffer.clear();
    makeupTrack.clear();
    for (auto* ramp : { &outputGain, &makeupGain, &mixAmount, &wetRamp })
        ramp->setCurrentAndTargetValue (1.0f);
    drivePath.reset();
    initialised = false;
}

//==============================================================================
float CompressorCore::loudnessWeightedGrDb (const CompressorSettings& s) noexcept
{
    if (! s.levelHistValid)
        return 0.0f;

    const float blend = characterTraits (s.character).detectorBlend;
    const float wetShare = std::clamp (s.mix, 0.0f, 1.0f);
    double sumWeight = 0.0, sumPower = 0.0;
    for (int i = 0; i < kLevelHistBins; ++i)
    {
        const float w = s.levelHistWeight[(size_t) i];
        if (! (w > 0.0f))
            continue;
        // The detector sees the bin's mean-square level raised by its share of the crest.
        const float level = (float) (i - 80) + 0.5f + s.levelHistCrestDb[(size_t) i] * blend;
        const float gr = settledGainReductionDb (level - s.thresholdDb, s.kneeDb, s.ratio, s.character);
        const float gain = gr <= 0.0f ? 1.0f : (1.0f - wetShare) + std::pow (10.0f, -gr / 20.0f) * wetShare;
        sumWeight += w;
        sumPower += (double) w * (double) gain * (double) gain;
    }
    if (sumWeight <= 0.0)
        return 0.0f;
    return (float) (-10.0 * std::log10 (std::max (sumPower / sumWeight, 1e-30)));
}

float CompressorCore::makeupTargetDb (const CompressorSettings& s) noexcept
{
    if (! s.autoMakeup)
        return 0.0f;

    if (s.hasProfile && s.levelHistValid)
    {
        const float g = loudnessWeightedGrDb (s);
        return s.makeupCurve.valid ? g + curveValueAt (s.makeupCurve, g) : g;
    }

    // Without learned material, estimate on a steady -10 dBFS signal.
    const float overDb = -10.0f - s.thresholdDb;
    return std::clamp (s.mix, 0.0f, 1.0f) * settledGainReductionDb (overDb, s.kneeDb, s.ratio, s.character);
}

//==============================================================================
void CompressorCore::process (juce::AudioBuffer<float>& buffer, int numChannels,
                              const CompressorSettings& settings) noexcept
{
    const int total = buffer.getNumSamples();
    if (total < 1 || ! prepared)
        return;

    const auto prepareWet = [this] (juce::AudioBuffer<float>& wet, int treated, int n) {
        drivePath.prepareWet (wet, treated, n);
    };
    if (total <= kMaxBlock)
    {
        processPiece (buffer, numChannels, settings, prepareWet);
        return;
    }

    for (int start = 0; start < total; start += kMaxBlock)
    {
        const int count = std::min (kMaxBlock, total - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, count);
        processPiece (piece, numChannels, settings, prepareWet);
    }
}

bool CompressorCore::processRecordingMagnetisation (juce::AudioBuffer<float>& buffer, int numChannels,
                                                    const CompressorSettings& settings,
                                                    MagnetisationTape& tape) noexcept
{
    // A block that never reaches the drive path records no steps, and is complete as it is.
    tape.clear();
    if (buffer.getNumSamples() > kMaxBlock || ! prepared)
    {
        tape.complete = false;
        process (buffer, numChannels, settings);
        return false;
    }
    bool recorded = true;
    processPiece (buffer, numChannels, settings, [&] (juce::AudioBuffer<float>& wet, int treated, int n) {
        recorded = drivePath.prepareWetRecording (wet, treated, n, tape);
    });
    return recorded;
}

bool CompressorCore::processReplayingMagnetisation (juce::AudioBuffer<float>& buffer, int numChannels,
                                                    const CompressorSettings& settings,
                                                    const MagnetisationTape& tape) noexcept
{
    if (buffer.getNumSamples() > kMaxBlock || ! prepared)
    {
        process (buffer, numChannels, settings);
        return false;
    }
    bool held = true;
    processPiece (buffer, numChannels, settings, [&] (juce::AudioBuffer<float>& wet, int treated, int n) {
        held = drivePath.prepareWetReplaying (wet, treated, n, tape);
    });
    return held;
}

bool CompressorCore::sharesMagnetisationAcrossAmounts (const CompressorSettings& s) noexcept
{
    // The compressed signal the drive takes depends on the drive amount only through the FET
    // colour's share (processPiece: fetColourAmount); the hysteresis's field is that signal's
    // oversampled mid channel, and its parameters are the type's.
    const float amount = DrivePath::amountOf (s);
    return amount >= detail::kLeastDrive && makeDriveTraits (s.driveType, amount).hysteresisMix > 0.0f
           && characterTraits (s.character).fet == 0.0f;
}

//==============================================================================
const float* CompressorCore::RampValues::next (Ramp& ramp, int count) noexcept
{
    if (ramp.isSmoothing())
    {
        for (int i = 0; i < count; ++i)
            values[(size_t) i] = ramp.getNextValue();
        filled = false;
        return values.data();
    }

    // At rest the ramp gives its target at every sample.
    const float target = ramp.getTargetValue();
    if (! filled || ! sameBits (filledWith, target))
    {
        values.fill (target);
        filledWith = target;
        filled = true;
    }
    return values.data();
}

const CompressorCore::Ballistics& CompressorCore::ballisticsFor (const CompressorSettings& s) noexcept
{
    auto& b = ballistics;
    if (b.valid && sameBits (b.attackMs, s.attackMs) && sameBits (b.releaseMs, s.releaseMs)
        && b.autoRelease == s.autoRelease && b.character == s.character)
        return b;

    const auto traits = characterTraits (s.character);
    const float rate = (float) sampleRate;
    const float releaseS = std::max ((s.autoRelease ? traits.autoReleaseTimeS : s.releaseMs / 1000.0f), 0.001f);
    const float attackS = std::max (s.attackMs / 1000.0f, 0.00005f);
    b.attack = onePole (attackS, rate);
    b.release = onePole (releaseS, rate);
    // The slow stage attacks in no less than 0.4 s and releases six times slower than the fast
    // stage, in at most 4 s.
    b.slowAttack = onePole (std::max (attackS, 0.4f), rate);
    b.slowRelease = onePole (std::min (6.0f * releaseS, 4.0f), rate);
    b.meanSquare = onePole (traits.meanSquareTimeS, rate);
    b.peak = onePole (traits.peakReleaseTimeS, rate);

    b.attackMs = s.attackMs;
    b.releaseMs = s.releaseMs;
    b.autoRelease = s.autoRelease;
    b.character = s.character;
    b.valid = true;
    return b;
}

float CompressorCore::makeupGainFor (const CompressorSettings& s) noexcept
{
    if (! s.autoMakeup)
        return 1.0f; // makeupTargetDb is 0 dB

    auto& m = makeupTarget;
    if (! m.valid || ! sameMakeupInputs (m.key, s))
    {
        const float db = makeupTargetDb (s);
        m.linear = dbToGain (db);
        m.key = s;
        m.valid = true;
    }
    return m.linear;
}

float CompressorCore::outputGainFor (const CompressorSettings& s) noexcept
{
    auto& o = outputTarget;
    if (! o.valid || ! sameBits (o.db, s.outputDb))
    {
        o.linear = dbToGain (s.outputDb);
        o.db = s.outputDb;
        o.valid = true;
    }
    return o.linear;
}

template <typename DriveWet>
void CompressorCore::processPiece (juce::AudioBuffer<float>& buffer, int numChannels, const CompressorSettings& s,
                                   DriveWet&& driveWet) noexcept
{
    const int n = buffer.getNumSamples();
    // The wet path treats mono or stereo; channels beyond the second stay untouched.
    const int treated = std::clamp (std::min ({ numChannels, buffer.getNumChannels(), channels }), 0, 2);
    if (treated < 1)
        return;

    // Input that is not audio (NaN, infinities, absurd magnitudes) becomes silence before the
    // detector or any filter sees it.
    for (int ch = 0; ch < treated; ++ch)
        silenceFaultySamples (buffer.getWritePointer (ch), n);

    // The untouched input, for the dry share of the mix and for the wet ramp's fade.
    for (int ch = 0; ch < treated; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, 0, n);

    // The character's detector and the attack and release times as one-pole coefficients,
    // recomputed only when the times, auto release or the character change.
    const auto traits = characterTraits (s.character);
    const auto& coefficients = ballisticsFor (s);

    // The law's settings and the character's detector blend and flags move to their new values
    // over 20 ms ramps, so that a change never steps.
    thresholdRamp.setTargetValue (s.thresholdDb);
    ratioRamp.setTargetValue (s.ratio);
    kneeRamp.setTargetValue (std::max (s.kneeDb, kNarrowestKneeDb));
    detectorBlend.setTargetValue (traits.detectorBlend);
    fetAmount.setTargetValue (traits.fet);
    optoAmount.setTargetValue (traits.opto);
    programRelease.setTargetValue ((traits.opto > 0.0f || s.autoRelease) ? 1.0f : 0.0f);

    // The drive path takes the block's drive settings; the FET colour recedes as the drive
    // amount grows, the drive taking over its part.
    const float driveAmount = drivePath.setUpBlock (s);
    fetColourAmount.setTargetValue (traits.fet > 0.0f ? 1.0f - driveAmount : 0.0f);

    // The first block after a reset starts at the targets rather than ramping from stale values.
    const bool firstBlock = ! initialised;
    if (firstBlock)
    {
        for (auto* ramp : { &thresholdRamp, &ratioRamp, &kneeRamp, &detectorBlend, &fetAmount, &optoAmount,
                            &programRelease, &fetColourAmount, &wetRamp })
            ramp->setCurrentAndTargetValue (ramp->getTargetValue());
        drivePath.jumpToTargets();
        initialised = true;
    }

    // The drive amount moves on by this block's length.
    drivePath.advanceBlockAmount (n);

    // Makeup, output and mix gains ramp to their targets, or start there on the first block. The
    // makeup target is recomputed only when its inputs change.
    const float makeupLinear = makeupGainFor (s);
    const float outputLinear = outputGainFor (s);
    const float mixTarget = std::clamp (s.mix, 0.0f, 1.0f);
    if (firstBlock)
    {
        makeupGain.setCurrentAndTargetValue (makeupLinear);
        outputGain.setCurrentAndTargetValue (outputLinear);
        mixAmount.setCurrentAndTargetValue (mixTarget);
    }
    else
    {
        makeupGain.setTargetValue (makeupLinear);
        outputGain.setTargetValue (outputLinear);
        mixAmount.setTargetValue (mixTarget);
    }

    // Detector, gain law, ballistics and colour, span by span. The detector's envelopes of the
    // first span come first; each span's ballistics then run alongside the next span's envelopes
    // (see compressSpan).
    const float dcCoeff = 1.0f - 10.0f * juce::MathConstants<float>::pi / (float) sampleRate; // ~5 Hz
    const float* in[2] = { buffer.getReadPointer (0), buffer.getReadPointer (treated > 1 ? 1 : 0) };
    float* wet[2] = { wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (treated > 1 ? 1 : 0) };
    float* track = makeupTrack.getWritePointer (0);
    float blockMaxGr = 0.0f;
    const int firstCount = std::min (kSpan, n);
    linkChannels (in, treated, 0, firstCount);
    {
        float pe = peakEnvelope, ms = meanSquare;
        for (int i = 0; i < firstCount; ++i)
        {
            followEnvelopes (linkedPeak[(size_t) i], pe, ms, coefficients);
            envelopePeak[0][(size_t) i] = pe;
            envelopePower[0][(size_t) i] = ms;
        }
        peakEnvelope = pe;
        meanSquare = ms;
    }
    for (int start = 0, slot = 0; start < n; start += kSpan, slot = 1 - slot)
    {
        const int count = std::min (kSpan, n - start);
        const int nextCount = std::clamp (n - start - kSpan, 0, kSpan);
        blockMaxGr = std::max (
            blockMaxGr, compressSpan (in, wet, track, treated, start, count, nextCount, slot, coefficients, dcCoeff));
    }

    // The drive path turns the wet signal into mid and side and works out the mid's difference
    // signal; then the wet signal, the dry copy and the makeup track are delayed by the drive's
    // latency, so that all three line up with the drive's output.
    driveWet (wetBuffer, treated, n);
    wetDelay.process (wetBuffer, treated, n);
    dryDelay.process (dryBuffer, treated, n);
    makeupDelay.process (makeupTrack, 1, n);

    // Mix of the delayed wet and dry signals, the output gain, and the wet ramp's fade to the dry
    // input. The makeup gain applies to the dry share too.
    float* out[2] = { buffer.getWritePointer (0), buffer.getWritePointer (treated > 1 ? 1 : 0) };
    const float* dry[2] = { dryBuffer.getReadPointer (0), dryBuffer.getReadPointer (treated > 1 ? 1 : 0) };
    for (int start = 0; start < n; start += kSpan)
        mixSpan (out, dry, wet, track, treated, start, std::min (kSpan, n - start));

    // The drive path's cross-fade bookkeeping; the meter shows no reduction while the output is
    // mostly the dry input.
    drivePath.finishBlock (n);
    gainReductionMeterDb = wetRamp.getCurrentValue() > 0.5f ? blockMaxGr : 0.0f;
}

void CompressorCore::linkChannels (const float* const* in, int treated, int start, int count) noexcept
{
    // The larger magnitude of the two channels.
    float* peak = linkedPeak.data();
    const float* left = in[0] + start;
    if (treated > 1)
    {
        const float* right = in[1] + start;
        for (int i = 0; i < count; ++i)
            peak[i] = std::max (std::abs (left[i]), std::abs (right[i]));
    }
    else
    {
        for (int i = 0; i < count; ++i)
            peak[i] = std::abs (left[i]);
    }
}

float CompressorCore::compressSpan (const float* const* in, float* const* wet, float* track, int treated, int start,
                                    int count, int nextCount, int slot, const Ballistics& b, float dcCoeff) noexcept
{
    const float* envPeak = envelopePeak[(size_t) slot].data();
    const float* envPower = envelopePower[(size_t) slot].data();

    // Detector level in dB: the peak's (FET), the mean square's (OPTO), or a blend (VCA, and
    // while the character changes).
    float* level = detectorDb.data();
    if (! detectorBlend.isSmoothing() && detectorBlend.getTargetValue() >= 1.0f)
    {
        for (int i = 0; i < count; ++i)
            level[i] = levelDb (envPeak[i]);
    }
    else if (! detectorBlend.isSmoothing() && detectorBlend.getTargetValue() <= 0.0f)
    {
        for (int i = 0; i < count; ++i)
            level[i] = powerDb (envPower[i]);
    }
    else
    {
        const float* blend = blendValues.next (detectorBlend, count);
        for (int i = 0; i < count; ++i)
            level[i] = detectorLevelDb (blend[i], envPeak[i], envPower[i]);
    }

    // Static law and ballistics. Without OPTO the law does not depend on the previous reduction
    // and runs as a pass of its own (FET's steepening first, while FET is engaged); with it each
    // sample's law waits for the last reduction.
    const bool optoActive = optoAmount.isSmoothing() || optoAmount.getTargetValue() != 0.0f;
    const bool fetActive = fetAmount.isSmoothing() || fetAmount.getTargetValue() != 0.0f;
    const float* thr = thresholdValues.next (thresholdRamp, count);
    const float* ratio = ratioValues.next (ratioRamp, count);
    const float* knee = kneeValues.next (kneeRamp, count);
    const float* fet = fetValues.next (fetAmount, count);
    const float* opto = optoValues.next (optoAmount, count);
    const float* program = programValues.next (programRelease, count);
    float* gr = reductionDb.data();
    float fast = fastGr, slow = slowGr, largest = 0.0f;

    // The ballistics wait for each sample's last reduction, the next span's envelopes for their
    // last values: two chains of dependent steps that run side by side in one loop.
    if (nextCount > 0)
        linkChannels (in, treated, start + count, nextCount);
    float pe = peakEnvelope, ms = meanSquare;
    float* nextPeak = envelopePeak[(size_t) (1 - slot)].data();
    float* nextPower = envelopePower[(size_t) (1 - slot)].data();
    const auto alongsideNextEnvelopes = [&] (auto reductionAt) {
        int i = 0;
        for (; i < nextCount; ++i)
        {
            reductionAt (i);
            followEnvelopes (linkedPeak[(size_t) i], pe, ms, b);
            nextPeak[i] = pe;
            nextPower[i] = ms;
        }
        for (; i < count; ++i)
            reductionAt (i);
    };

    if (optoActive)
    {
        float last = lastGr;
        alongsideNextEnvelopes ([&] (int i) {
            const float g = staticGainReductionDb (level[i] - thr[i], knee[i], ratio[i], fet[i], opto[i], last);
            last = followReduction (g, program[i], fast, slow, b.attack, b.release, b.slowAttack, b.slowRelease);
            gr[i] = last;
            largest = std::max (largest, last);
        });
    }
    else
    {
        float* law = lawDb.data();
        if (fetActive)
        {
            float* steepening = fetShape.data();
            for (int i = 0; i < count; ++i)
                steepening[i] = fetSteepening (level[i] - thr[i]);
            for (int i = 0; i < count; ++i)
                law[i] = staticGainReductionSteepenedDb (level[i] - thr[i], knee[i], ratio[i], fet[i], steepening[i],
                                                         0.0f, 0.0f);
        }
        else
        {
            for (int i = 0; i < count; ++i)
                law[i] = staticGainReductionSteepenedDb (level[i] - thr[i], knee[i], ratio[i], fet[i], 1.0f, 0.0f,
                                                         0.0f);
        }
        alongsideNextEnvelopes ([&] (int i) {
            gr[i] = followReduction (law[i], program[i], fast, slow, b.attack, b.release, b.slowAttack, b.slowRelease);
            largest = std::max (largest, gr[i]);
        });
    }
    peakEnvelope = pe;
    meanSquare = ms;
    fastGr = fast;
    slowGr = slow;
    lastGr = gr[count - 1];

    float* gain = gainSpan.data();
    for (int i = 0; i < count; ++i)
        gain[i] = reductionGain (gr[i]);

    // Makeup, then per channel the gain, the FET colour (grows with the reduction, 0 without
    // FET) and the colour's DC blocker.
    const bool colourActive = fetColourAmount.isSmoothing() || fetColourAmount.getTargetValue() != 0.0f;
    const float* colourAmount = colourValues.next (fetColourAmount, count);
    const float* makeup = makeupValues.next (makeupGain, count);
    std::copy (makeup, makeup + count, track + start);

    bool blockersAtRest = true;
    for (int ch = 0; ch < treated; ++ch)
        blockersAtRest = blockersAtRest && colourIn[(size_t) ch] == 0.0f && colourOut[(size_t) ch] == 0.0f;
    if (! colourActive && blockersAtRest)
    {
        // No colour and the DC blockers at rest: their output is 0 throughout.
        for (int ch = 0; ch < treated; ++ch)
        {
            const float* x = in[ch] + start;
            float* w = wet[ch] + start;
            for (int i = 0; i < count; ++i)
                w[i] = (x[i] * gain[i] + 0.0f) * makeup[i];
            previousGained[(size_t) ch] = x[count - 1] * gain[count - 1];
            colourIn[(size_t) ch] = colourOut[(size_t) ch] = 0.0f;
        }
        return largest;
    }

    // The colour's share of each sample: it grows with the reduction, up to kFetColourFullShareDb.
    float* share = colourShare.data();
    for (int i = 0; i < count; ++i)
        share[i] = std::clamp (gr[i] / kFetColourFullShareDb, 0.0f, 1.0f) * colourAmount[i];

    for (int ch = 0; ch < treated; ++ch)
    {
        // v[i + 1] is sample i gain-reduced, v[0] the last one before the span; a[i] and b[i]
        // are the colour's antiderivative terms at v[i].
        const float* x = in[ch] + start;
        float* v = gained[(size_t) ch].data();
        float* a = termsA.data();
        float* b = termsB.data();
        v[0] = previousGained[(size_t) ch];
        for (int i = 0; i < count; ++i)
            v[i + 1] = x[i] * gain[i];
        for (int i = 0; i <= count; ++i)
        {
            const auto terms = colourTerms (v[i]);
            a[i] = terms.a;
            b[i] = terms.b;
        }
        previousGained[(size_t) ch] = v[count];

        // First-order antiderivative anti-aliasing of the colour, midpoint when the step is too
        // small to divide by. Both forms are computed and one is kept, so the loop vectorises.
        float* colour = colourSpan[(size_t) ch].data();
        for (int i = 0; i < count; ++i)
        {
            const float c = share[i];
            const float alpha = kFetColourSquare * c;
            const float beta = kFetColourCube * c;
            const float step = v[i + 1] - v[i];
            const float quotient = (alpha * (a[i + 1] - a[i]) + beta * (b[i + 1] - b[i])) / step;
            const float midpoint = colourShape (0.5f * (v[i + 1] + v[i]), alpha, beta);
            colour[i] = c > 0.0f ? (std::abs (step) < 0.00001f ? midpoint : quotient) : 0.0f;
        }
    }

    // The DC blockers of the channels side by side, each sample's output feeding the next.
    float cin[2] = { colourIn[0], treated > 1 ? colourIn[1] : 0.0f };
    float cout[2] = { colourOut[0], treated > 1 ? colourOut[1] : 0.0f };
    for (int i = 0; i < count; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const float c = colourSpan[(size_t) ch][(size_t) i];
            const float y = c - cin[ch] + dcCoeff * cout[ch];
            cin[ch] = c;
            cout[ch] = y;
            blocked[(size_t) ch][(size_t) i] = y;
        }
    }
    for (int ch = 0; ch < treated; ++ch)
    {
        colourIn[(size_t) ch] = cin[ch];
        colourOut[(size_t) ch] = cout[ch];
        const float* v = gained[(size_t) ch].data();
        const float* y = blocked[(size_t) ch].data();
        float* w = wet[ch] + start;
        for (int i = 0; i < count; ++i)
            w[i] = (v[i + 1] + y[i]) * makeup[i];
    }
    return largest;
}

void CompressorCore::mixSpan (float* const* out, const float* const* dry, float* const* wet, const float* track,
                              int treated, int start, int count) noexcept
{
    // The drive path turns the delayed mid/side samples back into the wet samples, in place.
    for (int i = start; i < start + count; ++i)
    {
        float wetSamples[2] = { wet[0][i], treated > 1 ? wet[1][i] : 0.0f };
        drivePath.wetSample (i, wetSamples, treated);
        for (int ch = 0; ch < treated; ++ch)
            wet[ch][i] = wetSamples[ch];
    }

    const float* m = mixValues.next (mixAmount, count);
    const float* o = outputValues.next (outputGain, count);
    const float* w = wetValues.next (wetRamp, count);
    const float* k = track + start;
    for (int ch = 0; ch < treated; ++ch)
    {
        const float* d = dry[ch] + start;
        const float* x = wet[ch] + start;
        float* y = out[ch] + start;
        for (int i = 0; i < count; ++i)
            y[i] = d[i] + ((m[i] * x[i] + (1.0f - m[i]) * k[i] * d[i]) * o[i] - d[i]) * w[i];
    }
}
} // namespace vx9
