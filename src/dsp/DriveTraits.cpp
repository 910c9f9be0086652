#include "dsp/DriveTraits.h"

#include "dsp/CompressorSettings.h"

#include <algorithm>
#include <cmath>

namespace vx9
{
namespace
{
struct TypeConstants
{
    float sagKnee, sagDepth, fullDriveScale, upperKnee, dcCornerHz;
    int oversampling;
    float hysteresisMix;
    HysteresisParams hysteresis;
    float tone, symmetry;
    int stages;
    bool lowpassedEnvelope;
};

// TUBE, TRANSFORMER, TAPE, FET.
constexpr TypeConstants kTypes[kDriveTypes] = {
    { 0.15f, 0.35f, 0.1f, 2.4f, 80.0f, 16, 0.0f, { 1.0f, 0.0f, 1.0f, 1.0f }, 0.0f, 0.0f, 2, false },
    { 0.036f, 0.9f, 0.0654f, 1.8f, 20.0f, 16, 0.85f, { 0.14f, 0.0016f, 0.045f, 0.25f }, 0.15f, 1.0f, 3, true },
    { 0.15f, 0.35f, 0.0703f, 1.8f, 60.0f, 32, 0.85f, { 0.16f, 0.0016f, 0.03f, 0.4f }, 0.6f, 0.68f, 3, false },
    { 0.15f, 0.35f, 0.07f, 1.6f, 20.0f, 16, 0.0f, { 1.0f, 0.0f, 1.0f, 1.0f }, 0.0f, 1.0f, 3, false },
};
} // namespace

DriveTraits makeDriveTraits (int type, float amount) noexcept
{
    const auto& k = kTypes[(type >= kDriveTransformer && type <= kDriveFet) ? type : kDriveTube];
    DriveTraits t;
    t.amount = std::clamp (amount, 0.0f, 1.0f);
    t.driveScale = 0.75f * std::pow (k.fullDriveScale / 0.75f, t.amount);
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
