#include "dsp/DriveStage.h"

#include "dsp/MagnetisationTape.h"
#include "dsp/SampleRateRange.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vx9
{
namespace
{
constexpr float kTwoPi = 6.283185307179586f;
constexpr float kProbeAmplitude = 0.126f; // -18 dBFS
/** 2x stages of the oversampler for 16x and for 32x. */
constexpr int kStagesFor16x = 4, kStagesFor32x = 5;
/** Length of the impulse response whose centroid is the oversampler's latency. */
constexpr int kLatencyProbeLength = 2048;
static_assert (DriveStage::kHighestOversampling == 1 << kStagesFor32x, "the tape holds the 32x steps");

/** The level follower of the operating point: fast attack, slower release. Both moves are
    worked out and one is kept, so that the next value waits for one multiplication, not for a
    comparison as well. */
inline float follow (float follower, float value, float attack, float release) noexcept
{
    const float gap = follower - value;
    const float attacked = value + gap * attack;
    const float released = value + gap * release;
    return value > follower ? attacked : released;
}

// Where the hysteresis's magnetisation comes from, one step at a time. fits() says whether the
// next run of steps can be taken from the source; miss() notes a run that could not.

/** The stage's own hysteresis: the plain path, the one the audio thread runs. */
struct OwnMagnetisation
{
    static constexpr bool fits (int) noexcept { return true; }
    static constexpr void miss() noexcept {}
    static float next (float field, HysteresisState& state, const HysteresisConstants& constants) noexcept
    {
        return state.step (field, constants);
    }
};

/** The stage's own hysteresis, each step's field and magnetisation written to a tape. */
struct RecordedMagnetisation
{
    float* field;
    float* values;
    int position;
    int capacity;
    bool missed;

    bool fits (int steps) const noexcept { return position + steps <= capacity; }
    void miss() noexcept { missed = true; }
    float next (float h, HysteresisState& state, const HysteresisConstants& constants) noexcept
    {
        const float m = state.step (h, constants);
        field[position] = h;
        values[position] = m;
        ++position;
        return m;
    }
};

/** The magnetisation read from a tape; every field is compared with the recorded one, bit for
    bit, and any difference is kept in `differences`. */
struct ReplayedMagnetisation
{
    const float* field;
    const float* values;
    int position;
    int length;
    bool missed;
    std::uint32_t differences;

    bool fits (int steps) const noexcept { return position + steps <= length; }
    void miss() noexcept { missed = true; }
    float next (float h, HysteresisState&, const HysteresisConstants&) noexcept
    {
        std::uint32_t seen, recorded;
        std::memcpy (&seen, &h, sizeof (seen));
        std::memcpy (&recorded, field + position, sizeof (recorded));
        differences |= seen ^ recorded;
        return values[position++];
    }
};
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

float DriveStage::measureOversamplerLatency (HalfBandOversampler& oversampler)
{
    std::vector<float> buffer ((size_t) kLatencyProbeLength, 0.0f);
    buffer[0] = 1.0f;

    oversampler.reset();
    for (int start = 0; start < kLatencyProbeLength; start += oversampler.maxBlock())
    {
        const int m = std::min (oversampler.maxBlock(), kLatencyProbeLength - start);
        oversampler.processUp (buffer.data() + start, m);
        oversampler.processDown (buffer.data() + start, m);
    }
    oversampler.reset();

    double energy = 0.0, moment = 0.0;
    for (int i = 0; i < kLatencyProbeLength; ++i)
    {
        const double y = buffer[(size_t) i];
        energy += y * y;
        moment += i * y * y;
    }
    return energy > 0.0 ? (float) (moment / energy) : 0.0f;
}

const DriveStage::Latencies& DriveStage::latencies()
{
    // The oversamplers' filters are the same at every sample rate, so one measurement serves
    // every stage of the process.
    static const Latencies measured = [] {
        Latencies l;
        for (size_t i = 0; i < 2; ++i)
        {
            HalfBandOversampler oversampler;
            oversampler.prepare (i == 0 ? kStagesFor16x : kStagesFor32x, kPiece);
            l.oversampler[i] = measureOversamplerLatency (oversampler);
        }
        // Whole samples past the later of the two, so that the integer delay and the Lagrange
        // fraction of the alignment (computeAlignment) can bring either one to it.
        const int longest = (int) std::max (std::floor (l.oversampler[0]), std::floor (l.oversampler[1]));
        l.stage = longest < 1 ? 2 : longest + 2;
        return l;
    }();
    return measured;
}

int DriveStage::fixedLatency()
{
    return latencies().stage;
}

//==============================================================================
void DriveStage::prepare (double sampleRate, int, const DriveStage* templateStage)
{
    const double newRate = std::max (sampleRate, kLowestSampleRate);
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
    work.assign ((size_t) kMaxBlock, 0.0f);

    // 16x and 32x, half-band equiripple FIR stages, normal quality, fractional latency.
    for (size_t i = 0; i < 2; ++i)
        oversamplers[i].prepare (i == 0 ? kStagesFor16x : kStagesFor32x, kPiece);
    const auto& measured = latencies();
    oversamplerLatency = measured.oversampler;
    latencySamples = measured.stage;
    dryDelay.assign ((size_t) latencySamples, 0.0f);
    dryPos = 0;

    selected = 0;
    set = rateSets[0];
    computeAlignment();
    oversamplers[0].reset();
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
    oversamplers[(size_t) index].reset();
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
    std::fill (work.begin(), work.end(), 0.0f);
    for (auto& o : oversamplers)
        o.reset();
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
    active = amount >= detail::kLeastDrive;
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
    op.set (detail::saggedScale (env, current));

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
template <bool withHysteresis, typename Magnetisation>
void DriveStage::runSequentialPart (const float* x, int count, Magnetisation& magnetisation) noexcept
{
    // The low-pass, the two level followers and the hysteresis each wait for nothing but their
    // own previous value, so they run side by side in one loop, each one's wait hiding the
    // others'. The operating points then follow all at once, since they depend on nothing but
    // the level.
    float lowpass = lowpassState, wide = envWide, low = envLow;
    const bool useLow = current.useLowpassedEnvelope;
    HysteresisState magnet = hysteresis;
    Magnetisation source = magnetisation;
    const HysteresisConstants constants (current.hysteresis);
    const float scale = hysteresisScale, mix = current.hysteresisMix;
    if (withHysteresis && ! hysteresisInitialised && count > 0)
    {
        magnet.magnetisation = scale != 0.0f ? std::clamp (x[0] / scale, -1.0f, 1.0f) : x[0];
        magnet.previousInput = x[0];
        hysteresisInitialised = true;
    }

    for (int i = 0; i < count; ++i)
    {
        const float in = x[i];
        lowpass += (in - lowpass) * set.lowpass;
        wide = follow (wide, std::abs (in), set.attack, set.release);
        low = follow (low, std::abs (lowpass), set.attack, set.release);
        chunkLevel[(size_t) i] = std::max (0.0f, useLow ? low : wide);
        if constexpr (withHysteresis)
        {
            const float shaped = in + (source.next (in, magnet, constants) * scale - in) * mix;
            chunkSignal[(size_t) i] = shaped;
            chunkDelta[(size_t) i] = shaped - in;
        }
    }
    lowpassState = lowpass;
    envWide = wide;
    envLow = low;
    if constexpr (withHysteresis)
    {
        hysteresis = magnet;
        magnetisation = source;
    }

    const DriveTraits t = current;
    for (int i = 0; i < count; ++i)
    {
        const float d = detail::saggedScale (chunkLevel[(size_t) i], t);
        chunkScale[(size_t) i] = d;
        chunkInverse[(size_t) i] = 1.0f / d;
    }
}

template <typename Magnetisation>
void DriveStage::processOversampled (float* os, int osCount, Magnetisation& magnetisation) noexcept
{
    const int stages = current.stages;
    const bool useHysteresis = current.hysteresisMix > 0.0f;
    if (! useHysteresis)
        hysteresisInitialised = false;

    // Chunk by chunk: first the sequential part (level followers, hysteresis) for every sample,
    // then each cascade stage over the whole chunk.
    for (int base = 0; base < osCount; base += kChunk)
    {
        const int m = std::min (kChunk, osCount - base);
        float* x = os + base;

        if (useHysteresis && magnetisation.fits (m))
        {
            runSequentialPart<true> (x, m, magnetisation);
        }
        else if (useHysteresis)
        {
            // A tape without room for the steps, or without them: the stage's own hysteresis
            // runs, and the block is marked as not shared.
            magnetisation.miss();
            OwnMagnetisation own;
            runSequentialPart<true> (x, m, own);
        }
        else
        {
            OwnMagnetisation none; // no hysteresis: nothing to take from the source
            runSequentialPart<false> (x, m, none);
            std::copy (x, x + m, chunkSignal.begin());
            std::fill (chunkDelta.begin(), chunkDelta.begin() + m, 0.0f);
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

        for (int s = 0; s < stages; ++s)
            applyAntialiasedCurve (caches[(size_t) s], chunkSignal.data(), chunkDelta.data(), chunkScale.data(),
                                   chunkInverse.data(), m, current, curveScratch);

        std::copy (chunkDelta.begin(), chunkDelta.begin() + m, x);
    }
}

forcedinline float DriveStage::pushDry (float x, int delayLength) noexcept
{
    if (delayLength == 0)
        return x;
    const float out = dryDelay[(size_t) dryPos];
    dryDelay[(size_t) dryPos] = x;
    if (++dryPos == delayLength)
        dryPos = 0;
    return out;
}

void DriveStage::processDelta (float* samples, int count) noexcept
{
    OwnMagnetisation own;
    processDeltaWith (samples, count, own);
}

bool DriveStage::processDeltaRecording (float* samples, int count, MagnetisationTape& tape) noexcept
{
    RecordedMagnetisation recorder { tape.field.data(), tape.magnetisation.data(), 0, tape.capacity(), false };
    processDeltaWith (samples, count, recorder);
    tape.length = recorder.position;
    tape.complete = ! recorder.missed;
    tape.params = current.hysteresis;
    tape.scale = hysteresisScale;
    return tape.complete;
}

bool DriveStage::processDeltaReplaying (float* samples, int count, const MagnetisationTape& tape) noexcept
{
    ReplayedMagnetisation player { tape.field.data(), tape.magnetisation.data(), 0, tape.length, false, 0 };
    processDeltaWith (samples, count, player);
    return tape.complete && ! player.missed && player.differences == 0 && player.position == tape.length
           && tape.params == current.hysteresis && tape.scale == hysteresisScale;
}

template <typename Magnetisation>
void DriveStage::processDeltaWith (float* samples, int count, Magnetisation& magnetisation) noexcept
{
    if (count <= 0)
        return;
    const int n = std::min (count, kMaxBlock);
    const int delayLength = (int) dryDelay.size();

    if (! active || ! prepared)
    {
        passWithoutDrive (samples, n, delayLength);
    }
    else if (! idleOnLongSilence (samples, n, delayLength))
    {
        driveOversampled (samples, n, magnetisation);
        alignAndBlock (samples, n, delayLength);
    }
    std::fill (samples + n, samples + count, 0.0f);
}

void DriveStage::passWithoutDrive (float* samples, int n, int delayLength) noexcept
{
    // Without drive the stage adds nothing. Only the dry delay line runs, so that the difference
    // resumes in alignment when the drive returns, and the tone low-pass is left at the last
    // delayed dry sample.
    float last = toneState;
    for (int i = 0; i < n; ++i)
    {
        last = pushDry (samples[i], delayLength);
        samples[i] = 0.0f;
    }
    clearProcessingState();
    toneState = last;
}

bool DriveStage::idleOnLongSilence (float* samples, int n, int delayLength) noexcept
{
    // After more than three seconds of digital silence the stage idles: the dry line takes zeros
    // and the difference is silence, without the oversampled work.
    bool silent = true;
    for (int i = 0; i < n && silent; ++i)
        silent = samples[i] == 0.0f;
    if (! silent)
    {
        silentSamples = 0;
        return false;
    }

    silentSamples = std::min (silentSamples, silenceLimit) + n;
    if (silentSamples <= silenceLimit)
        return false;
    for (int i = 0; i < n; ++i)
    {
        pushDry (0.0f, delayLength);
        samples[i] = 0.0f;
    }
    return true;
}

template <typename Magnetisation>
void DriveStage::driveOversampled (const float* samples, int n, Magnetisation& magnetisation) noexcept
{
    // Piece by piece, so that the oversampled signal stays in cache: up-sample, run the nonlinear
    // part at the oversampled rate, down-sample into the work array.
    auto& oversampler = oversamplers[(size_t) selected];
    float* workData = work.data();
    for (int start = 0; start < n; start += kPiece)
    {
        const int m = std::min (kPiece, n - start);
        float* os = oversampler.processUp (samples + start, m);
        processOversampled (os, m * oversampler.factor(), magnetisation);
        oversampler.processDown (workData + start, m);
    }
}

void DriveStage::alignAndBlock (float* samples, int n, int delayLength) noexcept
{
    // The down-sampled difference is brought to the stage's latency and added back to the
    // delayed dry signal: the level compensation and the tone act on the whole driven signal.
    // What leaves is again its difference to the dry signal, through the DC blocker.
    const float* workData = work.data();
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

        const float dry = pushDry (samples[i], delayLength);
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
}
} // namespace vx9
