/*
 * Holds a constant table of compressor starting profiles, one row per source and detail, and looks
 * one up by source and nuance index. Rows are grouped by source in blocks whose lengths match the
 * source's name list, and kFirstRow gives where each block starts. profileFor maps an out-of-range
 * source to index 0, clamps the nuance into that source's name list with clampNuance, then adds
 * the two to pick the row. The data is constexpr and read by index, so lookups keep no state.
 */
#include "learn/SourceProfile.h"

#include "dsp/CompressorSettings.h"
#include "learn/NuanceNames.h"

#include <algorithm>
#include <iterator>

namespace vx9
{
namespace
{
// One row in the order of SourceProfile's fields; mixBase is 100 everywhere.
constexpr SourceProfile row (float targetDb, float ratioBase, float ratioSpan, float ratioMax, float attackScale,
                             float attackMinMs, float attackMaxMs, float releaseBaseMs, float releaseSpanMs,
                             float releaseMinMs, float kneeBaseDb, float mixMin, bool autoRelease, int character,
                             float driveBaseDb, int driveType)
{
    // Positional aggregate initialisation: the values land in SourceProfile's fields in
    // declaration order, with 100 slotted in as mixBase between kneeBaseDb and mixMin. Reordering
    // or inserting a field in SourceProfile shifts every later value into its neighbour with no
    // compile error as long as the types still convert. The column comment, this list and the
    // struct therefore have to change together.
    return { targetDb,    ratioBase,     ratioSpan,     ratioMax,     attackScale, attackMinMs,
             attackMaxMs, releaseBaseMs, releaseSpanMs, releaseMinMs, kneeBaseDb,  100.0f,
             mixMin,      autoRelease,   character,     driveBaseDb,  driveType };
}

// All profiles, source after source, each source's details in the order of its nuance names.
// Columns: targetDb, ratioBase, ratioSpan, ratioMax, attackScale, attackMinMs, attackMaxMs,
// releaseBaseMs, releaseSpanMs, releaseMinMs, kneeBaseDb, mixMin, autoRelease, character,
// driveBaseDb, driveType.
constexpr SourceProfile kProfiles[] = {
    // Universal
    row (2.5f, 2.0f, 1.0f, 3.5f, 2.0f, 10.0f, 40.0f, 80.0f, 140.0f, 40.0f, 8.0f, 100.0f, false, kCharacterVca, -4.5f,
         kDriveTube), // "Gentle"
    row (4.0f, 2.5f, 1.5f, 5.0f, 2.0f, 10.0f, 40.0f, 80.0f, 140.0f, 40.0f, 6.0f, 100.0f, false, kCharacterVca, -4.5f,
         kDriveTube), // "Natural"
    row (6.5f, 3.5f, 2.5f, 8.0f, 2.0f, 10.0f, 40.0f, 80.0f, 140.0f, 40.0f, 4.0f, 100.0f, false, kCharacterVca, -4.5f,
         kDriveTube), // "Strong"

    // Vocal
    row (4.5f, 3.0f, 1.5f, 6.0f, 1.0f, 8.0f, 35.0f, 60.0f, 100.0f, 40.0f, 6.0f, 100.0f, false, kCharacterOpto, -4.5f,
         kDriveTube), // "Lead"
    row (6.0f, 3.0f, 2.5f, 7.0f, 0.7f, 5.0f, 35.0f, 80.0f, 100.0f, 40.0f, 6.0f, 100.0f, false, kCharacterOpto, -4.5f,
         kDriveTube), // "Backing"

    // Drum
    row (4.5f, 3.0f, 1.5f, 6.0f, 3.0f, 4.0f, 20.0f, 60.0f, 90.0f, 30.0f, 3.0f, 100.0f, false, kCharacterFet, -7.5f,
         kDriveFet), // "Kick"
    row (5.0f, 3.0f, 2.0f, 6.0f, 2.5f, 4.0f, 20.0f, 60.0f, 140.0f, 30.0f, 3.0f, 100.0f, false, kCharacterFet, -7.5f,
         kDriveFet), // "Snare"
    row (3.0f, 2.5f, 1.0f, 4.0f, 1.5f, 2.0f, 12.0f, 40.0f, 80.0f, 30.0f, 3.0f, 100.0f, false, kCharacterFet, -7.5f,
         kDriveFet), // "Hi-Hat"
    row (4.5f, 3.0f, 1.5f, 6.0f, 3.0f, 4.0f, 25.0f, 80.0f, 150.0f, 30.0f, 3.0f, 100.0f, false, kCharacterFet, -7.5f,
         kDriveFet), // "Toms"
    row (4.0f, 2.5f, 1.5f, 4.5f, 4.0f, 8.0f, 35.0f, 80.0f, 170.0f, 30.0f, 5.0f, 60.0f, false, kCharacterFet, -7.5f,
         kDriveFet), // "OH-Room"
    row (4.0f, 2.0f, 1.5f, 4.0f, 4.0f, 10.0f, 35.0f, 100.0f, 150.0f, 60.0f, 5.0f, 55.0f, true, kCharacterFet, -7.5f,
         kDriveFet), // "Full Kit"
    row (3.0f, 1.8f, 1.2f, 3.5f, 4.0f, 10.0f, 35.0f, 100.0f, 150.0f, 60.0f, 6.0f, 70.0f, true, kCharacterFet, -7.5f,
         kDriveFet), // "Loop"

    // Percussion
    row (4.5f, 2.5f, 1.5f, 5.0f, 3.0f, 4.0f, 25.0f, 60.0f, 140.0f, 30.0f, 3.0f, 100.0f, false, kCharacterFet, -9.5f,
         kDriveFet), // "Hand Drum"
    row (3.0f, 2.5f, 1.0f, 4.0f, 1.5f, 2.0f, 12.0f, 40.0f, 80.0f, 30.0f, 3.0f, 100.0f, false, kCharacterFet, -9.5f,
         kDriveFet), // "Shaker-Tamb"
    row (3.5f, 2.5f, 1.5f, 4.5f, 1.0f, 1.0f, 8.0f, 30.0f, 60.0f, 20.0f, 2.0f, 100.0f, false, kCharacterFet, -9.5f,
         kDriveFet), // "Wood-Click"
    row (3.5f, 2.2f, 1.3f, 4.0f, 2.5f, 5.0f, 30.0f, 80.0f, 180.0f, 50.0f, 5.0f, 100.0f, false, kCharacterOpto, -9.5f,
         kDriveFet), // "Mallet"
    row (4.5f, 2.5f, 1.5f, 5.0f, 3.5f, 10.0f, 40.0f, 120.0f, 200.0f, 70.0f, 6.0f, 100.0f, false, kCharacterFet, -9.5f,
         kDriveFet), // "Low Perc"
    row (3.0f, 2.0f, 1.0f, 3.5f, 2.0f, 3.0f, 20.0f, 150.0f, 250.0f, 80.0f, 6.0f, 100.0f, false, kCharacterFet, -9.5f,
         kDriveFet), // "Metal"
    row (4.0f, 2.0f, 1.5f, 4.0f, 4.0f, 8.0f, 35.0f, 80.0f, 150.0f, 30.0f, 5.0f, 70.0f, true, kCharacterVca, -9.5f,
         kDriveFet), // "Full Perc"

    // Bass
    row (4.5f, 3.0f, 2.0f, 5.0f, 1.1f, 9.0f, 40.0f, 80.0f, 100.0f, 50.0f, 5.0f, 100.0f, false, kCharacterOpto, -2.0f,
         kDriveTube), // "Finger-Pick"
    row (6.0f, 3.5f, 2.0f, 6.0f, 0.7f, 5.0f, 40.0f, 80.0f, 100.0f, 50.0f, 5.0f, 100.0f, false, kCharacterFet, -2.0f,
         kDriveTube), // "Slap"
    row (4.0f, 2.5f, 1.5f, 4.5f, 1.5f, 12.0f, 45.0f, 120.0f, 180.0f, 70.0f, 8.0f, 100.0f, false, kCharacterOpto, -2.0f,
         kDriveTube), // "DI"
    row (3.5f, 2.5f, 1.5f, 4.0f, 1.2f, 10.0f, 40.0f, 80.0f, 100.0f, 50.0f, 5.0f, 100.0f, false, kCharacterVca, -2.0f,
         kDriveTube), // "Synth"
    row (4.5f, 3.0f, 2.0f, 5.0f, 2.0f, 15.0f, 60.0f, 150.0f, 250.0f, 80.0f, 6.0f, 100.0f, false, kCharacterOpto, -2.0f,
         kDriveTube), // "808-Sub"

    // Guitar
    row (2.5f, 2.0f, 1.0f, 3.5f, 1.5f, 5.0f, 50.0f, 60.0f, 140.0f, 40.0f, 6.0f, 100.0f, false, kCharacterOpto, -9.5f,
         kDriveFet), // "Lead"
    row (4.5f, 3.0f, 2.0f, 6.0f, 1.5f, 8.0f, 50.0f, 60.0f, 140.0f, 40.0f, 5.0f, 100.0f, false, kCharacterOpto, -9.5f,
         kDriveFet), // "Clean"
    row (3.5f, 2.0f, 1.5f, 4.0f, 1.5f, 5.0f, 50.0f, 60.0f, 140.0f, 40.0f, 5.0f, 100.0f, false, kCharacterOpto, -9.5f,
         kDriveFet), // "Crunch"
    row (4.5f, 2.5f, 1.5f, 4.5f, 1.5f, 8.0f, 50.0f, 60.0f, 140.0f, 40.0f, 5.0f, 100.0f, false, kCharacterOpto, -9.5f,
         kDriveFet), // "Acoustic"
    row (4.0f, 2.5f, 1.5f, 4.5f, 2.0f, 8.0f, 40.0f, 120.0f, 200.0f, 60.0f, 9.0f, 100.0f, false, kCharacterOpto, -9.5f,
         kDriveFet), // "DI"

    // Piano
    row (4.5f, 2.0f, 1.5f, 4.0f, 1.5f, 8.0f, 60.0f, 100.0f, 200.0f, 60.0f, 6.0f, 100.0f, false, kCharacterOpto, -11.0f,
         kDriveTape), // "Backing"
    row (2.5f, 1.8f, 1.0f, 3.0f, 1.5f, 8.0f, 60.0f, 100.0f, 200.0f, 60.0f, 8.0f, 100.0f, false, kCharacterOpto, -11.0f,
         kDriveTape), // "Solo"

    // Keys
    row (4.0f, 2.2f, 1.6f, 4.5f, 1.5f, 5.0f, 50.0f, 80.0f, 170.0f, 50.0f, 5.0f, 100.0f, false, kCharacterOpto, -10.0f,
         kDriveTape), // "EP"
    row (3.5f, 2.0f, 1.0f, 3.5f, 3.0f, 15.0f, 60.0f, 150.0f, 250.0f, 50.0f, 5.0f, 100.0f, false, kCharacterOpto, -10.0f,
         kDriveTape), // "Organ"
    row (4.5f, 2.2f, 1.6f, 4.5f, 0.8f, 3.0f, 50.0f, 80.0f, 170.0f, 50.0f, 5.0f, 100.0f, false, kCharacterFet, -10.0f,
         kDriveTape), // "Clav"

    // Synth
    row (3.0f, 1.8f, 1.0f, 3.0f, 4.0f, 20.0f, 60.0f, 150.0f, 250.0f, 40.0f, 8.0f, 100.0f, false, kCharacterOpto, -4.5f,
         kDriveTube), // "Pad"
    row (4.5f, 2.8f, 1.7f, 5.0f, 1.5f, 3.0f, 30.0f, 60.0f, 120.0f, 40.0f, 4.0f, 100.0f, false, kCharacterFet, -4.5f,
         kDriveTube), // "Pluck"
    row (4.5f, 2.5f, 1.5f, 4.5f, 2.0f, 5.0f, 60.0f, 120.0f, 170.0f, 40.0f, 5.0f, 100.0f, false, kCharacterVca, -4.5f,
         kDriveTube), // "Lead"
    row (4.0f, 2.5f, 1.5f, 4.5f, 1.5f, 5.0f, 60.0f, 50.0f, 100.0f, 40.0f, 4.0f, 100.0f, false, kCharacterVca, -4.5f,
         kDriveTube), // "Arp"

    // Strings
    row (2.975f, 2.0f, 1.5f, 4.0f, 2.25f, 12.0f, 80.0f, 150.0f, 250.0f, 80.0f, 8.0f, 100.0f, false, kCharacterOpto,
         -5.5f, kDriveTube), // "Legato"
    row (4.375f, 2.0f, 1.5f, 4.0f, 1.05f, 5.0f, 80.0f, 105.0f, 175.0f, 80.0f, 8.0f, 100.0f, false, kCharacterOpto,
         -5.5f, kDriveTube), // "Staccato"
    row (3.15f, 2.0f, 1.2f, 4.0f, 1.5f, 12.0f, 80.0f, 180.0f, 300.0f, 80.0f, 10.0f, 85.0f, false, kCharacterOpto, -5.5f,
         kDriveTube), // "Section"

    // Brass
    row (3.4f, 2.2f, 1.6f, 4.5f, 1.8f, 8.0f, 60.0f, 100.0f, 200.0f, 60.0f, 7.0f, 100.0f, false, kCharacterOpto, -4.0f,
         kDriveTube), // "Legato"
    row (5.0f, 2.2f, 1.6f, 4.5f, 0.84f, 5.0f, 60.0f, 70.0f, 140.0f, 60.0f, 7.0f, 100.0f, false, kCharacterOpto, -4.0f,
         kDriveTube), // "Staccato"
    row (3.6f, 2.2f, 1.28f, 4.5f, 1.2f, 8.0f, 60.0f, 120.0f, 240.0f, 60.0f, 9.0f, 85.0f, false, kCharacterVca, -4.0f,
         kDriveTube), // "Section"

    // Woodwind
    row (2.975f, 2.0f, 1.5f, 4.0f, 1.95f, 8.0f, 60.0f, 100.0f, 200.0f, 60.0f, 7.0f, 100.0f, false, kCharacterOpto,
         -5.5f, kDriveTube), // "Legato"
    row (4.375f, 2.0f, 1.5f, 4.0f, 0.91f, 5.0f, 60.0f, 70.0f, 140.0f, 60.0f, 7.0f, 100.0f, false, kCharacterOpto, -5.5f,
         kDriveTube), // "Staccato"
    row (3.15f, 2.0f, 1.2f, 4.0f, 1.3f, 8.0f, 60.0f, 120.0f, 240.0f, 60.0f, 9.0f, 85.0f, false, kCharacterOpto, -5.5f,
         kDriveTube), // "Section"

    // MIX
    row (2.5f, 1.6f, 0.9f, 2.5f, 2.5f, 20.0f, 45.0f, 150.0f, 150.0f, 100.0f, 9.0f, 70.0f, true, kCharacterVca, -11.5f,
         kDriveTape), // "Bus"
    row (1.5f, 1.3f, 0.7f, 2.0f, 2.5f, 25.0f, 45.0f, 150.0f, 150.0f, 100.0f, 10.0f, 70.0f, true, kCharacterVca, -11.5f,
         kDriveTape), // "Master"
};

// Index of each source's first row in kProfiles.
constexpr int kFirstRow[kSources] = { 0, 3, 5, 12, 19, 24, 29, 31, 34, 38, 41, 44, 47 };
// Checks only the total row count. It does not check the starts in kFirstRow or each block's
// length against its name count, so a row added to one source and removed from another still
// passes but shifts which profile every later detail reads. With the blocks as listed (3, 2, 7, 7,
// 5, 5, 2, 3, 4, 3, 3, 3 and 2 rows), the starts are the running sums, and the last block starts
// at 47 and ends at row 48.
static_assert (std::size (kProfiles) == 49, "one row per source and detail");
} // namespace

// The lookup is kFirstRow[source] + nuance, so it reads the right row only while source indices
// follow the block order of kProfiles. For example, source index 2 starts at row 5, and nuance 3,
// once clamped into that source's list, reads row 8, the fourth row of that block. A negative
// nuance reads the block's first row, and one past the list reads its last.
SourceProfile profileFor (int source, int nuance)
{
    // Any source outside the Source parameter's range reads as Universal, like its name list.
    if (source < 0 || source >= kSources)
        source = 0;

    // Clamping against the same source's name list keeps the index inside that source's block, as
    // long as the block has as many rows as the source has names. A source with fewer than two
    // names always reads its first row.
    nuance = clampNuance (source, nuance);
    // Returned by value, so the caller gets its own copy of the constexpr row.
    return kProfiles[kFirstRow[source] + nuance];
}
} // namespace vx9
