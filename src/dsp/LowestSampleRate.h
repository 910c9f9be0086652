#pragma once

namespace vx9
{
/** The lowest sample rate (Hz) the processing and the analysis prepare for; a lower rate is taken
    as this one. */
inline constexpr double kLowestSampleRate = 8000.0;
} // namespace vx9
