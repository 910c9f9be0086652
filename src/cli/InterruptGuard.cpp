/*
 * Signals set a file-scope flag. The guard installs the handler for SIGINT and SIGTERM, keeps the
 * old actions to put back, and check polls the flag.
 */
#include "cli/InterruptGuard.h"

#include "cli/CommandLine.h"

namespace vx9::cli
{
namespace
{
volatile std::sig_atomic_t interruptSignal = 0;

extern "C" void onInterrupt (int signal)
{
    interruptSignal = signal;
}
} // namespace

InterruptGuard::InterruptGuard()
{
    // Reset here so that a signal caught under an earlier guard does not end this run.
    interruptSignal = 0;
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, &previousInt);
    sigaction (SIGTERM, &action, &previousTerm);
}

InterruptGuard::~InterruptGuard()
{
    sigaction (SIGINT, &previousInt, nullptr);
    sigaction (SIGTERM, &previousTerm, nullptr);
}

void InterruptGuard::check()
{
    if (interruptSignal != 0)
        throw Failure ("interrupted; no output written", kExitInterrupted);
}
} // namespace vx9::cli
