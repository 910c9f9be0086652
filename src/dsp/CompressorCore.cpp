#include "dsp/CompressorCore.h"

#include "dsp/GainLaw.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>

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
float levelDb (float magnitude) noexcept
{
    return magnitude > 0.0f ? std::max (kDbPerNeper * std::log (magnitude), -100.0f) : -100.0f;
}

/** dB of a power (mean square), -100 for silence: 10 log10 (ms) = 20 log10 (sqrt (ms)). */
float powerDb (float power) noexcept
{
    return power > 0.0f ? std::max (0.5f * kDbPerNeper * std::log (power), -100.0f) : -100.0f;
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

/** FET colour shaping f(u) = a u^2 + b u^3, held constant beyond |u| = 1. */
float colourShape (float u, float a, float b) noexcept
{
    if (u > 1.0f)
        return a + b;
    if (u < -1.0f)
        return a - b;
    return a * u * u + b * u * u * u;
}

/** Antiderivative of colourShape, continuous at |u| = 1. It is linear in the two coefficients,
    F(u) = a A(u) + b B(u), so each sample's A and B can be reused as the next sample's previous
    value whatever the coefficients are then. */
struct ColourTerms
{
    float a = 0.0f; ///< A(u): u^3 / 3 inside, u - 2/3 above 1, u + 2/3 below -1
    float b = 0.0f; ///< B(u): u^4 / 4 inside, u - 3/4 beyond 1 in magnitude
};

ColourTerms colourTerms (float u) noexcept
{
    if (u > 1.0f)
        return { u - 2.0f / 3.0f, u - 0.75f };
    if (u < -1.0f)
        return { u + 2.0f / 3.0f, -u - 0.75f };
    const float u3 = u * u * u;
    return { u3 / 3.0f, u3 * u * 0.25f };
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
    if (delay == 0)
        return;

    const int size = line.getNumSamples();
    const int count = std::min ({ numChannels, buffer.getNumChannels(), line.getNumChannels() });
    for (int ch = 0; ch < count; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        auto* ring = line.getWritePointer (ch);
        int w = writePos;
        int r = (writePos - delay + size) % size;
        for (int i = 0; i < numSamples; ++i)
        {
            ring[w] = data[i];
            data[i] = ring[r];
            if (++w == size)
                w = 0;
            if (++r == size)
                r = 0;
        }
    }
    writePos = (writePos + numSamples) % size;
}

//==============================================================================
void CompressorCore::prepare (double newSampleRate, int numChannels)
{
    const double rate = std::max (newSampleRate, 8000.0);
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
    previousTermsA.assign ((size_t) channels, 0.0f);
    previousTermsB.assign ((size_t) channels, 0.0f);

    drivePath.prepare (sampleRate);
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
    std::fill (previousTermsA.begin(), previousTermsA.end(), 0.0f);
    std::fill (previousTermsB.begin(), previousTermsB.end(), 0.0f);
    colourTermsValid = false;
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
void CompressorCore::process (juce::AudioBuffer<float>& buffer, int numChannels, const CompressorSettings& settings) noexcept
{
    const int total = buffer.getNumSamples();
    if (total < 1 || ! prepared)
        return;

    if (total <= kMaxBlock)
    {
        processPiece (buffer, numChannels, settings);
        return;
    }

    for (int start = 0; start < total; start += kMaxBlock)
    {
        const int count = std::min (kMaxBlock, total - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, count);
        processPiece (piece, numChannels, settings);
    }
}

void CompressorCore::processPiece (juce::AudioBuffer<float>& buffer, int numChannels, const CompressorSettings& s) noexcept
{
    const int n = buffer.getNumSamples();
    // The wet path treats mono or stereo; channels beyond the second stay untouched.
    const int treated = std::clamp (std::min ({ numChannels, buffer.getNumChannels(), channels }), 0, 2);
    if (treated < 1)
        return;

    // 2. Input that is not audio (NaN, infinities, absurd magnitudes) becomes silence.
    for (int ch = 0; ch < treated; ++ch)
        silenceFaultySamples (buffer.getWritePointer (ch), n);

    // 3. Dry copy.
    for (int ch = 0; ch < treated; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, 0, n);

    // 4. Time constants -> one-pole coefficients, once per block.
    const auto traits = characterTraits (s.character);
    const float rate = (float) sampleRate;
    const float releaseS = std::max ((s.autoRelease ? traits.autoReleaseTimeS : s.releaseMs / 1000.0f), 0.001f);
    const float attackS = std::max (s.attackMs / 1000.0f, 0.00005f);
    const float attackCoeff = onePole (attackS, rate);
    const float releaseCoeff = onePole (releaseS, rate);
    const float slowAttackCoeff = onePole (std::max (attackS, 0.4f), rate);
    const float slowReleaseCoeff = onePole (std::min (6.0f * releaseS, 4.0f), rate);
    const float msCoeff = onePole (traits.meanSquareTimeS, rate);
    const float peakCoeff = onePole (traits.peakReleaseTimeS, rate);

    // 5. Ramp targets.
    thresholdRamp.setTargetValue (s.thresholdDb);
    ratioRamp.setTargetValue (s.ratio);
    kneeRamp.setTargetValue (std::max (s.kneeDb, 0.01f));
    detectorBlend.setTargetValue (traits.detectorBlend);
    fetAmount.setTargetValue (traits.fet);
    optoAmount.setTargetValue (traits.opto);
    programRelease.setTargetValue ((traits.opto > 0.0f || s.autoRelease) ? 1.0f : 0.0f);

    // 6-7. Drive block set-up; the FET colour recedes as the drive takes over.
    const float driveAmount = drivePath.setUpBlock (s);
    fetColourAmount.setTargetValue (traits.fet > 0.0f ? 1.0f - driveAmount : 0.0f);

    // 8. The first block after a reset starts at the targets.
    const bool firstBlock = ! initialised;
    if (firstBlock)
    {
        for (auto* ramp : { &thresholdRamp, &ratioRamp, &kneeRamp, &detectorBlend, &fetAmount, &optoAmount,
                            &programRelease, &fetColourAmount, &wetRamp })
            ramp->setCurrentAndTargetValue (ramp->getTargetValue());
        drivePath.jumpToTargets();
        initialised = true;
    }

    // 9. Drive amount for this block.
    drivePath.advanceBlockAmount (n);

    // 10. Makeup, output and mix targets.
    const float makeupDb = makeupTargetDb (s);
    const float makeupLinear = makeupDb <= -100.0f ? 0.0f : std::pow (10.0f, makeupDb / 20.0f);
    const float outputLinear = s.outputDb <= -100.0f ? 0.0f : std::pow (10.0f, s.outputDb / 20.0f);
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

    // 11. Detector, gain law, ballistics, colour, per sample.
    const float dcCoeff = 1.0f - 10.0f * juce::MathConstants<float>::pi / rate; // ~5 Hz
    const float* in[2] = { buffer.getReadPointer (0), buffer.getReadPointer (treated > 1 ? 1 : 0) };
    float* wet[2] = { wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (treated > 1 ? 1 : 0) };
    float* track = makeupTrack.getWritePointer (0);
    float blockMaxGr = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        float pk = std::abs (in[0][i]);
        if (treated > 1)
            pk = std::max (pk, std::abs (in[1][i]));

        peakEnvelope = pk > peakEnvelope ? pk : pk + (peakEnvelope - pk) * peakCoeff;
        meanSquare = meanSquare * msCoeff + (1.0f - msCoeff) * pk * pk;

        const float b = detectorBlend.getNextValue();
        float levelDbValue;
        if (b >= 1.0f)
            levelDbValue = levelDb (peakEnvelope);
        else if (b <= 0.0f)
            levelDbValue = powerDb (meanSquare);
        else
            levelDbValue = b * levelDb (peakEnvelope) + (1.0f - b) * powerDb (meanSquare);

        const float thr = thresholdRamp.getNextValue();
        const float ratio = ratioRamp.getNextValue();
        const float knee = kneeRamp.getNextValue();
        const float fet = fetAmount.getNextValue();
        const float opto = optoAmount.getNextValue();
        const float program = programRelease.getNextValue();
        const float g = staticGainReductionDb (levelDbValue - thr, knee, ratio, fet, opto, lastGr);

        fastGr = g + (fastGr - g) * (fastGr < g ? attackCoeff : releaseCoeff);
        const float halfG = 0.5f * g;
        slowGr = halfG + (slowGr - halfG) * (slowGr < halfG ? slowAttackCoeff : slowReleaseCoeff);
        const float gr = std::max (fastGr, program * slowGr);
        lastGr = gr;
        blockMaxGr = std::max (blockMaxGr, gr);

        const float gain = gr < 100.0f ? std::exp (-gr * kNeperPerDb) : 0.0f;
        const float colourAmount = fetColourAmount.getNextValue();
        const float makeup = makeupGain.getNextValue();

        const float c = std::clamp (gr / 12.0f, 0.0f, 1.0f) * colourAmount;
        const float alpha = 0.06f * c;
        const float beta = 0.08f * c;
        const bool termsValid = colourTermsValid;
        colourTermsValid = c > 0.0f;
        for (int ch = 0; ch < treated; ++ch)
        {
            const float v = in[ch][i] * gain;
            float colour = 0.0f;
            if (c > 0.0f)
            {
                // First-order antiderivative anti-aliasing of the colour, midpoint when the
                // step is too small to divide by.
                const float p = previousGained[(size_t) ch];
                const float step = v - p;
                const auto terms = colourTerms (v);
                if (! termsValid)
                {
                    // The colour was off on the previous sample: its terms were not kept.
                    const auto previous = colourTerms (p);
                    previousTermsA[(size_t) ch] = previous.a;
                    previousTermsB[(size_t) ch] = previous.b;
                }
                if (std::abs (step) < 0.00001f)
                    colour = colourShape (0.5f * (v + p), alpha, beta);
                else
                    colour = (alpha * (terms.a - previousTermsA[(size_t) ch])
                              + beta * (terms.b - previousTermsB[(size_t) ch])) / step;
                previousTermsA[(size_t) ch] = terms.a;
                previousTermsB[(size_t) ch] = terms.b;
            }
            const float y = colour - colourIn[(size_t) ch] + dcCoeff * colourOut[(size_t) ch];
            colourIn[(size_t) ch] = colour;
            colourOut[(size_t) ch] = y;
            previousGained[(size_t) ch] = v;
            wet[ch][i] = (v + y) * makeup;
        }
        track[i] = makeup;
    }

    // 12-13. Drive path working form, then the three delay lines.
    drivePath.prepareWet (wetBuffer, treated, n);
    wetDelay.process (wetBuffer, treated, n);
    dryDelay.process (dryBuffer, treated, n);
    makeupDelay.process (makeupTrack, 1, n);

    // 14. Mix, output and the wet ramp. The makeup gain applies to the dry share too.
    float* out[2] = { buffer.getWritePointer (0), buffer.getWritePointer (treated > 1 ? 1 : 0) };
    const float* dry[2] = { dryBuffer.getReadPointer (0), dryBuffer.getReadPointer (treated > 1 ? 1 : 0) };
    for (int i = 0; i < n; ++i)
    {
        const float m = mixAmount.getNextValue();
        const float o = outputGain.getNextValue();
        const float w = wetRamp.getNextValue();
        float wetSamples[2] = { wet[0][i], treated > 1 ? wet[1][i] : 0.0f };
        drivePath.wetSample (i, wetSamples, treated);
        const float k = track[i];
        for (int ch = 0; ch < treated; ++ch)
        {
            const float d = dry[ch][i];
            out[ch][i] = d + ((m * wetSamples[ch] + (1.0f - m) * k * d) * o - d) * w;
        }
    }

    // 15.
    drivePath.finishBlock (n);
    gainReductionMeterDb = wetRamp.getCurrentValue() > 0.5f ? blockMaxGr : 0.0f;
}
} // namespace vx9
