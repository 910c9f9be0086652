#include "learn/TraceSimulation.h"

#include "dsp/Decibels.h"
#include "dsp/GainLaw.h"
#include "learn/Quantile.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vx9
{
namespace
{
/** Per-hop smoothing coefficient of a one-pole with time constant seconds (at least 1 us). */
double hopCoefficient (double hopSeconds, double seconds) noexcept
{
    return std::exp (-hopSeconds / std::max (1.0e-6, seconds));
}

/** The 50th and 95th percentiles of values as quantile () gives them on the sorted list,
    found by selection instead of a sort: only the four order statistics they read are put
    in place, the rest of `values` ends in an unspecified order. */
std::pair<float, float> medianAndP95 (std::vector<float>& values) noexcept
{
    constexpr size_t kSortBelow = 16; // short lists: a sort is as quick and needs no care
    const size_t n = values.size();
    if (n < kSortBelow)
    {
        std::sort (values.begin(), values.end());
        return { quantile (values, 0.5), quantile (values, 0.95) };
    }

    // Put the element of rank lo in place, everything smaller before it and everything
    // larger after; the element of rank lo + 1 is then the least of those after.
    const auto placeAt = [&values] (size_t lo, size_t end) {
        std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) lo, values.begin() + (std::ptrdiff_t) end);
        if (lo + 1 < end)
            std::iter_swap (
                values.begin() + (std::ptrdiff_t) lo + 1,
                std::min_element (values.begin() + (std::ptrdiff_t) lo + 1, values.begin() + (std::ptrdiff_t) end));
    };

    // The 95th percentile's ranks first; the median's ranks lie below them (n >= 16), among
    // the elements that placing them left in front.
    const auto [lo95, hi95] = quantilePositions (n, 0.95);
    const auto [lo50, hi50] = quantilePositions (n, 0.5);
    placeAt (lo95, n);
    placeAt (lo50, lo95);
    return { interpolateQuantile (values[lo50], values[hi50], lo50, n, 0.5),
             interpolateQuantile (values[lo95], values[hi95], lo95, n, 0.95) };
}

/** The audio path's static law in double precision. A 0 dB knee stays a hard knee: the law
    is 0 up to the threshold, where the knee's formula would divide 0 by 0. */
inline double staticLawDb (double overDb, double kneeDb, double ratio, const CharacterConstants& character,
                           double heldDb) noexcept
{
    if (kneeDb <= 0.0 && overDb <= 0.0)
        return 0.0;
    const double fet = character.fet ? 1.0 : 0.0;
    const double steepening = character.fet && overDb > 0.0 ? std::exp (-overDb / lawshape::kFetSteepeningDb) : 1.0;
    // Only OPTO's law reads the reduction held; the others leave it out, so that the next
    // hop's law does not wait for this hop's ballistics.
    using Law = LawEvaluation;
    return character.opto
               ? lawGainReductionDb<double, Law::branches> (overDb, kneeDb, ratio, fet, steepening, 1.0, heldDb)
               : lawGainReductionDb<double, Law::branches> (overDb, kneeDb, ratio, fet, steepening, 0.0, 0.0);
}

/** The gain computer and ballistics over the detector levels: the simulated output gain
    reduction (dB) of every hop, into grDb (as many values as there are levels). */
void simulate (const std::vector<float>& detectorDb, const LevelTrace& trace, const TraceGainSettings& settings,
               float* grDb) noexcept
{
    const auto character = characterConstants (settings.character);
    const bool opto = character.opto;

    double releaseS = settings.autoRelease ? character.autoReleaseMs : (double) settings.releaseMs;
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
        const double g = staticLawDb (over, knee, ratio, character, q);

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

    // The character's detector: OPTO follows the mean square, FET the peak with a short
    // release, VCA blends the two.
    const auto constants = characterConstants (character);
    const double peakReleaseS = constants.peakReleaseTimeS, meanSquareS = constants.meanSquareTimeS;
    const double peakShare = constants.detectorBlend;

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
        const auto peakDb = (float) amplitudeToDb (g);
        const auto rmsDb = (float) amplitudeToDb (std::sqrt (s));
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

double traceStaticGainReductionDb (double overDb, double kneeDb, double ratio, int character, double heldDb) noexcept
{
    return staticLawDb (overDb, kneeDb, ratio, characterConstants (character), heldDb);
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
