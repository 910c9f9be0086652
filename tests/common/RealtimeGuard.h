#pragma once

#include <cstddef>

namespace vx9test
{
/** Counts heap allocations and blocking lock calls made by the current thread while alive.
    The test binary replaces the global allocation functions and interposes the pthread lock
    calls, so anything that allocates or may block is seen, wherever it comes from. */
class RealtimeGuard
{
public:
    RealtimeGuard();
    ~RealtimeGuard();

    std::size_t allocations() const;
    std::size_t blockingCalls() const;
};
} // namespace vx9test
