/*
 * Checks the static gain-reduction law against values worked by hand from its closed form. It also
 * checks that the law has no jump where the knee meets the straight line. Finally it checks that
 * the settled law for OPTO equals four passes that each feed back the previous reduction, while
 * VCA stays a single static pass.
 */
#include "dsp/CompressorSettings.h"
#include "dsp/GainLaw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Allowed error in dB between the law and each hand-worked expected value.
constexpr float kTolDb = 1.0e-4f;

struct LawCase
{
    const char* name;
    // fet and opto are switched with 0 or 1; prevDb is the reduction fed back as history, and it
    // changes the result only in the OPTO cases.
    float overDb, kneeDb, ratio, fet, opto, prevDb;
    float expectedDb;
};

// Expected values worked by hand from the law: below the knee nothing, inside the knee
// slope * (over + k/2)^2 / (2k), above it slope * over.
const LawCase kLawCases[] = {
    { "VCA just below the knee", -3.001f, 6.0f, 4.0f, 0, 0, 0, 0.0f },
    { "VCA at the knee start", -3.0f, 6.0f, 4.0f, 0, 0, 0, 0.0f },
    { "VCA at the threshold", 0.0f, 6.0f, 4.0f, 0, 0, 0, 0.75f * 9.0f / 12.0f },
    { "VCA inside the knee", 1.5f, 6.0f, 4.0f, 0, 0, 0, 0.75f * 4.5f * 4.5f / 12.0f },
    { "VCA at the knee end joins the line", 3.0f, 6.0f, 4.0f, 0, 0, 0, 0.75f * 3.0f },
    { "VCA far above", 20.0f, 6.0f, 4.0f, 0, 0, 0, 15.0f },
    { "VCA hard knee", 10.0f, 0.0f, 2.0f, 0, 0, 0, 5.0f },
    { "VCA ratio 1 gives nothing", 20.0f, 6.0f, 1.0f, 0, 0, 0, 0.0f },
    { "VCA ignores prev", 20.0f, 6.0f, 4.0f, 0, 0, 30, 15.0f },
    { "FET steeper near threshold", 10.0f, 6.0f, 4.0f, 1, 0, 0,
      (1.0f - 1.0f / (4.0f * (1.0f + 0.6f * std::exp (-10.0f / 6.0f)))) * 10.0f },
    { "FET at ratio 1 still compresses", 3.0f, 6.0f, 1.0f, 1, 0, 0,
      (1.0f - 1.0f / (1.0f + 0.6f * std::exp (-0.5f))) * 3.0f },
    { "OPTO without history is plain", 20.0f, 6.0f, 4.0f, 0, 1, 0, 15.0f },
    { "OPTO grows 40 % at 10 dB", 20.0f, 6.0f, 4.0f, 0, 1, 10, (1.0f - 1.0f / 5.6f) * 20.0f },
    { "OPTO growth saturates", 20.0f, 6.0f, 4.0f, 0, 1, 40, (1.0f - 1.0f / 5.6f) * 20.0f },
    { "OPTO at ratio 1 after 10 dB", 20.0f, 6.0f, 1.0f, 0, 1, 10, (1.0f - 1.0f / 1.4f) * 20.0f },
    { "knee floored at 0.01 dB", 0.004f, 0.0f, 4.0f, 0, 0, 0, 0.75f * 0.009f * 0.009f / 0.02f },
};
} // namespace

// For example, VCA at the threshold: slope 1 - 1/4 = 0.75, (0 + 6/2)^2 = 9 and 2k = 12, so the
// reduction is 0.5625 dB.
TEST (GainLaw, MatchesClosedForm)
{
    for (const auto& c : kLawCases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (vx9::staticGainReductionDb (c.overDb, c.kneeDb, c.ratio, c.fet, c.opto, c.prevDb), c.expectedDb,
                     kTolDb);
    }
}

TEST (GainLaw, IsContinuousAcrossTheKnee)
{
    for (float knee : { 0.5f, 6.0f, 24.0f })
    {
        SCOPED_TRACE (knee);
        // Half the knee is where the quadratic part hands over to the line; for a 6 dB knee both
        // sides give 0.75 x 3 = 2.25 dB.
        const float edge = knee * 0.5f;
        const float inside = vx9::staticGainReductionDb (edge, knee, 4.0f, 0, 0, 0);
        // 1e-4 dB past the edge the line rises by only 7.5e-5 dB, so the 1e-3 tolerance fails only
        // on a real jump.
        const float outside = vx9::staticGainReductionDb (edge + 1.0e-4f, knee, 4.0f, 0, 0, 0);
        EXPECT_NEAR (inside, outside, 1.0e-3f);
    }
}

TEST (GainLaw, OptoSettlesOverFourPasses)
{
    // The settled law feeds each pass back as the previous reduction, four times for OPTO.
    float expected = 0.0f;
    // Starts from no history and feeds each pass's result back as prevDb.
    for (int i = 0; i < 4; ++i)
        expected = vx9::staticGainReductionDb (12.0f, 6.0f, 3.0f, 0, 1, expected);
    EXPECT_FLOAT_EQ (vx9::settledGainReductionDb (12.0f, 6.0f, 3.0f, vx9::kCharacterOpto), expected);
    // The feedback makes OPTO reduce more than the same law without history.
    EXPECT_GT (expected, vx9::staticGainReductionDb (12.0f, 6.0f, 3.0f, 0, 0, 0));
    EXPECT_FLOAT_EQ (vx9::settledGainReductionDb (12.0f, 6.0f, 3.0f, vx9::kCharacterVca),
                     vx9::staticGainReductionDb (12.0f, 6.0f, 3.0f, 0, 0, 0));
}
