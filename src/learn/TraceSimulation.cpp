#include "learn/TraceSimulation.h"

#include <algorithm>
#include <cmath>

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

    double fast = 0.0, slow = 0.0, q = 0.0;
    for (size_t i = 0; i < detectorDb.size(); ++i)
    {
        const double over = detectorDb[i] - threshold;
        double g = 0.0;
        if (! (over < -knee * 0.5))
        {
            // FET's ratio rises just above the threshold; OPTO's grows with the reduction held.
            double rho = ratio
                         * (1.0 + (fet ? 0.6 * std::exp (-std::max (over, 0.0) / 6.0) : 0.0)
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

TraceGrStats traceGrStats (const std::vector<float>& detectorDb, const LevelTrace& trace,
                           const TraceGainSettings& settings)
{
    TraceGrStats stats;
    if (! trace.usable() || detectorDb.size() != trace.peakCodes.size())
        return stats;

    std::vector<float> gr;
    traceGainReduction (detectorDb, trace, settings, gr);

    // Each 512-sample block's largest reduction; a hop belongs to the block holding its centre.
    std::vector<float> blockMaxima;
    blockMaxima.reserve (gr.size() * (size_t) trace.hopSamples / 512 + 2);
    float maxDb = 0.0f;
    long long currentBlock = -1;
    float currentMax = 0.0f;
    auto closeBlock = [&]
    {
        if (currentBlock < 0)
            return;
        maxDb = std::max (maxDb, currentMax);
        if (currentMax > 0.05f)
            blockMaxima.push_back (currentMax);
    };
    for (size_t i = 0; i < gr.size(); ++i)
    {
        const auto block = (long long) std::floor ((double) trace.hopSamples * ((double) i + 0.5) / 512.0);
        if (block != currentBlock)
        {
            closeBlock();
            currentBlock = block;
            currentMax = gr[i];
        }
        else
        {
            currentMax = std::max (currentMax, gr[i]);
        }
    }
    closeBlock();

    std::sort (blockMaxima.begin(), blockMaxima.end());
    stats.p50Db = percentile (blockMaxima, 0.5);
    stats.p95Db = percentile (blockMaxima, 0.95);
    stats.maxDb = maxDb;
    stats.blocks = (int) blockMaxima.size();
    return stats;
}
} // namespace vx9
