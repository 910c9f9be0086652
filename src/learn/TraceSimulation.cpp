#include "learn/TraceSimulation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vx9
{
namespace
{
    /** Level in dB of a linear amplitude, -100 for silence and never below -100. */
    float amplitudeDb (double amplitude) noexcept
    {
        if (! (amplitude > 0.0))
            return -100.0f;
        return (float) std::max (-100.0, 20.0 * std::log10 (amplitude));
    }

    /** Per-hop smoothing coefficient of a one-pole with time constant seconds (at least 1 us). */
    double hopCoefficient (double hopSeconds, double seconds) noexcept
    {
        return std::exp (-hopSeconds / std::max (1.0e-6, seconds));
    }

    /** Value at fractional position (n - 1) * q of a sorted list, linearly interpolated. */
    float percentile (const std::vector<float>& sorted, double q) noexcept
    {
        if (sorted.empty())
            return 0.0f;
        const double pos = (double) (sorted.size() - 1) * q;
        const auto lo = (size_t) std::floor (pos);
        const auto hi = std::min (lo + 1, sorted.size() - 1);
        const double t = pos - (double) lo;
        return (float) (sorted[lo] + (sorted[hi] - sorted[lo]) * t);
    }

    /** The two list positions percentile (q) reads: floor ((n - 1) q) and the one after it
        (the last position at most). */
    std::pair<size_t, size_t> percentilePositions (size_t count, double q) noexcept
    {
        const auto lo = (size_t) std::floor ((double) (count - 1) * q);
        return { lo, std::min (lo + 1, count - 1) };
    }

    /** The 50th and 95th percentiles of values as percentile () gives them on the sorted list,
        found by selection instead of a sort: only the four order statistics they read are put
        in place, the rest of `values` ends in an unspecified order. */
    std::pair<float, float> medianAndP95 (std::vector<float>& values) noexcept
    {
        constexpr size_t kSortBelow = 16; // short lists: a sort is as quick and needs no care
        const size_t n = values.size();
        if (n < kSortBelow)
        {
            std::sort (values.begin(), values.end());
            return { percentile (values, 0.5), percentile (values, 0.95) };
        }

        // Put the element of rank lo in place, everything smaller before it and everything
        // larger after; the element of rank lo + 1 is then the least of those after.
        const auto placeAt = [&values] (size_t lo, size_t end) {
            std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) lo, values.begin() + (std::ptrdiff_t) end);
            if (lo + 1 < end)
                std::iter_swap (values.begin() + (std::ptrdiff_t) lo + 1,
                                std::min_element (values.begin() + (std::ptrdiff_t) lo + 1,
                                                  values.begin() + (std::ptrdiff_t) end));
        };

        // The 95th percentile's ranks first; the median's ranks lie below them (n >= 16), among
        // the elements that placing them left in front.
        const auto [lo95, hi95] = percentilePositions (n, 0.95);
        const auto [lo50, hi50] = percentilePositions (n, 0.5);
        placeAt (lo95, n);
        placeAt (lo50, lo95);
        const double pos50 = (double) (n - 1) * 0.5, pos95 = (double) (n - 1) * 0.95;
        const auto at = [&values] (size_t lo, size_t hi, double pos) {
            const double t = pos - (double) lo;
            return (float) (values[lo] + (values[hi] - values[lo]) * t);
        };
        return { at (lo50, hi50, pos50), at (lo95, hi95, pos95) };
    }

    /** The gain computer and ballistics over the detector levels: the simulated output gain
        reduction (dB) of every hop, into grDb (as many values as there are levels). */
    void simulate (const std::vector<float>& detectorDb, const LevelTrace& trace, const TraceGainSettings& settings,
                   float* grDb) noexcept
    {
        const bool opto = settings.character == 1;
        const bool fet = settings.character == 2;

        double releaseS = settings.autoRelease ? (fet ? 70.0 : 100.0) : (double) settings.releaseMs;
        releaseS = std::max (0.001, releaseS * 0.001);
        const double attackS = std::max ((double) settings.attackMs * 0.001, 0.00005);
        const double slowAttackS = attackS < 0.4 ? 0.4 : attackS;
        const double slowReleaseS = std::min (6.0 * releaseS, 4.0);

        const double hopSeconds = trace.hopSamples / trace.sampleRate;
        const double attackCoeff = hopCoefficient (hopSeconds, attackS);
        const double releaseCoeff = hopCoefficient (hopSeconds, releaseS);
        const double slowAttackCoeff = hopCoefficient (hopSeconds, slowAttackS);
        const double slowReleaseCoeff = hopCoefficient (hopSeconds, slowReleaseS);
        // The slow stage holds part of the reduction after long loud passages: always for OPTO,
        // and for the program-dependent release.
        const bool slowStage = opto || settings.autoRelease;

        const double threshold = settings.thresholdDb;
        const double knee = settings.kneeDb;
        const double ratio = settings.ratio;

        const float* levels = detectorDb.data();
        const size_t count = detectorDb.size();
        double fast = 0.0, slow = 0.0, q = 0.0;
        for (size_t i = 0; i < count; ++i)
        {
            const double over = levels[i] - threshold;
            if (over < -knee * 0.5 && fast == 0.0 && slow == 0.0)
            {
                // Below the knee with nothing held: the reduction stays exactly 0.
                grDb[i] = 0.0f;
                continue;
            }
            double g = 0.0;
            if (! (over < -knee * 0.5))
            {
                // FET's ratio rises just above the threshold (e^0 = 1 at and below it); OPTO's
                // grows with the reduction held.
                const double fetShape = over > 0.0 ? std::exp (-over / 6.0) : 1.0;
                double rho = ratio
                             * (1.0 + (fet ? 0.6 * fetShape : 0.0)
                                + (opto ? 0.4 * std::clamp (q / 10.0, 0.0, 1.0) : 0.0));
                rho = std::max (1.0, rho);
                const double slope = 1.0 - 1.0 / rho;
                // A zero-width knee is the hard knee (the soft formula would divide 0 by 0 exactly
                // at the threshold).
                if (knee > 0.0 && knee >= 2.0 * std::abs (over))
                    g = slope * (over + knee * 0.5) * (over + knee * 0.5) / (2.0 * knee);
                else
                    g = slope * over;
            }

            fast = g + (fast < g ? attackCoeff : releaseCoeff) * (fast - g);
            if (slowStage)
            {
                const double slowTarget = g * 0.5;
                slow = slowTarget + (slow < slowTarget ? slowAttackCoeff : slowReleaseCoeff) * (slow - slowTarget);
                q = std::max (fast, slow);
            }
            else
            {
                q = fast;
            }
            grDb[i] = (float) q;
        }
    }
} // namespace

std::vector<float> traceDetectorDb (const LevelTrace& trace, int character)
{
    std::vector<float> levels;
    if (! trace.usable())
        return levels;

    // The detector per character: OPTO follows the mean square, FET the peak with a short
    // release, VCA blends the two.
    double peakReleaseS = 0.025, meanSquareS = 0.005, peakShare = 0.5;
    if (character == 1)
    {
        peakReleaseS = 0.05;
        meanSquareS = 0.030;
        peakShare = 0.0;
    }
    else if (character == 2)
    {
        peakReleaseS = 0.01;
        meanSquareS = 0.005;
        peakShare = 1.0;
    }

    const double hopSeconds = trace.hopSamples / trace.sampleRate;
    const double e = std::exp (-hopSeconds / peakReleaseS);
    const double f = std::exp (-hopSeconds / meanSquareS);

    levels.resize (trace.peakCodes.size());
    double g = 0.0, s = 0.0;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const double a = LevelTrace::amplitudeOf (trace.peakCodes[i]);
        const double w = LevelTrace::powerOf (trace.meanSquareCodes[i]);
        // The peak follower decays towards the hop's RMS, never below the hop's own peak.
        g = std::max (a, 0.9 * (1.0 - e) * std::sqrt (w) + e * g);
        s = f * s + (1.0 - f) * w;
        const float peakDb = amplitudeDb (g);
        const float rmsDb = amplitudeDb (std::sqrt (s));
        if (peakShare >= 1.0)
            levels[i] = peakDb;
        else if (peakShare <= 0.0)
            levels[i] = rmsDb;
        else
            levels[i] = (float) (peakShare * peakDb + (1.0 - peakShare) * rmsDb);
    }
    return levels;
}

void traceGainReduction (const std::vector<float>& detectorDb, const LevelTrace& trace,
                         const TraceGainSettings& settings, std::vector<float>& grDb)
{
    grDb.assign (detectorDb.size(), 0.0f);
    if (detectorDb.empty() || ! (trace.sampleRate > 0.0) || trace.hopSamples <= 0)
        return;
    simulate (detectorDb, trace, settings, grDb.data());
}

TraceGrStats traceGrStats (const std::vector<float>& detectorDb, const LevelTrace& trace,
                           const TraceGainSettings& settings)
{
    TraceGrStats stats;
    if (! trace.usable() || detectorDb.size() != trace.peakCodes.size())
        return stats;

    std::vector<float> gr (detectorDb.size());
    simulate (detectorDb, trace, settings, gr.data());

    // Each 512-sample block's largest reduction; a hop belongs to the block holding its centre.
    // Hop i's centre lies at (2 i + 1) hopSamples / 2 samples: block b holds the hops whose
    // doubled centre is below 1024 (b + 1), counted in whole numbers.
    const auto hop = (long long) trace.hopSamples;
    const size_t count = gr.size();
    std::vector<float> blockMaxima;
    blockMaxima.reserve (count * (size_t) trace.hopSamples / 512 + 2);
    float maxDb = 0.0f;
    for (size_t first = 0; first < count;)
    {
        const long long blockEnd = (hop * (2 * (long long) first + 1) / 1024 + 1) * 1024;
        float blockMax = gr[first];
        size_t i = first + 1;
        for (; i < count && hop * (2 * (long long) i + 1) < blockEnd; ++i)
            blockMax = std::max (blockMax, gr[i]);
        maxDb = std::max (maxDb, blockMax);
        if (blockMax > 0.05f)
            blockMaxima.push_back (blockMax);
        first = i;
    }

    const auto [p50, p95] = medianAndP95 (blockMaxima);
    stats.p50Db = p50;
    stats.p95Db = p95;
    stats.maxDb = maxDb;
    stats.blocks = (int) blockMaxima.size();
    return stats;
}
} // namespace vx9
