#include "learn/SourceProfile.h"

#include "dsp/CompressorSettings.h"
#include "learn/NuanceNames.h"

#include <algorithm>
#include <iterator>

namespace vx9
{
namespace
{
    // Drive models by the Drive Type parameter's index.
    enum DriveModel : int
    {
        kTube = 0,
        kTransformer = 1,
        kTape = 2,
        kFetDrive = 3
    };

    constexpr int kSources = 13;

    // One row in the order of SourceProfile's fields; mixBase is 100 everywhere.
    constexpr SourceProfile row (float targetDb, float ratioBase, float ratioSpan, float ratioMax, float attackScale,
                                 float attackMinMs, float attackMaxMs, float releaseBaseMs, float releaseSpanMs,
                                 float releaseMinMs, float kneeBaseDb, float mixMin, bool autoRelease, int character,
                                 float driveBaseDb, int driveType)
    {
        return { targetDb,      ratioBase,     ratioSpan,    ratioMax,   attackScale, attackMinMs,
                 attackMaxMs,   releaseBaseMs, releaseSpanMs, releaseMinMs, kneeBaseDb, 100.0f,
                 mixMin,        autoRelease,   character,    driveBaseDb, driveType };
    }

    // All profiles, source after source, each source's details in the order of its nuance names.
    // Columns: targetDb, ratioBase, ratioSpan, ratioMax, attackScale, attackMinMs, attackMaxMs,
    // releaseBaseMs, releaseSpanMs, releaseMinMs, kneeBaseDb, mixMin, autoRelease, character,
    // driveBaseDb, driveType.
    constexpr SourceProfile kProfiles[] = {
        // Universal
        row (2.5f, 2.0f, 1.0f, 3.5f, 2.0f, 10.0f, 40.0f, 80.0f, 140.0f, 40.0f, 8.0f, 100.0f, false, kCharacterVca, -4.5f, kTube), // "Gentle"
        row (4.0f, 2.5f, 1.5f, 5.0f, 2.0f, 10.0f, 40.0f, 80.0f, 140.0f, 40.0f, 6.0f, 100.0f, false, kCharacterVca, -4.5f, kTube), // "Natural"
        row (6.5f, 3.5f, 2.5f, 8.0f, 2.0f, 10.0f, 40.0f, 80.0f, 140.0f, 40.0f, 4.0f, 100.0f, false, kCharacterVca, -4.5f, kTube), // "Strong"

        // Vocal
        row (4.5f, 3.0f, 1.5f, 6.0f, 1.0f, 8.0f, 35.0f, 60.0f, 100.0f, 40.0f, 6.0f, 100.0f, false, kCharacterOpto, -4.5f, kTube), // "Lead"
        row (6.0f, 3.0f, 2.5f, 7.0f, 0.7f, 5.0f, 35.0f, 80.0f, 100.0f, 40.0f, 6.0f, 100.0f, false, kCharacterOpto, -4.5f, kTube), // "Backing"

        // Drum
        row (4.5f, 3.0f, 1.5f, 6.0f, 3.0f, 4.0f, 20.0f, 60.0f, 90.0f, 30.0f, 3.0f, 100.0f, false, kCharacterFet, -7.5f, kFetDrive), // "Kick"
        row (5.0f, 3.0f, 2.0f, 6.0f, 2.5f, 4.0f, 20.0f, 60.0f, 140.0f, 30.0f, 3.0f, 100.0f, false, kCharacterFet, -7.5f, kFetDrive), // "Snare"
        row (3.0f, 2.5f, 1.0f, 4.0f, 1.5f, 2.0f, 12.0f, 40.0f, 80.0f, 30.0f, 3.0f, 100.0f, false, kCharacterFet, -7.5f, kFetDrive), // "Hi-Hat"
        row (4.5f, 3.0f, 1.5f, 6.0f, 3.0f, 4.0f, 25.0f, 80.0f, 150.0f, 30.0f, 3.0f, 100.0f, false, kCharacterFet, -7.5f, kFetDrive), // "Toms"
        row (4.0f, 2.5f, 1.5f, 4.5f, 4.0f, 8.0f, 35.0f, 80.0f, 170.0f, 30.0f, 5.0f, 60.0f, false, kCharacterFet, -7.5f, kFetDrive), // "OH-Room"
        row (4.0f, 2.0f, 1.5f, 4.0f, 4.0f, 10.0f, 35.0f, 100.0f, 150.0f, 60.0f, 5.0f, 55.0f, true, kCharacterFet, -7.5f, kFetDrive), // "Full Kit"
        row (3.0f, 1.8f, 1.2f, 3.5f, 4.0f, 10.0f, 35.0f, 100.0f, 150.0f, 60.0f, 6.0f, 70.0f, true, kCharacterFet, -7.5f, kFetDrive), // "Loop"

        // Percussion
        row (4.5f, 2.5f, 1.5f, 5.0f, 3.0f, 4.0f, 25.0f, 60.0f, 140.0f, 30.0f, 3.0f, 100.0f, false, kCharacterFet, -9.5f, kFetDrive), // "Hand Drum"
        row (3.0f, 2.5f, 1.0f, 4.0f, 1.5f, 2.0f, 12.0f, 40.0f, 80.0f, 30.0f, 3.0f, 100.0f, false, kCharacterFet, -9.5f, kFetDrive), // "Shaker-Tamb"
        row (3.5f, 2.5f, 1.5f, 4.5f, 1.0f, 1.0f, 8.0f, 30.0f, 60.0f, 20.0f, 2.0f, 100.0f, false, kCharacterFet, -9.5f, kFetDrive), // "Wood-Click"
        row (3.5f, 2.2f, 1.3f, 4.0f, 2.5f, 5.0f, 30.0f, 80.0f, 180.0f, 50.0f, 5.0f, 100.0f, false, kCharacterOpto, -9.5f, kFetDrive), // "Mallet"
        row (4.5f, 2.5f, 1.5f, 5.0f, 3.5f, 10.0f, 40.0f, 120.0f, 200.0f, 70.0f, 6.0f, 100.0f, false, kCharacterFet, -9.5f, kFetDrive), // "Low Perc"
        row (3.0f, 2.0f, 1.0f, 3.5f, 2.0f, 3.0f, 20.0f, 150.0f, 250.0f, 80.0f, 6.0f, 100.0f, false, kCharacterFet, -9.5f, kFetDrive), // "Metal"
        row (4.0f, 2.0f, 1.5f, 4.0f, 4.0f, 8.0f, 35.0f, 80.0f, 150.0f, 30.0f, 5.0f, 70.0f, true, kCharacterVca, -9.5f, kFetDrive), // "Full Perc"

        // Bass
        row (4.5f, 3.0f, 2.0f, 5.0f, 1.1f, 9.0f, 40.0f, 80.0f, 100.0f, 50.0f, 5.0f, 100.0f, false, kCharacterOpto, -2.0f, kTube), // "Finger-Pick"
        row (6.0f, 3.5f, 2.0f, 6.0f, 0.7f, 5.0f, 40.0f, 80.0f, 100.0f, 50.0f, 5.0f, 100.0f, false, kCharacterFet, -2.0f, kTube), // "Slap"
        row (4.0f, 2.5f, 1.5f, 4.5f, 1.5f, 12.0f, 45.0f, 120.0f, 180.0f, 70.0f, 8.0f, 100.0f, false, kCharacterOpto, -2.0f, kTube), // "DI"
        row (3.5f, 2.5f, 1.5f, 4.0f, 1.2f, 10.0f, 40.0f, 80.0f, 100.0f, 50.0f, 5.0f, 100.0f, false, kCharacterVca, -2.0f, kTube), // "Synth"
        row (4.5f, 3.0f, 2.0f, 5.0f, 2.0f, 15.0f, 60.0f, 150.0f, 250.0f, 80.0f, 6.0f, 100.0f, false, kCharacterOpto, -2.0f, kTube), // "808-Sub"

        // Guitar
        row (2.5f, 2.0f, 1.0f, 3.5f, 1.5f, 5.0f, 50.0f, 60.0f, 140.0f, 40.0f, 6.0f, 100.0f, false, kCharacterOpto, -9.5f, kFetDrive), // "Lead"
        row (4.5f, 3.0f, 2.0f, 6.0f, 1.5f, 8.0f, 50.0f, 60.0f, 140.0f, 40.0f, 5.0f, 100.0f, false, kCharacterOpto, -9.5f, kFetDrive), // "Clean"
        row (3.5f, 2.0f, 1.5f, 4.0f, 1.5f, 5.0f, 50.0f, 60.0f, 140.0f, 40.0f, 5.0f, 100.0f, false, kCharacterOpto, -9.5f, kFetDrive), // "Crunch"
        row (4.5f, 2.5f, 1.5f, 4.5f, 1.5f, 8.0f, 50.0f, 60.0f, 140.0f, 40.0f, 5.0f, 100.0f, false, kCharacterOpto, -9.5f, kFetDrive), // "Acoustic"
        row (4.0f, 2.5f, 1.5f, 4.5f, 2.0f, 8.0f, 40.0f, 120.0f, 200.0f, 60.0f, 9.0f, 100.0f, false, kCharacterOpto, -9.5f, kFetDrive), // "DI"

        // Piano
        row (4.5f, 2.0f, 1.5f, 4.0f, 1.5f, 8.0f, 60.0f, 100.0f, 200.0f, 60.0f, 6.0f, 100.0f, false, kCharacterOpto, -11.0f, kTape), // "Backing"
        row (2.5f, 1.8f, 1.0f, 3.0f, 1.5f, 8.0f, 60.0f, 100.0f, 200.0f, 60.0f, 8.0f, 100.0f, false, kCharacterOpto, -11.0f, kTape), // "Solo"

        // Keys
        row (4.0f, 2.2f, 1.6f, 4.5f, 1.5f, 5.0f, 50.0f, 80.0f, 170.0f, 50.0f, 5.0f, 100.0f, false, kCharacterOpto, -10.0f, kTape), // "EP"
        row (3.5f, 2.0f, 1.0f, 3.5f, 3.0f, 15.0f, 60.0f, 150.0f, 250.0f, 50.0f, 5.0f, 100.0f, false, kCharacterOpto, -10.0f, kTape), // "Organ"
        row (4.5f, 2.2f, 1.6f, 4.5f, 0.8f, 3.0f, 50.0f, 80.0f, 170.0f, 50.0f, 5.0f, 100.0f, false, kCharacterFet, -10.0f, kTape), // "Clav"

        // Synth
        row (3.0f, 1.8f, 1.0f, 3.0f, 4.0f, 20.0f, 60.0f, 150.0f, 250.0f, 40.0f, 8.0f, 100.0f, false, kCharacterOpto, -4.5f, kTube), // "Pad"
        row (4.5f, 2.8f, 1.7f, 5.0f, 1.5f, 3.0f, 30.0f, 60.0f, 120.0f, 40.0f, 4.0f, 100.0f, false, kCharacterFet, -4.5f, kTube), // "Pluck"
        row (4.5f, 2.5f, 1.5f, 4.5f, 2.0f, 5.0f, 60.0f, 120.0f, 170.0f, 40.0f, 5.0f, 100.0f, false, kCharacterVca, -4.5f, kTube), // "Lead"
        row (4.0f, 2.5f, 1.5f, 4.5f, 1.5f, 5.0f, 60.0f, 50.0f, 100.0f, 40.0f, 4.0f, 100.0f, false, kCharacterVca, -4.5f, kTube), // "Arp"

        // Strings
        row (2.975f, 2.0f, 1.5f, 4.0f, 2.25f, 12.0f, 80.0f, 150.0f, 250.0f, 80.0f, 8.0f, 100.0f, false, kCharacterOpto, -5.5f, kTube), // "Legato"
        row (4.375f, 2.0f, 1.5f, 4.0f, 1.05f, 5.0f, 80.0f, 105.0f, 175.0f, 80.0f, 8.0f, 100.0f, false, kCharacterOpto, -5.5f, kTube), // "Staccato"
        row (3.15f, 2.0f, 1.2f, 4.0f, 1.5f, 12.0f, 80.0f, 180.0f, 300.0f, 80.0f, 10.0f, 85.0f, false, kCharacterOpto, -5.5f, kTube), // "Section"

        // Brass
        row (3.4f, 2.2f, 1.6f, 4.5f, 1.8f, 8.0f, 60.0f, 100.0f, 200.0f, 60.0f, 7.0f, 100.0f, false, kCharacterOpto, -4.0f, kTube), // "Legato"
        row (5.0f, 2.2f, 1.6f, 4.5f, 0.84f, 5.0f, 60.0f, 70.0f, 140.0f, 60.0f, 7.0f, 100.0f, false, kCharacterOpto, -4.0f, kTube), // "Staccato"
        row (3.6f, 2.2f, 1.28f, 4.5f, 1.2f, 8.0f, 60.0f, 120.0f, 240.0f, 60.0f, 9.0f, 85.0f, false, kCharacterVca, -4.0f, kTube), // "Section"

        // Woodwind
        row (2.975f, 2.0f, 1.5f, 4.0f, 1.95f, 8.0f, 60.0f, 100.0f, 200.0f, 60.0f, 7.0f, 100.0f, false, kCharacterOpto, -5.5f, kTube), // "Legato"
        row (4.375f, 2.0f, 1.5f, 4.0f, 0.91f, 5.0f, 60.0f, 70.0f, 140.0f, 60.0f, 7.0f, 100.0f, false, kCharacterOpto, -5.5f, kTube), // "Staccato"
        row (3.15f, 2.0f, 1.2f, 4.0f, 1.3f, 8.0f, 60.0f, 120.0f, 240.0f, 60.0f, 9.0f, 85.0f, false, kCharacterOpto, -5.5f, kTube), // "Section"

        // MIX
        row (2.5f, 1.6f, 0.9f, 2.5f, 2.5f, 20.0f, 45.0f, 150.0f, 150.0f, 100.0f, 9.0f, 70.0f, true, kCharacterVca, -11.5f, kTape), // "Bus"
        row (1.5f, 1.3f, 0.7f, 2.0f, 2.5f, 25.0f, 45.0f, 150.0f, 150.0f, 100.0f, 10.0f, 70.0f, true, kCharacterVca, -11.5f, kTape), // "Master"
    };

    // Index of each source's first row in kProfiles.
    constexpr int kFirstRow[kSources] = { 0, 3, 5, 12, 19, 24, 29, 31, 34, 38, 41, 44, 47 };
    static_assert (std::size (kProfiles) == 49, "one row per source and detail");
} // namespace

SourceProfile profileFor (int source, int nuance)
{
    // Any source outside the Source parameter's range reads as Universal, like its name list.
    if (source < 0 || source >= kSources)
        source = 0;

    nuance = clampNuance (source, nuance);
    return kProfiles[kFirstRow[source] + nuance];
}
} // namespace vx9
