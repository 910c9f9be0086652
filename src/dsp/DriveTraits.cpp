#include "dsp/DriveTraits.h"

#include "dsp/CompressorSettings.h"

#include <algorithm>
#include <cmath>

namespace vx9
{
namespace
{
/** What sets one drive type apart, in the order of the columns of kTypes. */
struct TypeConstants
{
    float sagKnee;               ///< level (linear, of the level follower) at which half the sag applies
    float sagDepth;              ///< largest relative drop of the operating point, 0 to 1
    float fullDriveScale;        ///< operating point w at full drive (kRestingDriveScale at none)
    float upperKnee;             ///< t: curve input (1 without signal) where the upper knee starts
    float dcCornerHz;            ///< corner of the DC blocker on the difference signal, Hz
    int oversampling;            ///< 16 or 32 times the sample rate
    float hysteresisMix;         ///< share of the hysteresis at full drive, 0 to 1
    HysteresisParams hysteresis; ///< Jiles-Atherton shape a, coupling alpha, pinning k, reversibility c
    float tone;                  ///< share of the 9 kHz low-pass at full drive, 0 to 1
    float symmetry;              ///< 0 single-ended (asymmetric), 1 push-pull (odd-symmetric)
    int stages;                  ///< times the curve is applied in cascade
    bool lowpassedEnvelope;      ///< the operating point follows the 120 Hz low-passed level
};

/** The four drive types, by DriveType. Hysteresis { 1, 0, 1, 1 } is the unused default of the
    types without any. */
constexpr TypeConstants kTypes[kDriveTypes] = {
    // sagKnee, sagDepth, fullDriveScale, upperKnee, dcCornerHz, oversampling, hysteresisMix,
    // hysteresis { a, alpha, k, c }, tone, symmetry, stages, lowpassedEnvelope
    /* kDriveTube */
    { 0.15f, 0.35f, 0.1f, 2.4f, 80.0f, 16, 0.0f, { 1.0f, 0.0f, 1.0f, 1.0f }, 0.0f, 0.0f, 2, false },
    /* kDriveTransformer */
    { 0.036f, 0.9f, 0.0654f, 1.8f, 20.0f, 16, 0.85f, { 0.14f, 0.0016f, 0.045f, 0.25f }, 0.15f, 1.0f, 3, true },
    /* kDriveTape */
    { 0.15f, 0.35f, 0.0703f, 1.8f, 60.0f, 32, 0.85f, { 0.16f, 0.0016f, 0.03f, 0.4f }, 0.6f, 0.68f, 3, false },
    /* kDriveFet */
    { 0.15f, 0.35f, 0.07f, 1.6f, 20.0f, 16, 0.0f, { 1.0f, 0.0f, 1.0f, 1.0f }, 0.0f, 1.0f, 3, false },
};
} // namespace

DriveTraits makeDriveTraits (int type, float amount) noexcept
{
    const auto& k = kTypes[(type >= kDriveTransformer && type <= kDriveFet) ? type : kDriveTube];
    DriveTraits t;
    t.amount = std::clamp (amount, 0.0f, 1.0f);
    t.driveScale = kRestingDriveScale * std::pow (k.fullDriveScale / kRestingDriveScale, t.amount);
    t.sagDepth = k.sagDepth;
    t.sagKnee = k.sagKnee;
    t.symmetry = k.symmetry;
    t.toneAmount = k.tone * t.amount;
    t.useLowpassedEnvelope = k.lowpassedEnvelope;
    t.stages = k.stages;
    t.dcCornerHz = k.dcCornerHz;
    t.oversampling = k.oversampling;
    t.hysteresisMix = std::clamp (k.hysteresisMix * t.amount, 0.0f, 1.0f);
    t.hysteresis = k.hysteresis;
    t.upperKnee = k.upperKnee;

    const float knee = k.upperKnee;
    t.c = knee * std::sqrt (knee);
    t.dPrime = 1.5f * std::sqrt (knee);
    t.e = 0.44f * t.dPrime;
    t.cdE = t.c + t.dPrime - t.e;
    t.tailSlope = 0.12f * t.dPrime;
    t.b = 0.4f * knee * knee * std::sqrt (knee);
    t.bTail = t.b + t.c + 0.5f * t.dPrime - t.e / 3.0f;
    return t;
}
} // namespace vx9
