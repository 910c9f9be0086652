#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace vx9
{
/** The two positions the q-quantile of n ascending values reads (n >= 1): floor ((n - 1) q) and
    the one after it (the last at most). */
inline std::pair<std::size_t, std::size_t> quantilePositions (std::size_t n, double q) noexcept
{
    const auto lower = (std::size_t) std::floor ((double) (n - 1) * q);
    return { lower, std::min (lower + 1, n - 1) };
}

/** The q-quantile from the values at quantilePositions (n, q): linear between them at the
    position (n - 1) q. */
inline float interpolateQuantile (float lowerValue, float upperValue, std::size_t lowerPosition, std::size_t n,
                                  double q) noexcept
{
    const double t = (double) (n - 1) * q - (double) lowerPosition;
    return (float) ((double) lowerValue * (1.0 - t) + (double) upperValue * t);
}

/** The interpolated q-quantile of ascending values (n >= 1); 0 for none. */
inline float quantile (const std::vector<float>& sorted, double q) noexcept
{
    if (sorted.empty())
        return 0.0f;
    const auto [lower, upper] = quantilePositions (sorted.size(), q);
    return interpolateQuantile (sorted[lower], sorted[upper], lower, sorted.size(), q);
}
} // namespace vx9
