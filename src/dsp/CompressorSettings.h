#pragma once

#include "dsp/LearnedRecords.h"

namespace vx9
{
/** Character values of the compressor. Any value other than 1 or 2 behaves as VCA. */
enum Character : int
{
    kCharacterAuto = 0,
    kCharacterOpto = 1,
    kCharacterFet = 2,
    kCharacterVca = 3
};

/** The knee control's full scale: at 100 % the knee is this many dB wide. */
inline constexpr float kKneeFullScaleDb = 24.0f;

/** The knee width in dB of a knee control setting in percent. */
inline float kneeDbOfPercent (float percent) noexcept
{
    return percent * 0.01f * kKneeFullScaleDb;
}

/** The knee control setting in percent of a knee width in dB. */
inline float kneePercentOfDb (float kneeDb) noexcept
{
    return kneeDb / kKneeFullScaleDb * 100.0f;
}

/** Drive types, in the order of the Drive Type parameter's choices; kDriveTypes counts them. */
enum DriveType : int
{
    kDriveTube = 0,
    kDriveTransformer = 1,
    kDriveTape = 2,
    kDriveFet = 3
};
static_assert (kDriveFet + 1 == kDriveTypes, "one named value per drive type");

/** The slot of a character's curve in LoudnessProfile::makeupCurves (OPTO, FET, VCA); a value
    outside OPTO..VCA takes the nearest one's. */
inline constexpr int makeupCurveSlot (int character) noexcept
{
    const int held = character < kCharacterOpto ? kCharacterOpto
                                                : (character > kCharacterVca ? kCharacterVca : character);
    return held - kCharacterOpto;
}

/** Everything the compressor core needs for one block: a plain record, copied by value. */
struct CompressorSettings
{
    float thresholdDb = -18.0f; ///< dBFS
    float ratio = 4.0f;         ///< N:1
    float attackMs = 10.0f;
    float releaseMs = 200.0f;
    float kneeDb = 6.0f; ///< knee width in dB
    float mix = 1.0f;    ///< wet share, 0 to 1
    float outputDb = 0.0f;
    bool autoMakeup = true;
    bool autoRelease = false;
    int character = kCharacterVca; ///< a Character other than AUTO
    bool hasProfile = false;
    bool levelHistValid = false;
    std::array<float, kLevelHistBins> levelHistWeight {};
    std::array<float, kLevelHistBins> levelHistCrestDb {};
    MakeupCurve makeupCurve {};
    bool driveOn = false;
    float drive = 0.0f;         ///< percent, 0 to 100
    int driveType = kDriveTube; ///< a DriveType
    DriveEqTable driveEq {};
};
} // namespace vx9
