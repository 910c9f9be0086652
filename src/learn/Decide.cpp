#include "learn/Decide.h"

#include "dsp/CompressorSettings.h"
#include "learn/SourceProfile.h"
#include "learn/ThresholdModel.h"

#include <algorithm>
#include <cmath>

namespace vx9
{
namespace
{
// How far the best other character must score above the profile's own to take over.
constexpr float kSwitchMargin = 1.5f;
// Scores are sums of float terms: a difference meant as exactly 1.5 (3.1 - 1.6, say) may come
// out an ulp short, and still counts.
constexpr float kScoreRounding = 1.0e-5f;

// VCA needs no evidence: it is the neutral choice.
constexpr float kVcaScore = 1.6f;

float clamp01 (float x)
{
    return std::clamp (x, 0.0f, 1.0f);
}

float scoreOf (int character, float optoScore, float fetScore, float vcaScore)
{
    return character == kCharacterOpto ? optoScore : character == kCharacterFet ? fetScore : vcaScore;
}

// Attack and release follow the character's own ballistics: an optical cell reacts slowly,
// a FET fast. Factors on the times of the profile's rules; VCA keeps them.
constexpr float kOptoAttackFactor = 2.5f; // OPTO attacks 2.5 times slower
constexpr float kFetAttackFactor = 0.5f;  // FET attacks twice as fast
constexpr float kFetReleaseFactor = 0.7f; // and releases in 70 % of the time

// The knee follows the character too: factors on the knee width (dB) of the profile's rule,
// wider for the optical cell's gradual onset, narrower for the FET's abrupt one.
constexpr float kOptoKneeFactor = 2.0f; // OPTO's knee is twice as wide
constexpr float kFetKneeFactor = 0.3f;  // FET's is under a third as wide

float attackFactor (int character)
{
    return character == kCharacterOpto ? kOptoAttackFactor : character == kCharacterFet ? kFetAttackFactor : 1.0f;
}

float kneeFactor (int character)
{
    return character == kCharacterOpto ? kOptoKneeFactor : character == kCharacterFet ? kFetKneeFactor : 1.0f;
}
} // namespace

int chooseCharacter (int profileCharacter, float optoScore, float fetScore, float vcaScore)
{
    int other = kCharacterOpto;
    if (profileCharacter == kCharacterOpto)
        other = fetScore >= kVcaScore ? kCharacterFet : kCharacterVca;
    else if (profileCharacter == kCharacterFet)
        other = optoScore >= kVcaScore ? kCharacterOpto : kCharacterVca;
    else
        other = fetScore >= optoScore ? kCharacterFet : kCharacterOpto;

    const float lead = scoreOf (other, optoScore, fetScore, vcaScore)
                       - scoreOf (profileCharacter, optoScore, fetScore, vcaScore);
    return lead >= kSwitchMargin - kScoreRounding ? other : profileCharacter;
}

float driveAmountForDepth (int driveType, float depthDb)
{
    const auto& e = kDriveDepthDb[(size_t) std::clamp (driveType, (int) kDriveTube, (int) kDriveFet)];
    constexpr float stepPct = 100.0f / (float) kDriveDepthSteps; // each entry is 5 % further

    if (depthDb >= 0.0f)
        return 100.0f;
    if (depthDb <= e[0])
        return std::max (0.0f, stepPct * (1.0f - (e[0] - depthDb) / std::max (0.001f, e[1] - e[0])));

    for (int k = 1; k < kDriveDepthSteps; ++k)
    {
        const float upper = k == kDriveDepthSteps - 1 ? 0.0f : e[(size_t) k];
        const float lower = e[(size_t) k - 1];
        if (depthDb <= upper)
            return stepPct * ((float) k + (depthDb - lower) / std::max (1.0e-6f, upper - lower));
    }
    return 0.0f; // only a depth that is not a number gets here
}

LearnResult decide (const LearnMeasurements& m, int source, int nuance, int character)
{
    LearnResult r;
    if (! m.valid || ! m.trace.usable())
        return r;

    r.valid = true;
    const SourceProfile p = profileFor (source, nuance);

    // Character scores: slow rises, sustained material and a low crest speak for OPTO; fast
    // rises, a high crest and bright material for FET.
    r.optoScore = std::clamp ((m.rise - 5.0f) * 2.0f / 55.0f, 0.0f, 2.0f)
                  + std::clamp ((m.sustain - 0.2f) * 2.5f, 0.0f, 1.5f)
                  + std::clamp ((20.0f - m.crest) / 14.0f, 0.0f, 1.0f);
    r.fetScore = std::clamp ((20.0f - m.rise) / 9.0f, 0.0f, 2.0f) + std::clamp ((m.crest - 8.0f) / 8.0f, 0.0f, 1.5f)
                 + std::clamp ((m.hf - 0.05f) / 0.35f, 0.0f, 1.0f);
    r.vcaScore = kVcaScore;

    if (character >= kCharacterOpto && character <= kCharacterVca)
        r.character = character;
    else
        r.character = chooseCharacter (p.character, r.optoScore, r.fetScore, r.vcaScore);

    // Ratio grows with the level spread between the median and the loud passages (2..14 dB).
    r.levelSpreadDb = std::max (0.0f, m.p90 - m.p50);
    const float ratio = p.ratioBase + p.ratioSpan * clamp01 ((r.levelSpreadDb - 2.0f) / 12.0f);
    r.ratio = ratio < 1.2f ? 1.2f : std::min (p.ratioMax, ratio);

    // Attack follows the measured rise time; with too few rises, the geometric middle of the
    // profile's bounds.
    float attack = 0.0f;
    if (m.riseN >= 3)
        attack = m.rise * p.attackScale;
    else
    {
        r.attackFromBounds = true;
        attack = std::sqrt (p.attackMinMs * p.attackMaxMs);
    }
    r.attackMs = std::clamp (attack, p.attackMinMs, p.attackMaxMs) * attackFactor (r.character);

    // Release follows the decay time (30..300 ms), but frequent onsets (above one every two
    // seconds) keep it shorter than the gap between them so that the gain recovers in time.
    const float releaseMaxMs = p.releaseBaseMs + p.releaseSpanMs;
    float release = p.releaseBaseMs + p.releaseSpanMs * clamp01 ((m.decay - 30.0f) / 270.0f);
    r.onsetReleaseCapMs = 0.8f * m.onsetIvl;
    if (m.onsetRate > 0.5f && release > r.onsetReleaseCapMs)
    {
        release = r.onsetReleaseCapMs;
        r.releaseCappedByOnsets = true;
    }
    r.releaseMs = std::max (p.releaseMinMs, std::min (releaseMaxMs, release));
    if (r.character == kCharacterFet)
        r.releaseMs *= kFetReleaseFactor;

    r.autoRelease = p.autoRelease;

    // Knee widens by up to 4 dB as the crest rises from 6 to 20 dB, then takes the character's
    // factor.
    const float knee = (p.kneeBaseDb + std::clamp ((m.crest - 6.0f) * 4.0f / 14.0f, 0.0f, 4.0f))
                       * kneeFactor (r.character);
    r.kneeDb = std::clamp (knee, kNarrowestLearnedKneeDb, kKneeFullScaleDb);

    // The threshold that gives the profile's target reduction on this material, with the
    // attack, release, character and auto release found above.
    r.thresholdDb = modelThresholdFor (m, r, p.targetDb, r.ratio, r.kneeDb);

    // Peaky material (crest above 12 dB) is compressed in parallel: 2 % less mix per dB.
    r.mixPct = std::clamp (100.0f - 2.0f * std::max (0.0f, m.crest - 12.0f), p.mixMin, 100.0f);

    // Drive: peaky material is driven less, dense material a little more.
    r.driveType = p.driveType;
    const float g = 1.15f - (m.crest - 10.0f) * 0.5f / 12.0f;
    const float adj = g < 0.65f ? -0.35f : std::min (1.15f, g) - 1.0f;
    // dB of drive depth per unit of that adjustment: FET's depth moves furthest, TAPE's least.
    const float factor = r.driveType == kDriveFet ? 16.5f : r.driveType == kDriveTape ? 3.5f : 4.0f;
    r.driveDepthDb = std::clamp (adj * factor + p.driveBaseDb, -40.0f, 0.0f);
    r.drivePct = driveAmountForDepth (r.driveType, r.driveDepthDb);
    return r;
}
} // namespace vx9
