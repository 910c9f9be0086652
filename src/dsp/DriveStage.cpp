#include "dsp/DriveStage.h"

#include <algorithm>
#include <cmath>

namespace vx9
{
namespace
{
constexpr float kTwoPi = 6.283185307179586f;
constexpr float kProbeAmplitude = 0.126f; // -18 dBFS

/** The level follower of the operating point: fast attack, slower release. */
inline float follow (float follower, float value, float attack, float release) noexcept
{
    return value + (follower - value) * (value > follower ? attack : release);
}

/** A one-channel oversampler of 2^exponent, half-band equiripple FIR stages of normal quality
    and fractional latency. The stages are added one by one as the framework's own factor
    constructor would add them, since that constructor only admits factors up to 16x. */
std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (int exponent)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    auto oversampler = std::make_unique<Oversampling> (1);
    oversampler->clearOversamplingStages();
    oversampler->setUsingIntegerLatency (false);
    for (int n = 0; n < exponent; ++n)
    {
        const float widthScale = n == 0 ? 0.5f : 1.0f;
        oversampler->addOversamplingStage (Oversampling::filterHalfBandFIREquiripple, 0.12f * widthScale,
                                           -70.0f + 8.0f * (float) n, 0.15f * widthScale, -60.0f + 8.0f * (float) n);
    }
    return oversampler;
}
} // namespace

//==============================================================================
DriveStage::RateSet DriveStage::makeRateSet (double oversampledRate)
{
    const auto r = (float) oversampledRate;
    RateSet s;
    s.attack = std::exp (-1.0f / (0.015f * r));
    s.release = std::exp (-1.0f / (0.12f * r));
    s.lowpass = 1.0f - std::exp (-kTwoPi * 120.0f / r);

    // Steady reading of the followers for a unit 1 kHz sine (wide-band, and through the 120 Hz
    // low-pass): the level compensation is calibrated on it.
    const int n = std::max (16, (int) (0.3 * oversampledRate));
    double sumWide = 0.0, sumLow = 0.0;
    float wide = 0.0f, low = 0.0f, lp = 0.0f;
    int counted = 0;
    for (int i = 0; i < n; ++i)
    {
        const float x = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / oversampledRate);
        lp += (x - lp) * s.lowpass;
        wide = follow (wide, std::abs (x), s.attack, s.release);
        low = follow (low, std::abs (lp), s.attack, s.release);
        if (i >= n / 2)
        {
            sumWide += wide;
            sumLow += low;
            ++counted;
        }
    }
    s.calibrationWide = counted > 0 ? (float) (sumWide / counted) : 0.5f;
    s.calibrationLow = counted > 0 ? (float) (sumLow / counted) : 0.5f;
    return s;
}

float DriveStage::measureOversamplerLatency (juce::dsp::Oversampling<float>& oversampler)
{
    constexpr int n = std::min (kMaxBlock, 2048);
    juce::AudioBuffer<float> buffer (1, n);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);

    oversampler.reset();
    juce::dsp::AudioBlock<float> block (buffer);
    oversampler.processSamplesUp (block);
    oversampler.processSamplesDown (block);
    oversampler.reset();

    double energy = 0.0, moment = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double y = buffer.getSample (0, i);
        energy += y * y;
        moment += i * y * y;
    }
    return energy > 0.0 ? (float) (moment / energy) : oversampler.getLatencyInSamples();
}

//==============================================================================
void DriveStage::prepare (double sampleRate, int, const DriveStage* templateStage)
{
    const double newRate = std::max (sampleRate, 8000.0);
    if (prepared && newRate == rate)
        return;
    rate = newRate;

    for (int i = 0; i < kProbeLength; ++i)
        probe[(size_t) i] = kProbeAmplitude * std::sin (kTwoPi * (float) i / (float) kProbeLength);

    toneCoeff = std::exp (-kTwoPi * 9000.0f / (float) rate);
    const bool borrow = templateStage != nullptr && templateStage->prepared && templateStage->rate == rate;
    if (borrow)
        rateSets = templateStage->rateSets;
    else
        rateSets = { makeRateSet (16.0 * rate), makeRateSet (32.0 * rate) };

    silenceLimit = (int) (3.0 * rate);
    dcCoeff = 1.0f - kTwoPi * 80.0f / (float) rate;
    work.setSize (1, kMaxBlock);

    for (size_t i = 0; i < 2; ++i)
    {
        // 16x and 32x, half-band equiripple FIR stages, normal quality, fractional latency.
        oversamplers[i] = makeOversampler (i == 0 ? 4 : 5);
        oversamplers[i]->initProcessing ((size_t) kMaxBlock);
        oversamplerLatency[i] = borrow ? templateStage->oversamplerLatency[i]
                                       : measureOversamplerLatency (*oversamplers[i]);
    }

    const int longest = (int) std::max (std::floor (oversamplerLatency[0]), std::floor (oversamplerLatency[1]));
    latencySamples = longest < 1 ? 2 : longest + 2;
    dryDelay.assign ((size_t) latencySamples, 0.0f);
    dryPos = 0;

    selected = 0;
    set = rateSets[0];
    computeAlignment();
    oversamplers[0]->reset();
    refreshCaches = true;
    hysteresisInitialised = false;
    prepared = true;
    recomputeCompensation();
    reset();
}

void DriveStage::computeAlignment() noexcept
{
    // The processed path comes out of the oversampler after its own (fractional) latency; an
    // integer delay and a third-order Lagrange fraction bring it to the stage's latency.
    const float offset = (float) latencySamples - oversamplerLatency[(size_t) selected];
    const int whole = (int) std::floor (offset);
    alignDelay = std::min (whole >= 2 ? whole - 1 : 0, 15);
    const float phi = std::clamp (offset - (float) alignDelay, 1.0f, 2.0f);
    lagrange = { -(phi - 1.0f) * (phi - 2.0f) * (phi - 3.0f) / 6.0f, phi * (phi - 2.0f) * (phi - 3.0f) / 2.0f,
                 -phi * (phi - 1.0f) * (phi - 3.0f) / 2.0f, phi * (phi - 1.0f) * (phi - 2.0f) / 6.0f };
    alignRing.fill (0.0f);
    alignHistory.fill (0.0f);
    alignIndex = 0;
}

void DriveStage::selectOversampler (int index) noexcept
{
    selected = index;
    set = rateSets[(size_t) index];
    computeAlignment();
    if (oversamplers[(size_t) index] != nullptr)
        oversamplers[(size_t) index]->reset();
    refreshCaches = true;
    hysteresisInitialised = false;
}

void DriveStage::clearProcessingState() noexcept
{
    envWide = envLow = lowpassState = 0.0f;
    dcIn = dcOut = 0.0f;
    hysteresis = {};
    hysteresisInitialised = false;
    alignRing.fill (0.0f);
    alignHistory.fill (0.0f);
    alignIndex = 0;
    for (auto& c : caches)
        c = {};
    refreshCaches = true;
}

void DriveStage::reset() noexcept
{
    appliedType = -1;
    appliedAmount = -1.0f;
    clearProcessingState();
    toneState = 0.0f;
    silentSamples = 0;
    std::fill (dryDelay.begin(), dryDelay.end(), 0.0f);
    dryPos = 0;
    work.clear();
    for (auto& o : oversamplers)
        if (o != nullptr)
            o->reset();
}

void DriveStage::copyFollowersFrom (const DriveStage& other) noexcept
{
    envWide = other.envWide;
    envLow = other.envLow;
    lowpassState = other.lowpassState;
    toneState = other.toneState;
    if (dryDelay.size() == other.dryDelay.size())
    {
        dryDelay = other.dryDelay; // same size: no allocation
        dryPos = other.dryPos;
    }
}

//==============================================================================
void DriveStage::applySettings (int type, float amount) noexcept
{
    amount = std::clamp (amount, 0.0f, 1.0f);
    if (type == appliedType && amount == appliedAmount)
        return;
    appliedType = type;
    appliedAmount = amount;

    current = makeDriveTraits (type, amount);
    active = amount >= 0.0001f;
    dcCoeff = 1.0f - kTwoPi * current.dcCornerHz / (float) rate;

    const int wanted = current.oversampling == 32 ? 1 : 0;
    if (wanted != selected)
        selectOversampler (wanted);
    refreshCaches = true;
    recomputeCompensation();
}

void DriveStage::recomputeCompensation() noexcept
{
    // Hysteresis output scale: four passes of a fresh state over the probe; the last pass is
    // the settled loop, scaled back to the probe's level. The measured loop and its scale stay
    // cached while a type without hysteresis plays, so that the scale always belongs to the
    // cached parameters whichever way the settings came back to them.
    if (current.hysteresisMix <= 0.0f)
    {
        hysteresisScale = 1.0f;
    }
    else if (current.hysteresis == cachedHysteresis)
    {
        hysteresisScale = cachedHysteresisScale;
    }
    else
    {
        HysteresisState state;
        for (int pass = 0; pass < 4; ++pass)
            for (int i = 0; i < kProbeLength; ++i)
                probeHysteresis[(size_t) i] = state.process (probe[(size_t) i], current.hysteresis);
        double in = 0.0, out = 0.0;
        for (int i = 0; i < kProbeLength; ++i)
        {
            in += (double) probe[(size_t) i] * probe[(size_t) i];
            out += (double) probeHysteresis[(size_t) i] * probeHysteresis[(size_t) i];
        }
        hysteresisScale = out < 1e-12 ? 1.0f : (float) std::sqrt (in / out);
        cachedHysteresis = current.hysteresis;
        cachedHysteresisScale = hysteresisScale;
    }

    if (! active)
    {
        compensation = 1.0f;
        return;
    }

    // The operating point a steady -18 dBFS 1 kHz sine settles at, then the probe through the
    // whole chain: the gain that restores its RMS level.
    const float calibration = current.useLowpassedEnvelope ? set.calibrationLow : set.calibrationWide;
    const float env = std::max (0.0f, calibration * kProbeAmplitude);
    detail::OperatingPoint op;
    op.set (current.driveScale * (1.0f - current.sagDepth * current.amount * env / (env + current.sagKnee)));

    double in = 0.0, out = 0.0;
    for (int i = 0; i < kProbeLength; ++i)
    {
        const float p = probe[(size_t) i];
        float x = p;
        if (current.hysteresisMix > 0.0f)
            x = p + (probeHysteresis[(size_t) i] * hysteresisScale - p) * current.hysteresisMix;
        for (int s = 0; s < current.stages; ++s)
            x = detail::shape (x, current, op);
        in += (double) p * p;
        out += (double) x * x;
    }
    compensation = out < 1e-12 ? 1.0f : (float) std::sqrt (in / out);
}

//==============================================================================
float DriveStage::updateOperatingPoint (float x) noexcept
{
    lowpassState += (x - lowpassState) * set.lowpass;
    envWide = follow (envWide, std::abs (x), set.attack, set.release);
    envLow = follow (envLow, std::abs (lowpassState), set.attack, set.release);
    const float env = std::max (0.0f, current.useLowpassedEnvelope ? envLow : envWide);
    // The operating point sags as the level rises: half the sag at the knee level.
    return current.driveScale * (1.0f - current.sagDepth * current.amount * env / (env + current.sagKnee));
}

void DriveStage::processDelta (float* samples, int count) noexcept
{
    if (count <= 0)
        return;
    const int n = std::min (count, kMaxBlock);
    auto* oversampler = oversamplers[(size_t) selected].get();
    const int delayLength = (int) dryDelay.size();

    auto pushDry = [this, delayLength] (float x) noexcept {
        if (delayLength == 0)
            return x;
        const float out = dryDelay[(size_t) dryPos];
        dryDelay[(size_t) dryPos] = x;
        if (++dryPos == delayLength)
            dryPos = 0;
        return out;
    };

    // 1. Inactive: only the dry line runs, so that the difference resumes in alignment.
    if (! active || oversampler == nullptr)
    {
        float last = toneState;
        for (int i = 0; i < n; ++i)
        {
            last = pushDry (samples[i]);
            samples[i] = 0.0f;
        }
        clearProcessingState();
        toneState = last;
        std::fill (samples + n, samples + count, 0.0f);
        return;
    }

    // 2. Idle after more than three seconds of digital silence.
    bool silent = true;
    for (int i = 0; i < n && silent; ++i)
        silent = samples[i] == 0.0f;
    if (silent)
    {
        silentSamples = std::min (silentSamples, silenceLimit) + n;
        if (silentSamples > silenceLimit)
        {
            for (int i = 0; i < n; ++i)
            {
                pushDry (0.0f);
                samples[i] = 0.0f;
            }
            std::fill (samples + n, samples + count, 0.0f);
            return;
        }
    }
    else
    {
        silentSamples = 0;
    }

    // 3. Up-sample.
    auto* workData = work.getWritePointer (0);
    std::copy (samples, samples + n, workData);
    float* channels[] = { workData };
    juce::dsp::AudioBlock<float> block (channels, 1, (size_t) n);
    auto up = oversampler->processSamplesUp (block);
    float* os = up.getChannelPointer (0);
    const int osCount = (int) up.getNumSamples();

    // 4. The nonlinear part at the oversampled rate.
    const int stages = current.stages;
    const bool useHysteresis = current.hysteresisMix > 0.0f;
    if (! useHysteresis)
        hysteresisInitialised = false;

    // Chunk by chunk: first the sequential part (operating point, hysteresis) for every sample,
    // then each cascade stage over the whole chunk. The arithmetic per sample is the same as
    // running the stages sample by sample, but the samples of one stage do not wait for each
    // other, so the processor can overlap them.
    for (int base = 0; base < osCount; base += kChunk)
    {
        const int m = std::min (kChunk, osCount - base);
        float* x = os + base;

        for (int i = 0; i < m; ++i)
        {
            const float d = updateOperatingPoint (x[i]);
            chunkScale[(size_t) i] = d;
            chunkInverse[(size_t) i] = 1.0f / d;
        }

        if (refreshCaches)
        {
            // After a settings change the cached antiderivatives are recomputed with the new
            // operating point.
            detail::OperatingPoint op;
            op.scale = chunkScale[0];
            op.inverse = chunkInverse[0];
            for (int s = 0; s < stages; ++s)
            {
                auto& c = caches[(size_t) s];
                c.value = detail::nonlinearAntiderivative (c.input, current, op);
                c.valid = true;
            }
            refreshCaches = false;
        }

        if (useHysteresis)
        {
            for (int i = 0; i < m; ++i)
            {
                const float in = x[i];
                if (! hysteresisInitialised)
                {
                    hysteresis.magnetisation =
                        hysteresisScale != 0.0f ? std::clamp (in / hysteresisScale, -1.0f, 1.0f) : in;
                    hysteresis.previousInput = in;
                    hysteresisInitialised = true;
                }
                const float mag = hysteresis.process (in, current.hysteresis);
                const float shaped = in + (mag * hysteresisScale - in) * current.hysteresisMix;
                chunkSignal[(size_t) i] = shaped;
                chunkDelta[(size_t) i] = shaped - in;
            }
        }
        else
        {
            std::copy (x, x + m, chunkSignal.begin());
            std::fill (chunkDelta.begin(), chunkDelta.begin() + m, 0.0f);
        }

        for (int s = 0; s < stages; ++s)
        {
            auto& c = caches[(size_t) s];
            float previous = c.input;
            float previousValue = c.value;
            bool previousValid = c.valid;
            for (int i = 0; i < m; ++i)
            {
                detail::OperatingPoint op;
                op.scale = chunkScale[(size_t) i];
                op.inverse = chunkInverse[(size_t) i];
                const float xs = chunkSignal[(size_t) i];
                const float p = previous;
                previous = xs;
                const float step = xs - p;
                const float big = std::max (std::abs (xs), std::abs (p));
                float r;
                if (std::abs (step) < std::max (0.024f * big * big, 0.00001f))
                {
                    // Too small a step to divide by: the residual at the midpoint.
                    previousValid = false;
                    r = detail::residual (0.5f * (xs + p), current, op);
                }
                else
                {
                    const float fp = previousValid ? previousValue : detail::nonlinearAntiderivative (p, current, op);
                    const float fx = detail::nonlinearAntiderivative (xs, current, op);
                    previousValue = fx;
                    previousValid = true;
                    r = (fx - fp) / step;
                }
                chunkSignal[(size_t) i] = xs + r;
                chunkDelta[(size_t) i] += r;
            }
            c.input = previous;
            c.value = previousValue;
            c.valid = previousValid;
        }

        std::copy (chunkDelta.begin(), chunkDelta.begin() + m, x);
    }

    // 5. Down-sample, align, add back the delayed dry signal for the compensation and the tone.
    oversampler->processSamplesDown (block);
    const float tone = current.toneAmount;
    for (int i = 0; i < n; ++i)
    {
        alignRing[(size_t) alignIndex] = workData[i];
        const float z0 = alignRing[(size_t) ((alignIndex - alignDelay) & 15)];
        alignIndex = (alignIndex + 1) & 15;
        const float aligned = lagrange[0] * z0 + lagrange[1] * alignHistory[0] + lagrange[2] * alignHistory[1]
                              + lagrange[3] * alignHistory[2];
        alignHistory[2] = alignHistory[1];
        alignHistory[1] = alignHistory[0];
        alignHistory[0] = z0;

        const float dry = pushDry (samples[i]);
        float y = (aligned + dry) * compensation;
        toneState = y + (toneState - y) * toneCoeff;
        if (tone > 0.0f)
            y += (toneState - y) * tone;

        const float rho = y - dry;
        const float out = rho - dcIn + dcCoeff * dcOut;
        dcIn = rho;
        dcOut = out;
        samples[i] = out;
    }
    std::fill (samples + n, samples + count, 0.0f);
}
} // namespace vx9
