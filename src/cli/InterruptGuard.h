#pragma once

#include <csignal>

namespace vx9::cli
{
/** Turns SIGINT and SIGTERM into a flag for as long as it lives, so that an interrupted run
    unwinds normally and removes its temporary file. Restores the previous handlers. */
class InterruptGuard
{
public:
    InterruptGuard();
    ~InterruptGuard();

    /** Throws Failure (exit 130) if a signal arrived since construction. */
    static void check();

private:
    struct sigaction previousInt = {}, previousTerm = {};
};
} // namespace vx9::cli
