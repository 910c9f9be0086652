#pragma once

#include "dsp/CompressorSettings.h"

#include <array>

namespace vx9
{
/** The sources of the Learn source menu: the Source parameter's values, in the order of its
    choices (Universal is 0, MIX 12). kSources counts them. */
enum Source : int
{
    kSourceUniversal = 0,
    kSourceVocal,
    kSourceDrum,
    kSourcePercussion,
    kSourceBass,
    kSourceGuitar,
    kSourcePiano,
    kSourceKeys,
    kSourceSynth,
    kSourceStrings,
    kSourceBrass,
    kSourceWoodwind,
    kSourceMix
};
inline constexpr int kSources = 13;
static_assert (kSourceMix + 1 == kSources, "one named value per source");

/** The hand-tuned starting point of a Learn for one source and detail (nuance): the values
    that the decision bends with the measurements. Times in ms, levels and knee in dB, mix in
    percent. A plain value record; the defaults are the Universal "Natural" profile. */
struct SourceProfile
{
    /** Default TARGET gain reduction, dB. */
    float targetDb = 4.0f;
    /** Ratio rule: base ratio, the span added over a 2..14 dB level spread, and the ceiling. */
    float ratioBase = 2.5f;
    float ratioSpan = 1.5f;
    float ratioMax = 5.0f;
    /** Attack rule: factor on the measured rise time, and the bounds it is held in (ms). */
    float attackScale = 2.0f;
    float attackMinMs = 10.0f;
    float attackMaxMs = 40.0f;
    /** Release rule: base, the span added over 30..300 ms of decay, and the floor (ms). */
    float releaseBaseMs = 80.0f;
    float releaseSpanMs = 140.0f;
    float releaseMinMs = 40.0f;
    /** Knee width before the crest and character adjustments, dB. */
    float kneeBaseDb = 6.0f;
    /** Mix the decision starts from; 100 for every source, percent. */
    float mixBase = 100.0f;
    /** Lowest mix the decision may choose, percent. */
    float mixMin = 100.0f;
    /** Program-dependent release is switched on. */
    bool autoRelease = false;
    /** Preferred compressor character: a Character other than AUTO. */
    int character = kCharacterVca;
    /** Drive depth before the crest adjustment, dB. */
    float driveBaseDb = -4.5f;
    /** Drive model, a DriveType. */
    int driveType = kDriveTube;
};

/** The profile of a source (a Source; any other index reads as Universal) and a detail, the
    detail clamped to the source's list of nuance names. Pure; any thread. */
SourceProfile profileFor (int source, int nuance);

/** Number of drive amounts in a row of kDriveDepthDb. */
inline constexpr int kDriveDepthSteps = 20;

/** Per drive type (by DriveType), the drive depth in dB that the drive stage reaches at a drive
    amount of 5 x (i + 1) percent; the 100 % entry is 0 dB. */
inline constexpr std::array<std::array<float, kDriveDepthSteps>, kDriveTypes> kDriveDepthDb { {
    // TUBE
    { -33.6f, -26.6f, -22.1f, -18.6f, -15.7f, -13.2f, -10.9f, -9.1f, -7.7f, -6.9f,
      -6.3f,  -5.8f,  -5.3f,  -4.8f,  -4.2f,  -3.6f,  -2.9f,  -2.1f, -1.2f, 0.0f },
    // TRANSFORMER
    { -53.1f, -43.7f, -37.3f, -31.5f, -25.8f, -21.4f, -18.1f, -15.6f, -13.7f, -12.1f,
      -10.8f, -9.7f,  -8.7f,  -7.7f,  -6.6f,  -5.5f,  -4.3f,  -3.0f,  -1.6f,  0.0f },
    // TAPE
    { -39.6f, -32.6f, -28.2f, -24.9f, -22.3f, -19.8f, -17.5f, -15.4f, -13.6f, -12.0f,
      -10.6f, -9.4f,  -8.3f,  -7.2f,  -6.1f,  -5.0f,  -3.8f,  -2.6f,  -1.3f,  0.0f },
    // FET
    { -55.3f, -45.4f, -37.0f, -30.4f, -25.4f, -21.5f, -18.6f, -16.2f, -14.2f, -12.6f,
      -11.3f, -10.0f, -8.8f,  -7.6f,  -6.4f,  -5.2f,  -4.0f,  -2.7f,  -1.4f,  0.0f },
} };
} // namespace vx9
