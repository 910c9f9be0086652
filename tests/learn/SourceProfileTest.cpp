#include "learn/NuanceNames.h"
#include "learn/SourceProfile.h"

#include <gtest/gtest.h>

#include <string>

using vx9::profileFor;
using vx9::SourceProfile;

namespace
{
enum
{
    OPTO = 1,
    FET = 2,
    VCA = 3
};
enum
{
    TUBE = 0,
    TRANSFORMER = 1,
    TAPE = 2,
    FETDRIVE = 3
};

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
        SourceProfile expected;
    };
    const Case cases[] = {
        { "Universal Gentle", 0, 0, { 2.5f, 2.0f, 1.0f, 3.5f, 2.0f, 10.0f, 40.0f, 80.0f, 140.0f, 40.0f, 8.0f, 100.0f, 100.0f, false, VCA, -4.5f, TUBE } },
        { "Vocal Backing", 1, 1, { 6.0f, 3.0f, 2.5f, 7.0f, 0.7f, 5.0f, 35.0f, 80.0f, 100.0f, 40.0f, 6.0f, 100.0f, 100.0f, false, OPTO, -4.5f, TUBE } },
        { "Drum Full Kit", 2, 5, { 4.0f, 2.0f, 1.5f, 4.0f, 4.0f, 10.0f, 35.0f, 100.0f, 150.0f, 60.0f, 5.0f, 100.0f, 55.0f, true, FET, -7.5f, FETDRIVE } },
        { "Percussion Mallet", 3, 3, { 3.5f, 2.2f, 1.3f, 4.0f, 2.5f, 5.0f, 30.0f, 80.0f, 180.0f, 50.0f, 5.0f, 100.0f, 100.0f, false, OPTO, -9.5f, FETDRIVE } },
        { "Percussion Full Perc", 3, 6, { 4.0f, 2.0f, 1.5f, 4.0f, 4.0f, 8.0f, 35.0f, 80.0f, 150.0f, 30.0f, 5.0f, 100.0f, 70.0f, true, VCA, -9.5f, FETDRIVE } },
        { "Bass 808-Sub", 4, 4, { 4.5f, 3.0f, 2.0f, 5.0f, 2.0f, 15.0f, 60.0f, 150.0f, 250.0f, 80.0f, 6.0f, 100.0f, 100.0f, false, OPTO, -2.0f, TUBE } },
        { "Guitar DI", 5, 4, { 4.0f, 2.5f, 1.5f, 4.5f, 2.0f, 8.0f, 40.0f, 120.0f, 200.0f, 60.0f, 9.0f, 100.0f, 100.0f, false, OPTO, -9.5f, FETDRIVE } },
        { "Piano Solo", 6, 1, { 2.5f, 1.8f, 1.0f, 3.0f, 1.5f, 8.0f, 60.0f, 100.0f, 200.0f, 60.0f, 8.0f, 100.0f, 100.0f, false, OPTO, -11.0f, TAPE } },
        { "Keys Clav", 7, 2, { 4.5f, 2.2f, 1.6f, 4.5f, 0.8f, 3.0f, 50.0f, 80.0f, 170.0f, 50.0f, 5.0f, 100.0f, 100.0f, false, FET, -10.0f, TAPE } },
        { "Synth Arp", 8, 3, { 4.0f, 2.5f, 1.5f, 4.5f, 1.5f, 5.0f, 60.0f, 50.0f, 100.0f, 40.0f, 4.0f, 100.0f, 100.0f, false, VCA, -4.5f, TUBE } },
        { "Strings Staccato", 9, 1, { 4.375f, 2.0f, 1.5f, 4.0f, 1.05f, 5.0f, 80.0f, 105.0f, 175.0f, 80.0f, 8.0f, 100.0f, 100.0f, false, OPTO, -5.5f, TUBE } },
        { "Brass Section", 10, 2, { 3.6f, 2.2f, 1.28f, 4.5f, 1.2f, 8.0f, 60.0f, 120.0f, 240.0f, 60.0f, 9.0f, 100.0f, 85.0f, false, VCA, -4.0f, TUBE } },
        { "Woodwind Staccato", 11, 1, { 4.375f, 2.0f, 1.5f, 4.0f, 0.91f, 5.0f, 60.0f, 70.0f, 140.0f, 60.0f, 7.0f, 100.0f, 100.0f, false, OPTO, -5.5f, TUBE } },
        { "MIX Master", 12, 1, { 1.5f, 1.3f, 0.7f, 2.0f, 2.5f, 25.0f, 45.0f, 150.0f, 150.0f, 100.0f, 10.0f, 100.0f, 70.0f, true, VCA, -11.5f, TAPE } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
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
    const Case cases[] = {
        { 0, 2.5f, 2.0f, 6.5f, 3.5f },     { 1, 4.5f, 3.0f, 6.0f, 3.0f },    { 2, 4.5f, 3.0f, 3.0f, 1.8f },
        { 3, 4.5f, 2.5f, 4.0f, 2.0f },     { 4, 4.5f, 3.0f, 4.5f, 3.0f },    { 5, 2.5f, 2.0f, 4.0f, 2.5f },
        { 6, 4.5f, 2.0f, 2.5f, 1.8f },     { 7, 4.0f, 2.2f, 4.5f, 2.2f },    { 8, 3.0f, 1.8f, 4.0f, 2.5f },
        { 9, 2.975f, 2.0f, 3.15f, 2.0f },  { 10, 3.4f, 2.2f, 3.6f, 2.2f },   { 11, 2.975f, 2.0f, 3.15f, 2.0f },
        { 12, 2.5f, 1.6f, 1.5f, 1.3f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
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
    const Case cases[] = {
        { "Drum, detail 99 is Loop", 2, 99, 2, 6 },
        { "Drum, detail -3 is Kick", 2, -3, 2, 0 },
        { "Vocal, detail 2 is Backing", 1, 2, 1, 1 },
        { "Universal, detail 3 is Strong", 0, 3, 0, 2 },
        { "MIX, detail -1 is Bus", 12, -1, 12, 0 },
        { "source 13 reads as Universal", 13, 1, 0, 1 },
        { "source -1 reads as Universal", -1, 9, 0, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectSameProfile (profileFor (c.source, c.nuance), profileFor (c.sameAsSource, c.sameAsNuance));
    }

    // The Loop and Kick rows themselves.
    const auto loop = profileFor (2, 99);
    EXPECT_FLOAT_EQ (loop.targetDb, 3.0f);
    EXPECT_FLOAT_EQ (loop.mixMin, 70.0f);
    EXPECT_TRUE (loop.autoRelease);
    const auto kick = profileFor (2, -3);
    EXPECT_FLOAT_EQ (kick.releaseSpanMs, 90.0f);
    EXPECT_FLOAT_EQ (kick.attackScale, 3.0f);
}

TEST (SourceProfile, EveryRowIsUsable)
{
    // Properties the decision relies on, over every source and detail.
    for (int s = 0; s < 13; ++s)
    {
        const int n = vx9::nuanceNames (s).size();
        for (int d = 0; d < n; ++d)
        {
            SCOPED_TRACE (std::to_string (s) + "/" + std::to_string (d));
            const auto p = profileFor (s, d);
            EXPECT_EQ (p.mixBase, 100.0f);
            EXPECT_GT (p.targetDb, 0.0f);
            EXPECT_LE (p.attackMinMs, p.attackMaxMs);
            EXPECT_GE (p.ratioMax, p.ratioBase);
            EXPECT_GE (p.character, OPTO);
            EXPECT_LE (p.character, VCA);
            EXPECT_GE (p.driveType, TUBE);
            EXPECT_LE (p.driveType, FETDRIVE);
            // Each source drives one model at one depth.
            EXPECT_EQ (p.driveType, profileFor (s, 0).driveType);
            EXPECT_EQ (p.driveBaseDb, profileFor (s, 0).driveBaseDb);
        }
    }
}

TEST (SourceProfile, DriveDepthTable)
{
    // Spot values per model; every row rises to 0 dB at 100 %.
    EXPECT_FLOAT_EQ (vx9::kDriveDepthDb[TUBE][0], -33.6f);
    EXPECT_FLOAT_EQ (vx9::kDriveDepthDb[TRANSFORMER][9], -12.1f);
    EXPECT_FLOAT_EQ (vx9::kDriveDepthDb[TAPE][14], -6.1f);
    EXPECT_FLOAT_EQ (vx9::kDriveDepthDb[FETDRIVE][18], -1.4f);
    for (int t = 0; t < vx9::kDriveTypes; ++t)
    {
        SCOPED_TRACE (t);
        const auto& row = vx9::kDriveDepthDb[(size_t) t];
        EXPECT_EQ (row.back(), 0.0f);
        for (size_t i = 1; i < row.size(); ++i)
            EXPECT_LT (row[i - 1], row[i]) << "entry " << i;
    }
}
