#pragma once

#include <atomic>

/** Counts the live plug-in instances of the process; background network work stops while the
    count is 0. */
class VX9ShutdownGuard
{
public:
    VX9ShutdownGuard() noexcept { liveCount().fetch_add (1); }
    ~VX9ShutdownGuard() { liveCount().fetch_sub (1); }
    VX9ShutdownGuard (const VX9ShutdownGuard&) = delete;
    VX9ShutdownGuard& operator= (const VX9ShutdownGuard&) = delete;

    static std::atomic<int>& liveCount() noexcept
    {
        static std::atomic<int> count { 0 };
        return count;
    }
};
