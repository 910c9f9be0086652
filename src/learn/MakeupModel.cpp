/*
 * Turns a Learn capture into the makeup-gain curves for the three compressor characters, and
 * computes the level histogram that goes into their settings. For each character, fitMakeupCurve
 * builds one set of settings from the learn result. It takes a target loss from a real render of
 * the capture through CompressorCore, or from the core's static estimate when the render cannot be
 * measured. It then maps the static gain-reduction estimate of swept thresholds to the makeup a
 * per-hop model predicts, shifted to agree with that target. MakeupDynamicModel replays the level
 * trace through the character's detector and compares loudness before and after gain, so no
 * samples are rendered per threshold. computeMakeupCurves runs the three fits in parallel over
 * inputs they only read.
 */
#include "learn/MakeupModel.h"

#include "dsp/CompressorCore.h"
#include "dsp/Loudness.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <utility>

namespace vx9
{
namespace
{
// The calibration render and every static and modelled estimate of one fit all use these settings.
// They carry the learned dynamics with the mix turned from percent to a fraction (80 becomes 0.8),
// output gain 0 and auto makeup on, and profile, makeup curve and drive reset to off or default.
CompressorSettings jobSettings (const LearnResult& result, int character, const LevelHistogram& histogram)
{
    CompressorSettings s;
    s.thresholdDb = result.thresholdDb;
    s.ratio = result.ratio;
    s.attackMs = result.attackMs;
    s.releaseMs = result.releaseMs;
    s.kneeDb = result.kneeDb;
    s.mix = result.mixPct * 0.01f;
    s.outputDb = 0.0f;
    s.autoMakeup = true;
    s.autoRelease = result.autoRelease;
    s.character = character;
    s.hasProfile = false;
    s.levelHistValid = histogram.valid;
    s.levelHistWeight = histogram.weight;
    s.levelHistCrestDb = histogram.crestDb;
    s.makeupCurve = {};
    s.driveOn = false;
    s.drive = 0.0f;
    s.driveEq = {};
    return s;
}

/** Loudness lost (LKFS in minus LKFS out) when the capture goes through a fresh mono core
    in 512-sample blocks; nothing when either level is not measurable. The render applies no
    makeup: it measures what the makeup has to give back. */
bool measureRenderedLoss (const std::vector<float>& mono, double sampleRate, CompressorSettings settings, float& lossDb)
{
    // Makeup is off, so the rendered output keeps its loss; with auto makeup on, the render would
    // give back the very loss it is meant to measure.
    settings.autoMakeup = false;
    const int n = (int) mono.size();
    // The core processes in place, so it runs on a copy and mono stays the unprocessed reference
    // for the input loudness.
    juce::AudioBuffer<float> copy (1, n);
    copy.copyFrom (0, 0, mono.data(), n);

    // A fresh core, prepared for one channel and reset, so no state from another render reaches
    // the first block.
    CompressorCore core;
    core.prepare (sampleRate, 1);
    core.reset();
    for (int start = 0; start < n; start += 512)
    {
        const int count = std::min (512, n - start);
        // A view onto copy at offset start, with no new samples, so the core writes straight into
        // copy. The last block is shorter: n = 1300 gives blocks of 512, 512 and 276.
        juce::AudioBuffer<float> block (copy.getArrayOfWritePointers(), 1, start, count);
        core.process (block, 1, settings);
    }

    const float* in[] = { mono.data() };
    const float* out[] = { copy.getReadPointer (0) };
    const float lin = measureLkfsMulti (in, 1, n, sampleRate);
    const float lout = measureLkfsMulti (out, 1, n, sampleRate);
    // The negated form also rejects NaN; a level at or below kSilentLkfs on either side leaves no
    // loss to report.
    if (! (lin > kSilentLkfs && lout > kSilentLkfs))
        return false;
    // Positive when the compressor made the capture quieter: -20 LKFS in and -23 out give 3 dB.
    lossDb = lin - lout;
    return true;
}
} // namespace

LevelHistogram computeLevelHistogram (const std::vector<float>& mono, double sampleRate)
{
    LevelHistogram histogram;
    if (mono.empty() || ! (sampleRate > 0.0))
        return histogram;

    // 20 ms of samples, at least 1: 960 at 48 kHz.
    const auto blockLength = (size_t) std::max (1L, std::lround (0.02 * sampleRate));
    std::array<double, kLevelHistBins> energy {}, crestSum {};
    double total = 0.0;
    // One filter runs across all blocks, so its state carries over from block to block as it would
    // over continuous audio.
    KWeightingFilter weighting (sampleRate);

    // Only whole blocks count. A trailing partial block is dropped, and audio shorter than one
    // block leaves total at 0, so the histogram stays invalid.
    for (size_t start = 0; start + blockLength <= mono.size(); start += blockLength)
    {
        double peak = 0.0, meanSquare = 0.0, weighted = 0.0;
        for (size_t i = start; i < start + blockLength; ++i)
        {
            const double x = mono[i];
            peak = std::max (peak, std::abs (x));
            meanSquare += x * x;
            const double y = weighting.process (x);
            weighted += y * y;
        }
        meanSquare /= (double) blockLength;
        weighted /= (double) blockLength;

        // The 1e-12 floor keeps log10 finite for silent blocks, which land at -120 dB and so in
        // bin 0.
        const double level = 10.0 * std::log10 (meanSquare + 1e-12);
        // Crest in dB, never negative: a full-scale sine has peak 0 dB and mean square 0.5 (-3.01
        // dB), so its crest is 3.01 dB.
        const double crest = std::max (0.0, 20.0 * std::log10 (peak + 1e-6) - level);
        // Floor, clamp to -80..0, then shift by 80. For example, -23.4 dB floors to -24 and goes
        // to bin 56; 0 dB and above go to bin 80, and anything below -80 goes to bin 0.
        const auto bin = (size_t) (std::clamp (std::floor (level), -80.0, 0.0) + 80.0);
        // Bins are chosen by the unweighted level but weighted by K-weighted power. The crest sum
        // carries the same weight, so dividing it by the bin's energy later gives an
        // energy-weighted mean crest.
        energy[bin] += weighted;
        crestSum[bin] += crest * weighted;
        total += weighted;
    }

    // All-zero audio gives a total of 0, and non-finite samples give a non-finite total; either
    // leaves the histogram invalid with its defaults.
    if (! (std::isfinite (total) && total > 0.0))
        return histogram;

    histogram.valid = true;
    for (size_t i = 0; i < (size_t) kLevelHistBins; ++i)
    {
        // Shares of the total, so the weights sum to 1 up to float rounding.
        histogram.weight[i] = (float) (energy[i] / total);
        // An empty bin gets crest 0 instead of a division by zero.
        histogram.crestDb[i] = energy[i] > 0.0 ? (float) (crestSum[i] / energy[i]) : 0.0f;
    }
    return histogram;
}

MakeupDynamicModel MakeupDynamicModel::build (const LevelTrace& trace, const std::vector<float>& mono,
                                              double sampleRate, int character)
{
    MakeupDynamicModel model;
    // The trace is kept even when the model comes back invalid, since validity rests on detectorDb
    // alone.
    model.trace = trace;
    model.character = character;
    if (! trace.usable() || mono.empty() || ! (sampleRate > 0.0))
        return model;

    // Per hop the mean square of the K-weighted audio; the last, partial hop by its own length.
    const auto hop = (size_t) trace.hopSamples;
    // Ceiling division gives one entry per hop, including a partial last one: 48050 samples with
    // 48-sample hops give 1002.
    model.kWeightedPower.reserve ((mono.size() + hop - 1) / hop);
    KWeightingFilter weighting (sampleRate);
    // Unlike the histogram, the partial last hop counts here, averaged over its own length so its
    // power stays comparable with the full hops.
    for (size_t start = 0; start < mono.size(); start += hop)
    {
        const size_t end = std::min (mono.size(), start + hop);
        double sum = 0.0;
        for (size_t i = start; i < end; ++i)
        {
            const double y = weighting.process (mono[i]);
            sum += y * y;
        }
        model.kWeightedPower.push_back (sum / (double) (end - start));
    }

    // The detector of this character over the trace, stored so that each makeupDb query reads it
    // instead of running it again.
    model.detectorDb = traceDetectorDb (trace, character);
    // Fewer power hops than detector values means the capture is shorter than the trace, and
    // clearing detectorDb marks the model invalid. Otherwise the powers are trimmed so both
    // vectors have one entry per hop and makeupDb can index them together.
    if (model.kWeightedPower.size() < model.detectorDb.size())
        model.detectorDb.clear(); // the capture does not cover the trace
    else
        model.kWeightedPower.resize (model.detectorDb.size());
    return model;
}

float MakeupDynamicModel::makeupDb (const CompressorSettings& settings) const
{
    // The detector was run for the model's own character, so settings of another character get 0.
    if (! valid() || settings.character != character)
        return 0.0f;

    TraceGainSettings gainSettings;
    gainSettings.thresholdDb = settings.thresholdDb;
    gainSettings.ratio = settings.ratio;
    gainSettings.kneeDb = settings.kneeDb;
    gainSettings.attackMs = settings.attackMs;
    gainSettings.releaseMs = settings.releaseMs;
    gainSettings.character = settings.character;
    gainSettings.autoRelease = settings.autoRelease;
    std::vector<float> gr;
    // One gain reduction in dB per hop, from the stored detector values. The loop below indexes
    // kWeightedPower by gr's hops, so gr must not be longer than detectorDb, to which
    // kWeightedPower was trimmed.
    traceGainReduction (detectorDb, trace, gainSettings, gr);

    // The power gain of each hop: the mix blends the dry signal with the reduced one.
    const double wet = std::clamp ((double) settings.mix, 0.0, 1.0);
    const size_t hops = gr.size();
    std::vector<double> gainedPower (hops);
    for (size_t i = 0; i < hops; ++i)
    {
        // Dry and reduced amplitudes add in proportion: mix 0.5 with 6 dB of reduction gives 0.5 +
        // 0.5 x 0.501 = 0.75 in amplitude, or 0.5625 in power.
        const double amplitude = (1.0 - wet) + wet * std::pow (10.0, -gr[i] / 20.0);
        gainedPower[i] = amplitude * amplitude * kWeightedPower[i];
    }

    // 400 ms loudness blocks overlapping by 75 %, on the hop grid.
    const auto blockHops = (size_t) std::max (1L, std::lround (0.4 * trace.sampleRate / trace.hopSamples));
    const size_t step = std::max ((size_t) 1, blockHops / 4);
    std::vector<double> inBlocks, outBlocks;
    for (size_t start = 0; start + blockHops <= hops; start += step)
    {
        double in = 0.0, out = 0.0;
        for (size_t i = start; i < start + blockHops; ++i)
        {
            in += kWeightedPower[i];
            out += gainedPower[i];
        }
        inBlocks.push_back (in / (double) blockHops);
        outBlocks.push_back (out / (double) blockHops);
    }

    // Both levels come from the same block grid, so their difference is the effect of the gain
    // alone.
    const float lin = lkfsFromBlockPowers (inBlocks);
    const float lout = lkfsFromBlockPowers (outBlocks);
    // A silent result on either side gives no makeup.
    if (lin <= kSilentLkfs || lout <= kSilentLkfs)
        return 0.0f;
    return lin - lout;
}

MakeupCurve fitMakeupCurve (int character, const LearnResult& result, const std::vector<float>& mono,
                            const LevelTrace& trace, const LevelHistogram& histogram, double sampleRate)
{
    // Denormals are flushed while this fit runs, on whichever thread runs it.
    const juce::ScopedNoDenormals noDenormals;
    const auto settings = jobSettings (result, character, histogram);

    // Calibration: what a real render of the capture loses, when there is a second of it.
    float measured = 0.0f;
    // The render is tried only with at least one second of audio (48000 samples at 48 kHz);
    // otherwise the short-circuit skips it.
    const bool calibrated = sampleRate > 0.0 && (double) mono.size() >= sampleRate
                            && measureRenderedLoss (mono, sampleRate, settings, measured);
    // The static estimate at the learned settings, which becomes the target when there is no
    // calibration.
    const float predicted = CompressorCore::loudnessWeightedGrDb (settings);
    const float target = calibrated ? measured : predicted;

    MakeupCurve curve;
    const auto model = MakeupDynamicModel::build (trace, mono, sampleRate, character);
    if (model.valid())
    {
        // m0 is the model's makeup at the learned settings, and offset is how far the target lies
        // from it: target 5 and m0 4 give 1 dB.
        const float m0 = model.makeupDb (settings);
        const float offset = target - m0;

        // The static estimate against the modelled makeup over a sweep of thresholds; the
        // calibration offset is shared out in proportion to the makeup each threshold needs.
        std::array<std::pair<float, float>, kMakeupCurvePoints> points;
        // The curve starts at 0 dB reduction with 0 dB correction.
        points[0] = { 0.0f, 0.0f };
        for (size_t k = 0; k < kMakeupSweepOffsetsDb.size(); ++k)
        {
            auto swept = settings;
            // Offsets can push the threshold out of -60..0: a learned -10 with +12 clamps to 0, so
            // several points may share a threshold.
            swept.thresholdDb = std::clamp (settings.thresholdDb + kMakeupSweepOffsetsDb[k], -60.0f, 0.0f);
            const float g = CompressorCore::loudnessWeightedGrDb (swept);
            const float m = model.makeupDb (swept);
            // The offset is shared by how much makeup this threshold needs against the learned
            // one: m0 4, m 2 and offset 1 give share 0.5 and a correction of 2 + 0.5 - g. When m0
            // is 0.05 dB or less, each point takes the whole offset.
            const float share = m0 > 0.05f ? std::clamp (m / m0, 0.0f, 1.0f) : 1.0f;
            // Each point has the static estimate g on x and, on y, the correction to add to g to
            // reach the modelled, calibrated makeup.
            points[k + 1] = { g, m + share * offset - g };
        }
        // Sorted by static reduction so the curve's x values run upward; the sort is stable, so
        // equal estimates keep their sweep order.
        std::stable_sort (points.begin(), points.end(),
                          [] (const auto& a, const auto& b) { return a.first < b.first; });

        // The first x is raised to at least 0 and each later x to at least the one before, so a
        // negative estimate becomes 0 and the x values never fall.
        curve.grDb[0] = std::max (0.0f, points[0].first);
        curve.correctionDb[0] = points[0].second;
        for (size_t i = 1; i < (size_t) kMakeupCurvePoints; ++i)
        {
            curve.grDb[i] = std::max (curve.grDb[i - 1], points[i].first);
            curve.correctionDb[i] = points[i].second;
        }
    }
    else
    {
        // No usable trace: a straight line from (0, 0) to the calibrated correction.
        for (int i = 0; i < kMakeupCurvePoints; ++i)
        {
            // Point i is i twelfths of the way along, so with thirteen points the last lies at
            // (predicted, target - predicted). For example, predicted 6 and target 7 put point 6
            // at (3, 0.5).
            curve.grDb[(size_t) i] = predicted * (float) i / 12.0f;
            curve.correctionDb[(size_t) i] = (target - predicted) * (float) i / 12.0f;
        }
    }
    // Marked valid on both paths. Without calibration the target equals predicted, and the
    // fallback line then has zero correction throughout.
    curve.valid = true;
    return curve;
}

std::array<MakeupCurve, 3> computeMakeupCurves (const LearnResult& result, const std::vector<float>& mono,
                                                const LevelTrace& trace, const LevelHistogram& histogram,
                                                double sampleRate)
{
    std::array<MakeupCurve, 3> curves {};
    // Each job writes only its own slot and reads only the shared, unchanging inputs.
    auto job = [&] (int character) {
        // makeupCurveSlot maps the character to its place among the three results.
        curves[(size_t) makeupCurveSlot (character)] = fitMakeupCurve (character, result, mono, trace, histogram,
                                                                       sampleRate);
    };

    // FET and VCA on threads of their own, OPTO here.
    std::thread workers[2];
    for (int character : { kCharacterFet, kCharacterVca })
    {
        try
        {
            // The worker index is character - kCharacterFet, so kCharacterVca must sit one above
            // kCharacterFet for both threads to fit in workers.
            workers[character - kCharacterFet] = std::thread (job, character);
        }
        catch (const std::system_error&)
        {
            // std::thread throws system_error when it cannot start a thread. The fit then runs
            // here before OPTO, and its worker stays unjoinable.
            job (character); // no thread to be had: fit it here
        }
    }
    // OPTO runs on this thread while the workers fit FET and VCA.
    job (kCharacterOpto);
    // Only started threads are joined; once they are, every slot has been written and curves can
    // be returned.
    for (auto& w : workers)
        if (w.joinable())
            w.join();
    return curves;
}
} // namespace vx9
