/*
 * Pins the per-source tuning table that profileFor reads: whole rows typed out field by field, and
 * the first and last detail of each source. It also checks how out-of-range source and detail
 * indices fall back, properties that must hold in every row, and spot values of the drive depth
 * table. Detail counts come from nuanceNames, so a row shifted against its names, a wrong clamp or
 * a drive curve that stops rising each fails a named case.
 */
#include "learn/NuanceNames.h"
#include "learn/SourceProfile.h"

#include "../common/NamedValues.h"

#include <gtest/gtest.h>

#include <string>

using vx9::profileFor;
using vx9::SourceProfile;

namespace
{
// Compares every field of two profiles: floats within EXPECT_FLOAT_EQ's four-ULP tolerance, and
// the flag, character and drive type exactly.
void expectSameProfile (const SourceProfile& a, const SourceProfile& b)
{
    EXPECT_FLOAT_EQ (a.targetDb, b.targetDb);
    EXPECT_FLOAT_EQ (a.ratioBase, b.ratioBase);
    EXPECT_FLOAT_EQ (a.ratioSpan, b.ratioSpan);
    EXPECT_FLOAT_EQ (a.ratioMax, b.ratioMax);
    EXPECT_FLOAT_EQ (a.attackScale, b.attackScale);
    EXPECT_FLOAT_EQ (a.attackMinMs, b.attackMinMs);
    EXPECT_FLOAT_EQ (a.attackMaxMs, b.attackMaxMs);
    EXPECT_FLOAT_EQ (a.releaseBaseMs, b.releaseBaseMs);
    EXPECT_FLOAT_EQ (a.releaseSpanMs, b.releaseSpanMs);
    EXPECT_FLOAT_EQ (a.releaseMinMs, b.releaseMinMs);
    EXPECT_FLOAT_EQ (a.kneeBaseDb, b.kneeBaseDb);
    EXPECT_FLOAT_EQ (a.mixBase, b.mixBase);
    EXPECT_FLOAT_EQ (a.mixMin, b.mixMin);
    EXPECT_EQ (a.autoRelease, b.autoRelease);
    EXPECT_EQ (a.character, b.character);
    EXPECT_FLOAT_EQ (a.driveBaseDb, b.driveBaseDb);
    EXPECT_EQ (a.driveType, b.driveType);
}
} // namespace

TEST (SourceProfile, WholeRowsAsTuned)
{
    // Rows typed out field by field, from several sources and from the ends of their lists.
    struct Case
    {
        const char* name;
        int source, nuance;
        // Brace-initialised by position, so the values follow the declaration order of
        // SourceProfile's fields.
        SourceProfile expected;
    };
    // Rows from every source, taken from the first, middle and last details, so a slip anywhere in
    // a source's block of rows shows.
    const Case cases[] = {
        { "Universal Gentle",
          kSourceUniversal,
          0,
          { 2.5f, 2.0f, 1.0f, 3.5f, 2.0f, 10.0f, 40.0f, 80.0f, 140.0f, 40.0f, 8.0f, 100.0f, 100.0f, false,
            kCharacterVca, -4.5f, kDriveTube } },
        { "Vocal Backing",
          kSourceVocal,
          1,
          { 6.0f, 3.0f, 2.5f, 7.0f, 0.7f, 5.0f, 35.0f, 80.0f, 100.0f, 40.0f, 6.0f, 100.0f, 100.0f, false,
            kCharacterOpto, -4.5f, kDriveTube } },
        { "Drum Full Kit",
          kSourceDrum,
          5,
          { 4.0f, 2.0f, 1.5f, 4.0f, 4.0f, 10.0f, 35.0f, 100.0f, 150.0f, 60.0f, 5.0f, 100.0f, 55.0f, true, kCharacterFet,
            -7.5f, kDriveFet } },
        { "Percussion Mallet",
          kSourcePercussion,
          3,
          { 3.5f, 2.2f, 1.3f, 4.0f, 2.5f, 5.0f, 30.0f, 80.0f, 180.0f, 50.0f, 5.0f, 100.0f, 100.0f, false,
            kCharacterOpto, -9.5f, kDriveFet } },
        { "Percussion Full Perc",
          kSourcePercussion,
          6,
          { 4.0f, 2.0f, 1.5f, 4.0f, 4.0f, 8.0f, 35.0f, 80.0f, 150.0f, 30.0f, 5.0f, 100.0f, 70.0f, true, kCharacterVca,
            -9.5f, kDriveFet } },
        { "Bass 808-Sub",
          kSourceBass,
          4,
          { 4.5f, 3.0f, 2.0f, 5.0f, 2.0f, 15.0f, 60.0f, 150.0f, 250.0f, 80.0f, 6.0f, 100.0f, 100.0f, false,
            kCharacterOpto, -2.0f, kDriveTube } },
        { "Guitar DI",
          kSourceGuitar,
          4,
          { 4.0f, 2.5f, 1.5f, 4.5f, 2.0f, 8.0f, 40.0f, 120.0f, 200.0f, 60.0f, 9.0f, 100.0f, 100.0f, false,
            kCharacterOpto, -9.5f, kDriveFet } },
        { "Piano Solo",
          kSourcePiano,
          1,
          { 2.5f, 1.8f, 1.0f, 3.0f, 1.5f, 8.0f, 60.0f, 100.0f, 200.0f, 60.0f, 8.0f, 100.0f, 100.0f, false,
            kCharacterOpto, -11.0f, kDriveTape } },
        { "Keys Clav",
          kSourceKeys,
          2,
          { 4.5f, 2.2f, 1.6f, 4.5f, 0.8f, 3.0f, 50.0f, 80.0f, 170.0f, 50.0f, 5.0f, 100.0f, 100.0f, false, kCharacterFet,
            -10.0f, kDriveTape } },
        { "Synth Arp",
          kSourceSynth,
          3,
          { 4.0f, 2.5f, 1.5f, 4.5f, 1.5f, 5.0f, 60.0f, 50.0f, 100.0f, 40.0f, 4.0f, 100.0f, 100.0f, false, kCharacterVca,
            -4.5f, kDriveTube } },
        { "Strings Staccato",
          kSourceStrings,
          1,
          { 4.375f, 2.0f, 1.5f, 4.0f, 1.05f, 5.0f, 80.0f, 105.0f, 175.0f, 80.0f, 8.0f, 100.0f, 100.0f, false,
            kCharacterOpto, -5.5f, kDriveTube } },
        { "Brass Section",
          kSourceBrass,
          2,
          { 3.6f, 2.2f, 1.28f, 4.5f, 1.2f, 8.0f, 60.0f, 120.0f, 240.0f, 60.0f, 9.0f, 100.0f, 85.0f, false,
            kCharacterVca, -4.0f, kDriveTube } },
        { "Woodwind Staccato",
          kSourceWoodwind,
          1,
          { 4.375f, 2.0f, 1.5f, 4.0f, 0.91f, 5.0f, 60.0f, 70.0f, 140.0f, 60.0f, 7.0f, 100.0f, 100.0f, false,
            kCharacterOpto, -5.5f, kDriveTube } },
        { "MIX Master",
          kSourceMix,
          1,
          { 1.5f, 1.3f, 0.7f, 2.0f, 2.5f, 25.0f, 45.0f, 150.0f, 150.0f, 100.0f, 10.0f, 100.0f, 70.0f, true,
            kCharacterVca, -11.5f, kDriveTape } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Traced by the row's name, so a failing field points at its source and detail.
        expectSameProfile (profileFor (c.source, c.nuance), c.expected);
    }
}

TEST (SourceProfile, FirstAndLastDetailOfEverySource)
{
    // The target and ratio base of each source's first and last detail: any shift of a source's
    // rows against its nuance list shows here.
    struct Case
    {
        int source;
        float firstTargetDb, firstRatioBase, lastTargetDb, lastRatioBase;
    };
    // Two values per end keep the table short while still catching a row read from a neighbouring
    // detail or another source.
    const Case cases[] = {
        { kSourceUniversal, 2.5f, 2.0f, 6.5f, 3.5f }, { kSourceVocal, 4.5f, 3.0f, 6.0f, 3.0f },
        { kSourceDrum, 4.5f, 3.0f, 3.0f, 1.8f },      { kSourcePercussion, 4.5f, 2.5f, 4.0f, 2.0f },
        { kSourceBass, 4.5f, 3.0f, 4.5f, 3.0f },      { kSourceGuitar, 2.5f, 2.0f, 4.0f, 2.5f },
        { kSourcePiano, 4.5f, 2.0f, 2.5f, 1.8f },     { kSourceKeys, 4.0f, 2.2f, 4.5f, 2.2f },
        { kSourceSynth, 3.0f, 1.8f, 4.0f, 2.5f },     { kSourceStrings, 2.975f, 2.0f, 3.15f, 2.0f },
        { kSourceBrass, 3.4f, 2.2f, 3.6f, 2.2f },     { kSourceWoodwind, 2.975f, 2.0f, 3.15f, 2.0f },
        { kSourceMix, 2.5f, 1.6f, 1.5f, 1.3f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        // The last valid detail index comes from the names list, so this test follows any change
        // in a source's detail count.
        const int last = vx9::nuanceNames (c.source).size() - 1;
        const auto first = profileFor (c.source, 0);
        const auto end = profileFor (c.source, last);
        EXPECT_FLOAT_EQ (first.targetDb, c.firstTargetDb);
        EXPECT_FLOAT_EQ (first.ratioBase, c.firstRatioBase);
        EXPECT_FLOAT_EQ (end.targetDb, c.lastTargetDb);
        EXPECT_FLOAT_EQ (end.ratioBase, c.lastRatioBase);
    }
}

TEST (SourceProfile, DetailIsClampedToTheSourcesList)
{
    struct Case
    {
        const char* name;
        int source, nuance;
        int sameAsSource, sameAsNuance;
    };
    // These cases imply that Drum has seven details (0 to 6), Vocal two and Universal three; a
    // detail below 0 maps to 0 and one past the end maps to the last.
    const Case cases[] = {
        { "Drum, detail 99 is Loop", kSourceDrum, 99, kSourceDrum, 6 },
        { "Drum, detail -3 is Kick", kSourceDrum, -3, kSourceDrum, 0 },
        { "Vocal, detail 2 is Backing", kSourceVocal, 2, kSourceVocal, 1 },
        { "Universal, detail 3 is Strong", kSourceUniversal, 3, kSourceUniversal, 2 },
        { "MIX, detail -1 is Bus", kSourceMix, -1, kSourceMix, 0 },
        { "source 13 reads as Universal", 13, 1, kSourceUniversal, 1 },
        { "source -1 reads as Universal", -1, 9, kSourceUniversal, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Checked field by field against the in-range row each case should map to.
        expectSameProfile (profileFor (c.source, c.nuance), profileFor (c.sameAsSource, c.sameAsNuance));
    }

    // The Loop and Kick rows themselves.
    const auto loop = profileFor (kSourceDrum, 99);
    // The pairwise check only shows two lookups agree; these spot values tie the clamped lookups
    // to the actual Loop and Kick rows.
    EXPECT_FLOAT_EQ (loop.targetDb, 3.0f);
    EXPECT_FLOAT_EQ (loop.mixMin, 70.0f);
    EXPECT_TRUE (loop.autoRelease);
    const auto kick = profileFor (kSourceDrum, -3);
    EXPECT_FLOAT_EQ (kick.releaseSpanMs, 90.0f);
    EXPECT_FLOAT_EQ (kick.attackScale, 3.0f);
}

TEST (SourceProfile, EveryRowIsUsable)
{
    // Properties the decision relies on, over every source and detail.
    for (int s = 0; s < vx9::kSources; ++s)
    {
        // Detail count per source, taken from nuanceNames.
        const int n = vx9::nuanceNames (s).size();
        for (int d = 0; d < n; ++d)
        {
            SCOPED_TRACE (std::to_string (s) + "/" + std::to_string (d));
            const auto p = profileFor (s, d);
            EXPECT_EQ (p.mixBase, 100.0f);
            EXPECT_GT (p.targetDb, 0.0f);
            // The attack range must not be inverted, and ratioMax must not fall below ratioBase,
            // so a value bounded between them always has a valid range.
            EXPECT_LE (p.attackMinMs, p.attackMaxMs);
            EXPECT_GE (p.ratioMax, p.ratioBase);
            // The bounds treat Opto and Vca as the lowest and highest character values, and Tube
            // and Fet as the lowest and highest drive types.
            EXPECT_GE (p.character, kCharacterOpto);
            EXPECT_LE (p.character, kCharacterVca);
            EXPECT_GE (p.driveType, kDriveTube);
            EXPECT_LE (p.driveType, kDriveFet);
            // Each source drives one model at one depth.
            EXPECT_EQ (p.driveType, profileFor (s, 0).driveType);
            EXPECT_EQ (p.driveBaseDb, profileFor (s, 0).driveBaseDb);
        }
    }
}

TEST (SourceProfile, DriveDepthTable)
{
    // Spot values per model; every row rises to 0 dB at 100 %.
    EXPECT_FLOAT_EQ (vx9::kDriveDepthDb[kDriveTube][0], -33.6f);
    EXPECT_FLOAT_EQ (vx9::kDriveDepthDb[kDriveTransformer][9], -12.1f);
    EXPECT_FLOAT_EQ (vx9::kDriveDepthDb[kDriveTape][14], -6.1f);
    EXPECT_FLOAT_EQ (vx9::kDriveDepthDb[kDriveFet][18], -1.4f);
    for (int t = 0; t < vx9::kDriveTypes; ++t)
    {
        SCOPED_TRACE (t);
        const auto& row = vx9::kDriveDepthDb[(size_t) t];
        // The last entry must be exactly 0.0f, not just close to it.
        EXPECT_EQ (row.back(), 0.0f);
        // Strictly increasing, so two equal neighbours fail: every step along a row must add
        // depth.
        for (size_t i = 1; i < row.size(); ++i)
            EXPECT_LT (row[i - 1], row[i]) << "entry " << i;
    }
}
