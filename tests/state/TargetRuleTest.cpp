/*
 * Checks the rule that turns a requested gain-reduction target into ratio, knee and threshold from
 * a learned result and a source profile. targetRatioAndKnee scales the learned values with the
 * target. quantiseTarget and storedTargetDb round targets for use and for storage. findMaxTarget
 * searches for the deepest reachable target, which is checked here against ThresholdModel and
 * traceGrStats on generated drum material.
 */
#include "learn/ThresholdModel.h"
#include "state/TargetRule.h"

#include "../common/Program.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The character is fixed, so only ratio and knee vary between cases.
vx9::LearnResult learnedWith (float ratio, float kneeDb)
{
    vx9::LearnResult r;
    r.valid = true;
    r.ratio = ratio;
    r.kneeDb = kneeDb;
    r.character = vx9::kCharacterVca;
    return r;
}

vx9::SourceProfile profileWith (float targetDb, float ratioMax)
{
    vx9::SourceProfile p;
    p.targetDb = targetDb;
    p.ratioMax = ratioMax;
    return p;
}
} // namespace

TEST (TargetRule, RatioAndKnee)
{
    // With s = sqrt(min(target, 20) / profile target), the ratio becomes 1 + (learned - 1) x s,
    // rounded to two decimals and held at the profile ceiling. The knee becomes learned knee x s,
    // expressed as a whole percent of 24 dB. For example, target 1 over 4 gives s = 0.5: ratio 2,
    // and knee 0.75 dB comes out as 4 %.
    struct Case
    {
        const char* name;
        float target, learnedRatio, learnedKnee, profileTarget, ratioMax;
        float ratio, kneePercent;
    } cases[] {
        { "base target reproduces the learned values", 4.0f, 3.0f, 6.0f, 4.0f, 3.0f, 3.0f, 25.0f },
        { "ratio that falls under 1.2", 4.0f, 1.1f, 6.0f, 4.0f, 5.0f, std::nextafter (1.2f, 0.0f), 25.0f },
        { "scaled knee under 1 dB", 1.0f, 3.0f, 1.5f, 4.0f, 5.0f, 2.0f, 4.0f },
        // s = sqrt(16 / 4) = 2: ratio 1 + 2 x 2 = 5, held at the ceiling 4.5; knee 12 dB = 50 %.
        { "deeper target scales and meets the ceiling", 16.0f, 3.0f, 6.0f, 4.0f, 4.5f, 4.5f, 50.0f },
        // s = sqrt(20 / 4): knee 6 x 2.236 = 13.4 dB = 55.9 %, rounded to 56.
        { "target above 20 counts as 20", 35.0f, 2.0f, 6.0f, 4.0f, 8.0f, 3.24f, 56.0f },
        { "knee beyond 24 dB is 100 %", 20.0f, 2.0f, 20.0f, 2.0f, 8.0f, 4.16f, 100.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        float ratio = 0, percent = 0, kneeDb = 0;
        vx9::targetRatioAndKnee (c.target, learnedWith (c.learnedRatio, c.learnedKnee),
                                 profileWith (c.profileTarget, c.ratioMax), ratio, percent, kneeDb);
        EXPECT_FLOAT_EQ (ratio, c.ratio);
        EXPECT_FLOAT_EQ (percent, c.kneePercent);
        // The knee in dB is always the rounded percent times 0.24, never the unrounded scaled
        // knee.
        EXPECT_FLOAT_EQ (kneeDb, c.kneePercent * 0.24f);
    }
}

TEST (TargetRule, TargetRoundingAndStorage)
{
    struct Case
    {
        const char* name;
        // Targets round to 0.1 with halves away from zero and are clamped to between 1 and max. A
        // request very close to the base returns the base itself, while 4.381 already snaps to
        // 4.4.
        float requested, base, max, expected;
    } cases[] {
        { "rounds down to 0.1", 7.04f, 4.0f, 20.0f, 7.0f },
        { "half rounds away from zero", 7.05f, 4.0f, 20.0f, 7.1f },
        { "beyond reach gives the maximum", 25.0f, 4.0f, 14.3f, 14.3f },
        { "below 1 gives 1", 0.2f, 4.0f, 20.0f, 1.0f },
        { "near the base gives the base exactly", 4.379f, 4.375f, 20.0f, 4.375f },
        { "just outside the base snaps to the grid", 4.381f, 4.375f, 20.0f, 4.4f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FLOAT_EQ (vx9::quantiseTarget (c.requested, c.base, c.max), c.expected);
    }

    // Stored targets keep two decimals, so 4.375 is stored as 4.38.
    EXPECT_DOUBLE_EQ (vx9::storedTargetDb (7.1f), 7.1);
    EXPECT_DOUBLE_EQ (vx9::storedTargetDb (4.375f), 4.38);
}

TEST (TargetRule, MaximumTargetIsTheDeepestReachable)
{
    const auto mono = vx9test::programMaterial (vx9test::Material::drums, 48000.0, 6.0);
    vx9::LearnMeasurements m;
    m.valid = true;
    m.trace = vx9::makeLevelTrace (mono.data(), mono.size(), 48000.0);
    const auto result = learnedWith (2.0f, 3.0f);
    // A ratio ceiling of 1.3 keeps a 20 dB target out of reach, so the search has to stop inside
    // the range.
    const auto profile = profileWith (4.0f, 1.3f); // a low ceiling keeps 20 dB out of reach

    const float found = vx9::findMaxTarget (m, result, profile);
    ASSERT_GT (found, 1.0f);
    ASSERT_LT (found, 20.0f);

    // At the lowest threshold the found target is reached and 0.2 dB more is not.
    const vx9::ThresholdModel model (m, result);
    auto reach = [&] (float target) {
        auto s = model.settings;
        s.thresholdDb = -60.0f;
        float percent = 0;
        vx9::targetRatioAndKnee (target, result, profile, s.ratio, percent, s.kneeDb);
        return vx9::traceGrStats (model.detectorDb, model.trace, s).p95Db;
    };
    // Together these checks pin the search to within 0.2 dB of the deepest target.
    EXPECT_GE (reach (found), found);
    EXPECT_LT (reach (found + 0.2f), found + 0.2f);

    // A target the rule can reach gets the threshold that delivers it.
    const auto settings = vx9::applyTargetRule (std::min (found, 6.0f), m, result, profile);
    EXPECT_NEAR (vx9::modelThresholdFor (m, result, settings.targetDb, settings.ratio, settings.kneeDb),
                 settings.thresholdDb, 1e-6);

    // Without a valid measured trace, the search returns the lowest target, 1.
    EXPECT_EQ (vx9::findMaxTarget (vx9::LearnMeasurements {}, result, profile), 1.0f);
    std::vector<float> quiet (mono);
    for (auto& x : quiet)
        x *= 0.0005f; // around -66 dBFS peaks: nothing reaches 1 dB at -60 dBFS
    m.trace = vx9::makeLevelTrace (quiet.data(), quiet.size(), 48000.0);
    EXPECT_EQ (vx9::findMaxTarget (m, result, profile), 1.0f);
}
