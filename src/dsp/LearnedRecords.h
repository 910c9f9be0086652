#pragma once

#include <array>

namespace vx9
{
/** Breakpoints per makeup curve. */
inline constexpr int kMakeupCurvePoints = 13;

/** The learned makeup correction of one character: at each static gain-reduction estimate
    (dB, non-decreasing, the first 0) the correction in dB to add to it. A valid curve starts
    at (0, 0). */
struct MakeupCurve
{
    bool valid = false;
    std::array<float, kMakeupCurvePoints> grDb {};
    std::array<float, kMakeupCurvePoints> correctionDb {};
};

/** Drive amounts (percent) at which the drive EQ table holds a makeup value. */
inline constexpr std::array<float, 5> kDriveEqAmountPct { 0.0f, 10.0f, 25.0f, 50.0f, 100.0f };
inline constexpr int kDriveTypes = 4;

/** Per drive type (by DriveType, see CompressorSettings.h) and per drive amount of
    kDriveEqAmountPct, the gain in dB to add to the driven signal. The 0 % entry is always 0. */
struct DriveEqTable
{
    bool valid = false;
    std::array<std::array<float, kDriveEqAmountPct.size()>, kDriveTypes> makeupDb {};
};

/** Bins of the level histogram: bin i stands for a mean-square level of (i - 80) + 0.5 dBFS. */
inline constexpr int kLevelHistBins = 81;

/** Distribution of the learned material's level: per bin its share of the energy (weights sum
    to 1) and its peak-to-mean-square difference in dB. */
struct LevelHistogram
{
    bool valid = false;
    std::array<float, kLevelHistBins> weight {};
    std::array<float, kLevelHistBins> crestDb {};
};

/** What Learn hands to the audio path: the makeup curves of OPTO, FET and VCA (in that order),
    the level histogram and the drive EQ table. The all-zero record is the invalid profile. */
struct LoudnessProfile
{
    bool valid = false;
    std::array<MakeupCurve, 3> makeupCurves {};
    LevelHistogram makeupHist {};
    DriveEqTable driveEq {};
};
} // namespace vx9
