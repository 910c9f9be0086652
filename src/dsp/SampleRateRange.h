#pragma once

namespace vx9
{
/** The lowest sample rate (Hz) the processing and the analysis prepare for; a lower rate is taken
    as this one. */
inline constexpr double kLowestSampleRate = 8000.0;

/** The highest sample rate (Hz) VX-9 is made and tested for. Buffers that follow the rate (the
    drive's oversampling, Learn's capture and trace) are bounded by it. */
inline constexpr double kHighestSampleRate = 768000.0;
} // namespace vx9
