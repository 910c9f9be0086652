#pragma once

#include "dsp/CompressorSettings.h"
#include "learn/LearnResult.h"
#include "learn/LevelTrace.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vx9
{
/** Threshold offsets (dB) at which the makeup curve is fitted around the learned threshold. */
inline constexpr std::array<float, 12> kMakeupSweepOffsetsDb { -18.0f, -12.0f, -9.0f, -6.0f, -4.0f, -2.0f,
                                                               0.0f,   2.0f,   4.0f,  6.0f,  9.0f,  12.0f };

/** Limits a curve's corrections (all but the first point) to -12..12 dB. Applied to every curve
    read back from a saved state. Pure. */
inline void limitMakeupCurve (MakeupCurve& curve) noexcept
{
    for (int i = 1; i < kMakeupCurvePoints; ++i)
        curve.correctionDb[(size_t) i] = std::clamp (curve.correctionDb[(size_t) i], -12.0f, 12.0f);
}
} // namespace vx9
