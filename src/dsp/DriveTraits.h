#pragma once

#include "dsp/Hysteresis.h"

namespace vx9
{
/** The operating point D of the curve at no drive; each type moves it towards its own at full
    drive. */
inline constexpr float kRestingDriveScale = 0.75f;

/** The applied settings of a drive stage: the type's constants scaled by the amount, and the
    coefficients of the three-halves-power curve derived from its upper knee. */
struct DriveTraits
{
    float amount = 0.0f; ///< 0 to 1
    /** Operating point: kRestingDriveScale at no drive, the type's w at full drive. */
    float driveScale = kRestingDriveScale;
    float sagDepth = 0.35f;  ///< largest relative drop of the operating point
    float sagKnee = 0.15f;   ///< envelope level at which half the sag applies
    float symmetry = 0.0f;   ///< 0 single-ended (asymmetric), 1 push-pull (odd-symmetric)
    float toneAmount = 0.0f; ///< share of the 9 kHz low-pass
    bool useLowpassedEnvelope = false;
    int stages = 2; ///< times the curve is applied
    float dcCornerHz = 80.0f;
    int oversampling = 16;
    float hysteresisMix = 0.0f;
    HysteresisParams hysteresis {};
    float upperKnee = 2.4f; ///< t: start of the soft upper knee
    float c = 0.0f;         ///< t^1.5
    float dPrime = 0.0f;    ///< 1.5 sqrt (t), the slope at t
    float e = 0.0f;         ///< 0.44 D'
    float cdE = 0.0f;       ///< C + D' - E, the curve at the end of the knee
    float tailSlope = 0.0f; ///< 0.12 D'
    float b = 0.0f;         ///< 0.4 t^2.5, the antiderivative at t
    float bTail = 0.0f;     ///< B + C + D'/2 - E/3, the antiderivative at the end of the knee
    static constexpr float kAntiderivativeAtOne = 0.4f;
};

/** Traits of a drive type (a DriveType; any other value TUBE) at an amount. */
DriveTraits makeDriveTraits (int type, float amount) noexcept;
} // namespace vx9
