/*
 * Table-driven tests of vx9::decide, which turns learned measurements plus a source, nuance and
 * character into compressor settings. Every case starts from steadyMeasurements and changes only
 * the fields it tests. The tests cover invalid input and the choice of character from the scores.
 * They cover ratio from level spread, attack from rise times, release from decay with an onset
 * cap, knee and mix from crest, and drive depth mapped to a drive amount. The comment above each
 * table gives the rule and numbers for the profile it uses. The last test replays decide's result
 * on real program material through ThresholdModel and traceGrStats, checking that the chosen
 * threshold reaches the profile's target.
 */
#include "learn/Decide.h"
#include "learn/SourceProfile.h"
#include "learn/ThresholdModel.h"
#include "learn/TraceSimulation.h"

#include "../common/NamedValues.h"
#include "../common/Program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using vx9::decide;
using vx9::LearnMeasurements;

namespace
{
/** Valid measurements over a short steady trace (2 s at -20 dB peak, -23 dB mean square), with
    neutral values that the cases below change one at a time. */
LearnMeasurements steadyMeasurements()
{
    LearnMeasurements m;
    m.valid = true;
    m.p50 = -20.0f;
    m.p90 = -18.0f;
    m.crest = 10.0f;
    m.rise = 10.0f;
    m.riseN = 10;
    m.decay = 30.0f;
    m.onsetRate = 0.0f;
    m.onsetIvl = 1000.0f;
    m.trace.sampleRate = 48000.0;
    m.trace.hopSamples = 48;
    // 2000 hops of 48 samples at 48 kHz is 2 s; both code lists must have the same length, as the
    // invalid-trace case below shows.
    m.trace.peakCodes.assign (2000, (std::uint8_t) 160);
    m.trace.meanSquareCodes.assign (2000, (std::uint8_t) 154);
    return m;
}
} // namespace

TEST (Decide, InvalidMeasurementsOrTraceGiveTheInvalidResult)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so each spoiler is a lambda without captures.
        void (*spoil) (LearnMeasurements&);
    };
    const Case cases[] = {
        { "not valid", [] (LearnMeasurements& m) { m.valid = false; } },
        { "no trace", [] (LearnMeasurements& m) { m.trace = {}; } },
        { "rate 0", [] (LearnMeasurements& m) { m.trace.sampleRate = 0.0; } },
        { "hop 0", [] (LearnMeasurements& m) { m.trace.hopSamples = 0; } },
        { "code lists of different length", [] (LearnMeasurements& m) { m.trace.meanSquareCodes.pop_back(); } },
    };
    // A default-constructed LearnResult supplies the values an invalid result must carry.
    const vx9::LearnResult defaults;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto m = steadyMeasurements();
        c.spoil (m);
        const auto r = decide (m, kSourceDrum, 0, kCharacterAuto);
        EXPECT_FALSE (r.valid);
        EXPECT_EQ (r.thresholdDb, defaults.thresholdDb);
        EXPECT_EQ (r.ratio, defaults.ratio);
        EXPECT_EQ (r.attackMs, defaults.attackMs);
        EXPECT_EQ (r.releaseMs, defaults.releaseMs);
        EXPECT_EQ (r.character, defaults.character);
        EXPECT_EQ (r.drivePct, defaults.drivePct);
        // The OPTO score is zero on an invalid result, whatever the default holds.
        EXPECT_EQ (r.optoScore, 0.0f);
    }
    // Control case: the unspoiled measurements are valid, so each failure above comes from its one
    // change.
    EXPECT_TRUE (decide (steadyMeasurements(), kSourceDrum, 0, kCharacterAuto).valid);
}

TEST (Decide, ChooseCharacterSwitchesOnALeadOfOneAndAHalf)
{
    struct Case
    {
        const char* name;
        int profileCharacter;
        float opto, fet;
        int expected;
    };
    // The rule the cases bear out: the stronger of the two other characters, FET winning a tie,
    // replaces the profile's character once it leads by 1.5 or more; e.g. OPTO 3.7 against FET 2.2
    // is a lead of exactly 1.5 and switches.
    const Case cases[] = {
        { "OPTO profile, FET leads by 1.6", kCharacterOpto, 1.6f, 3.2f, kCharacterFet },
        { "OPTO profile, FET leads by 1.4", kCharacterOpto, 1.6f, 3.0f, kCharacterOpto },
        { "OPTO profile, FET below 1.6 leaves VCA as the other", kCharacterOpto, 0.05f, 1.59f, kCharacterVca },
        { "OPTO profile, VCA leads by 1.4", kCharacterOpto, 0.2f, 0.0f, kCharacterOpto },
        { "FET profile, OPTO leads by 1.5", kCharacterFet, 3.7f, 2.2f, kCharacterOpto },
        { "FET profile, OPTO leads by 1.4", kCharacterFet, 3.6f, 2.2f, kCharacterFet },
        { "FET profile, VCA leads by 1.55", kCharacterFet, 1.0f, 0.05f, kCharacterVca },
        { "VCA profile, equal 3.1 goes to FET", kCharacterVca, 3.1f, 3.1f, kCharacterFet },
        { "VCA profile, equal 3.09 stays", kCharacterVca, 3.09f, 3.09f, kCharacterVca },
        { "VCA profile, OPTO ahead of FET", kCharacterVca, 3.2f, 3.1f, kCharacterOpto },
        { "VCA profile, FET ahead but short of 1.5", kCharacterVca, 2.0f, 3.0f, kCharacterVca },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The last argument is the VCA score, held at 1.6 as decide reports it in the next test.
        EXPECT_EQ (vx9::chooseCharacter (c.profileCharacter, c.opto, c.fet, 1.6f), c.expected);
    }
}

TEST (Decide, ScoresFromMeasurementsAndTheAutoCharacter)
{
    // Vocal Lead prefers OPTO. Rise 2 ms gives FET its full 2 for the rise and OPTO nothing; hf
    // 0.4 gives FET its full 1; the crest and sustain set the rest:
    //   crest 9.6: FET 2 + 0.2 + 1 = 3.2, OPTO 0 + (0.542857 - 0.2) x 2.5 + 10.4 / 14 = 1.6;
    //   crest 8:   FET 2 + 0 + 1 = 3.0,   OPTO 0 + (0.497143 - 0.2) x 2.5 + 12 / 14 = 1.6.
    struct Case
    {
        const char* name;
        float crest, sustain;
        int character;
        float expectedFet, expectedOpto;
        int expectedCharacter;
    };
    // Vocal Lead is used with nuance 0; the sustain values are chosen so that OPTO comes out at
    // 1.6 in both rows, leaving the FET lead to decide.
    const Case cases[] = {
        { "FET leads by 1.6: switch", 9.6f, 0.542857f, kCharacterAuto, 3.2f, 1.6f, kCharacterFet },
        { "FET leads by 1.4: stay", 8.0f, 0.497143f, kCharacterAuto, 3.0f, 1.6f, kCharacterOpto },
        { "imposed VCA is kept", 9.6f, 0.542857f, kCharacterVca, 3.2f, 1.6f, kCharacterVca },
        { "imposed OPTO is kept", 9.6f, 0.542857f, kCharacterOpto, 3.2f, 1.6f, kCharacterOpto },
        { "out-of-range character lets the scores choose", 9.6f, 0.542857f, 7, 3.2f, 1.6f, kCharacterFet },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto m = steadyMeasurements();
        m.rise = 2.0f;
        m.hf = 0.4f;
        m.crest = c.crest;
        m.sustain = c.sustain;
        const auto r = decide (m, kSourceVocal, 0, c.character);
        EXPECT_NEAR (r.fetScore, c.expectedFet, 1e-5);
        EXPECT_NEAR (r.optoScore, c.expectedOpto, 1e-5);
        // The VCA score stays at 1.6 whatever the measurements are.
        EXPECT_EQ (r.vcaScore, 1.6f);
        EXPECT_EQ (r.character, c.expectedCharacter);
    }

    // Every term saturates: slow, sustained, dense material scores OPTO 2 + 1.5 + 1 and FET 0.
    auto m = steadyMeasurements();
    // Rise, sustain, crest and hf are each pushed past the end of their term's range.
    m.rise = 100.0f;
    m.sustain = 1.0f;
    m.crest = 3.0f;
    m.hf = 0.0f;
    const auto r = decide (m, kSourceDrum, 0, kCharacterAuto);
    EXPECT_FLOAT_EQ (r.optoScore, 4.5f);
    EXPECT_FLOAT_EQ (r.fetScore, 0.0f);
    EXPECT_EQ (r.character, kCharacterOpto); // 4.5 - 0 against the FET profile
}

TEST (Decide, RatioFollowsTheLevelSpread)
{
    // Universal Natural: 2.5 + 1.5 x clamp01((spread - 2) / 12), at most 5.
    struct Case
    {
        float p50, p90;
        float expectedSpread, expectedRatio;
    };
    // Spread is p90 - p50, floored at 0; e.g. 8 dB gives (8 - 2) / 12 = 0.5, so 2.5 + 0.75 = 3.25,
    // and 40 dB clamps to 1 for 4.0, below the cap of 5.
    const Case cases[] = {
        { -20.0f, -23.0f, 0.0f, 2.5f }, // p90 below p50: no spread
        { -20.0f, -18.0f, 2.0f, 2.5f }, { -20.0f, -12.0f, 8.0f, 3.25f },
        { -20.0f, -6.0f, 14.0f, 4.0f }, { -40.0f, 0.0f, 40.0f, 4.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedSpread);
        auto m = steadyMeasurements();
        m.p50 = c.p50;
        m.p90 = c.p90;
        // kSourceUniversal with nuance 1 is the Universal Natural profile named above.
        const auto r = decide (m, kSourceUniversal, 1, kCharacterVca);
        EXPECT_FLOAT_EQ (r.levelSpreadDb, c.expectedSpread);
        EXPECT_FLOAT_EQ (r.ratio, c.expectedRatio);
    }
}

TEST (Decide, AttackFromRiseTimesOrFromTheBounds)
{
    // Drum Kick: attack 3 x rise, held in 4..20 ms, then x 2.5 (OPTO), x 0.5 (FET) or x 1 (VCA).
    struct Case
    {
        const char* name;
        int riseN;
        float rise;
        int character;
        double expectedMs;
        bool fromBounds;
    };
    // With fewer than three rise times the attack comes from the bounds' geometric mean, and the
    // character factor still applies, e.g. OPTO 2.5 x 8.944 = 22.36 ms.
    const double bounds = std::sqrt (4.0 * 20.0); // 8.944 ms
    // The character factor applies after the clamp: FET 3 x 1 = 3 ms is held at 4 and then halved
    // to 2; OPTO 3 x 10 = 30 ms is held at 20 and becomes 50.
    const Case cases[] = {
        { "two rises: the bounds' geometric mean", 2, 1.0f, kCharacterVca, bounds, true },
        { "no rises, OPTO", 0, 10.0f, kCharacterOpto, 2.5 * bounds, true },
        { "no rises, FET", 0, 10.0f, kCharacterFet, 0.5 * bounds, true },
        { "three rises: 3 x 5 ms", 3, 5.0f, kCharacterVca, 15.0, false },
        { "held at the lower bound", 3, 1.0f, kCharacterVca, 4.0, false },
        { "held at the upper bound", 3, 10.0f, kCharacterVca, 20.0, false },
        { "FET factor leaves the bounds", 3, 1.0f, kCharacterFet, 2.0, false },
        { "OPTO factor leaves the bounds", 3, 10.0f, kCharacterOpto, 50.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto m = steadyMeasurements();
        m.riseN = c.riseN;
        m.rise = c.rise;
        const auto r = decide (m, kSourceDrum, 0, c.character);
        EXPECT_NEAR (r.attackMs, c.expectedMs, 1e-4);
        EXPECT_EQ (r.attackFromBounds, c.fromBounds);
    }
    EXPECT_NEAR (bounds, 8.944, 5e-4);
}

TEST (Decide, ReleaseFollowsTheDecayAndTheOnsets)
{
    // Universal Natural: 80 + 140 x clamp01((decay - 30) / 270), within 40..220 ms; x 0.7 for FET.
    struct Case
    {
        const char* name;
        float decay, onsetRate, onsetIvl;
        int character;
        float expectedMs;
        bool capped;
    };
    // Halfway: (165 - 30) / 270 = 0.5 gives 80 + 70 = 150 ms. The cap applies only above 0.5
    // onsets/s and is 0.8 x interval, e.g. 0.8 x 25 = 20, lifted to the 40 ms floor, and FET's 0.7
    // then applies after the floor, giving 28.
    const Case cases[] = {
        { "short decay", 30.0f, 0.0f, 1000.0f, kCharacterVca, 80.0f, false },
        { "halfway", 165.0f, 0.0f, 1000.0f, kCharacterVca, 150.0f, false },
        { "long decay", 300.0f, 0.0f, 1000.0f, kCharacterVca, 220.0f, false },
        { "beyond the span", 2000.0f, 0.0f, 1000.0f, kCharacterVca, 220.0f, false },
        { "0.5 onsets/s exactly does not cap", 300.0f, 0.5f, 100.0f, kCharacterVca, 220.0f, false },
        { "above 0.5 onsets/s caps to 0.8 x 100 ms", 300.0f, 0.51f, 100.0f, kCharacterVca, 80.0f, true },
        { "the cap is held at the floor", 300.0f, 4.0f, 25.0f, kCharacterVca, 40.0f, true },
        { "a cap above the release changes nothing", 30.0f, 4.0f, 250.0f, kCharacterVca, 80.0f, false },
        { "FET", 165.0f, 0.0f, 1000.0f, kCharacterFet, 105.0f, false },
        { "FET after the floor", 300.0f, 4.0f, 25.0f, kCharacterFet, 28.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto m = steadyMeasurements();
        m.decay = c.decay;
        m.onsetRate = c.onsetRate;
        m.onsetIvl = c.onsetIvl;
        const auto r = decide (m, kSourceUniversal, 1, c.character);
        EXPECT_NEAR (r.releaseMs, c.expectedMs, 1e-4);
        EXPECT_EQ (r.releaseCappedByOnsets, c.capped);
        // The cap value is always reported as 0.8 x interval, even when it is not applied.
        EXPECT_FLOAT_EQ (r.onsetReleaseCapMs, 0.8f * c.onsetIvl);
    }
}

TEST (Decide, KneeWidensWithTheCrest)
{
    // kneeBase + clamp((crest - 6) x 4 / 14, 0, 4), x 2 OPTO, x 0.3 FET, within 1..24 dB.
    struct Case
    {
        const char* name;
        int source, nuance, character;
        float crest, expectedDb;
    };
    // Universal Natural's knee base is 6 dB; crest 13 adds (13 - 6) x 4 / 14 = 2, for 8, which
    // OPTO doubles to 16 and FET scales to 2.4; the last two rows hit the 24 and 1 dB limits.
    const Case cases[] = {
        { "crest 0 adds nothing", kSourceUniversal, 1, kCharacterVca, 0.0f, 6.0f },
        { "crest 6 adds nothing", kSourceUniversal, 1, kCharacterVca, 6.0f, 6.0f },
        { "crest 13 adds 2", kSourceUniversal, 1, kCharacterVca, 13.0f, 8.0f },
        { "crest 20 adds 4", kSourceUniversal, 1, kCharacterVca, 20.0f, 10.0f },
        { "crest 40 adds no more than 4", kSourceUniversal, 1, kCharacterVca, 40.0f, 10.0f },
        { "OPTO doubles", kSourceUniversal, 1, kCharacterOpto, 13.0f, 16.0f },
        { "FET, 0.3 x 8", kSourceUniversal, 1, kCharacterFet, 13.0f, 2.4f },
        { "OPTO on Strings Section is held at 24", kSourceStrings, 2, kCharacterOpto, 20.0f, 24.0f },
        { "FET on Wood-Click is held at 1", kSourcePercussion, 2, kCharacterFet, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto m = steadyMeasurements();
        m.crest = c.crest;
        EXPECT_NEAR (decide (m, c.source, c.nuance, c.character).kneeDb, c.expectedDb, 1e-5);
    }
}

TEST (Decide, MixDropsForPeakyMaterial)
{
    struct Case
    {
        int source, nuance;
        float crest, expectedPct;
    };
    // The mix falls from 100 % as the crest rises and is held at the profile's mixMin, 55 for Full
    // Kit; a profile whose mixMin is 100 never drops.
    const Case cases[] = {
        { kSourceDrum, 5, 12.0f, 100.0f }, // Full Kit, mixMin 55
        { kSourceDrum, 5, 20.0f, 84.0f },
        { kSourceDrum, 5, 40.0f, 55.0f },
        { kSourceUniversal, 1, 30.0f, 100.0f }, // mixMin 100
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.crest);
        auto m = steadyMeasurements();
        m.crest = c.crest;
        EXPECT_FLOAT_EQ (decide (m, c.source, c.nuance, kCharacterVca).mixPct, c.expectedPct);
    }
}

TEST (Decide, DriveDepthAndAmountFromTheCrest)
{
    // adj = min(1.15, 1.15 - (crest - 10) / 24) - 1, or -0.35 once that falls below 0.65
    // (crest above 22); depth = adj x (16.5 FET, 3.5 TAPE, 4 else) + the profile's drive base.
    struct Case
    {
        const char* name;
        int source, nuance;
        float crest;
        int expectedType;
        float expectedDepthDb, expectedPct;
    };
    // Universal's drive base is -4.5 dB: crest 10 gives adj 0.15, so 0.6 - 4.5 = -3.9; at crest
    // 22, 1.15 - 0.5 = 0.65 is not below 0.65, yet 0.65 - 1 is already -0.35, so both sides of the
    // step meet at -5.9.
    const Case cases[] = {
        // TUBE row: -3.9 lies between -4.2 (75 %) and -3.6 (80 %); -5.9 between -6.3 and -5.8.
        { "dense material, TUBE", kSourceUniversal, 1, 10.0f, kDriveTube, -3.9f, 77.5f },
        { "crest 0 adds no more than 0.15", kSourceUniversal, 1, 0.0f, kDriveTube, -3.9f, 77.5f },
        { "crest 22", kSourceUniversal, 1, 22.0f, kDriveTube, -5.9f, 59.0f },
        { "crest 30: adj -0.35", kSourceUniversal, 1, 30.0f, kDriveTube, -5.9f, 59.0f },
        { "crest 22.1: adj -0.35", kSourceUniversal, 1, 22.1f, kDriveTube, -5.9f, 59.0f },
        // FET row: -13.275 between -14.2 (45 %) and -12.6 (50 %).
        { "peaky drums, FET", kSourceDrum, 0, 30.0f, kDriveFet, -13.275f, 47.890625f },
        // TAPE row: -10.475 between -10.6 (55 %) and -9.4 (60 %).
        { "piano, TAPE", kSourcePiano, 0, 10.0f, kDriveTape, -10.475f, 55.520833f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto m = steadyMeasurements();
        m.crest = c.crest;
        const auto r = decide (m, c.source, c.nuance, kCharacterVca);
        EXPECT_EQ (r.driveType, c.expectedType);
        EXPECT_NEAR (r.driveDepthDb, c.expectedDepthDb, 1e-4);
        EXPECT_NEAR (r.drivePct, c.expectedPct, 1e-3);
    }

    // Just below crest 22 the adjustment is still on the slope: 1.15 - 11.9 / 24 - 1.
    auto m = steadyMeasurements();
    m.crest = 21.9f;
    // 11.9 / 24 = 0.4958, so adj is about -0.346, giving -5.88 dB just above the flat -5.9.
    EXPECT_NEAR (decide (m, kSourceUniversal, 1, kCharacterVca).driveDepthDb, (1.15 - 11.9 / 24.0 - 1.0) * 4.0 - 4.5,
                 1e-4);
}

TEST (Decide, DriveAmountForDepth)
{
    struct Case
    {
        const char* name;
        int type;
        float depthDb, expectedPct;
    };
    // Each table entry stands for 5 % more than the one before, with linear steps between entries.
    // Below the first entry the first gap is extended down to 0 %, so TUBE's gap of 7 dB puts 0 %
    // at -40.6 and 2.5 % at -37.1. Between the last entry and 0 dB the amount climbs to 100 %.
    // Types outside the table read as FET above and TUBE below.
    const Case cases[] = {
        { "0 dB is full drive", kDriveTube, 0.0f, 100.0f },
        { "above 0 dB is full drive", kDriveTape, 3.0f, 100.0f },
        { "first entry is 5 %", kDriveTube, -33.6f, 5.0f },
        { "half a step below the first entry", kDriveTube, -37.1f, 2.5f },
        { "one step below the first entry is 0 %", kDriveTube, -40.6f, 0.0f },
        { "far below is 0 %", kDriveTube, -90.0f, 0.0f },
        { "FET, one step below the first entry", kDriveFet, -65.2f, 0.0f },
        { "second entry is 10 %", kDriveTube, -26.6f, 10.0f },
        { "TUBE -10 dB, between -10.9 and -9.1", kDriveTube, -10.0f, 37.5f },
        { "TRANSFORMER tenth entry is 50 %", kDriveTransformer, -12.1f, 50.0f },
        { "TAPE last step, halfway to 0 dB", kDriveTape, -0.65f, 97.5f },
        { "type 7 reads as FET", 7, -12.6f, 50.0f },
        { "type -1 reads as TUBE", -1, -6.9f, 50.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (vx9::driveAmountForDepth (c.type, c.depthDb), c.expectedPct, 1e-3);
    }

    // Every entry maps back to its own amount, and the amount never falls as the depth rises.
    for (int t = 0; t < vx9::kDriveTypes; ++t)
    {
        // For each drive type, checks the table round-trip and then a sweep.
        SCOPED_TRACE (t);
        for (int i = 0; i < vx9::kDriveDepthSteps; ++i)
            EXPECT_NEAR (vx9::driveAmountForDepth (t, vx9::kDriveDepthDb[(size_t) t][(size_t) i]), 5.0f * (i + 1), 1e-3)
                << "entry " << i;
        // The sweep runs from -70 to 0 dB in 0.05 dB steps, requiring each amount to be no lower
        // than the last and never above 100.
        float previous = 0.0f;
        for (float d = -70.0f; d <= 0.0f; d += 0.05f)
        {
            const float pct = vx9::driveAmountForDepth (t, d);
            ASSERT_GE (pct, previous) << d << " dB";
            ASSERT_LE (pct, 100.0f);
            previous = pct;
        }
    }
}

TEST (Decide, ProfileSwitchesPassThrough)
{
    const auto m = steadyMeasurements();
    // autoRelease and driveType come straight from the profile; the measurements are the same for
    // both calls.
    const auto fullKit = decide (m, kSourceDrum, 5, kCharacterAuto);
    EXPECT_TRUE (fullKit.autoRelease);
    EXPECT_EQ (fullKit.driveType, kDriveFet);
    const auto bass = decide (m, kSourceBass, 0, kCharacterAuto);
    EXPECT_FALSE (bass.autoRelease);
    EXPECT_EQ (bass.driveType, kDriveTube);
}

TEST (Decide, ThresholdGivesTheProfilesTargetOnTheLearnedMaterial)
{
    // Real program material: the decided settings, replayed on its trace, reach the profile's
    // target as the 95th percentile of the block gain reduction.
    struct Case
    {
        const char* name;
        vx9test::Material material;
        int source, nuance;
    };
    const Case cases[] = {
        { "vocal, Vocal Lead", vx9test::Material::vocal, kSourceVocal, 0 },
        { "drums, Drum Full Kit", vx9test::Material::drums, kSourceDrum, 5 },
        { "bass, Bass Finger-Pick", vx9test::Material::bass, kSourceBass, 0 },
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Ten seconds of generated program material at 48 kHz; its level trace replaces the steady
        // one, while the other measurements stay steady.
        const auto audio = vx9test::programMaterial (c.material, rate, 10.0);
        auto m = steadyMeasurements();
        m.trace = vx9::makeLevelTrace (audio.data(), audio.size(), rate);
        ASSERT_TRUE (m.trace.usable());

        const auto r = decide (m, c.source, c.nuance, kCharacterAuto);
        ASSERT_TRUE (r.valid);
        EXPECT_GT (r.thresholdDb, -60.0f);
        EXPECT_LT (r.thresholdDb, -1.0f);

        // The model built from the result carries its attack, release, character and auto
        // release: replaying the final settings must land on the target.
        vx9::ThresholdModel model (m, r);
        auto settings = model.settings;
        settings.thresholdDb = r.thresholdDb;
        settings.ratio = r.ratio;
        settings.kneeDb = r.kneeDb;
        const auto stats = vx9::traceGrStats (model.detectorDb, model.trace, settings);
        EXPECT_NEAR (stats.p95Db, vx9::profileFor (c.source, c.nuance).targetDb, 0.01);
        EXPECT_EQ (model.settings.attackMs, r.attackMs);
        EXPECT_EQ (model.settings.releaseMs, r.releaseMs);
        EXPECT_EQ (model.settings.autoRelease, r.autoRelease);
        EXPECT_EQ (model.settings.character, r.character);
    }
}
