/*
 * The watchdog thread polls the live-instance count and the deadline every kPollMs. On the first
 * hit it stores the reason, cancels the stream and ends. The destructor wakes it and waits up to
 * kStopTimeoutMs for it to finish.
 */
#include "feedback/StreamWatchdog.h"

#include "feedback/ShutdownGuard.h"

namespace vx9http
{
StreamWatchdog::StreamWatchdog (juce::WebInputStream& streamToWatch, juce::uint32 deadline)
    : juce::Thread ("VX9_NetWatchdog"), stream (streamToWatch), deadlineMs (deadline)
{
}

StreamWatchdog::~StreamWatchdog()
{
    signalThreadShouldExit();
    // Wakes the wait, so the thread ends without sitting out a full kPollMs.
    notify();
    stopThread (kStopTimeoutMs);
}

void StreamWatchdog::run()
{
    while (! threadShouldExit())
    {
        int found = kReasonNone;
        // The instance count is checked first, so when both conditions hold the reason is
        // kReasonNoInstance.
        if (VX9ShutdownGuard::liveCount().load() == 0)
            found = kReasonNoInstance;
        // The millisecond counter wraps every 49.7 days; the signed difference stays right
        // across the wrap.
        else if ((juce::int32) (juce::Time::getMillisecondCounter() - deadlineMs) >= 0)
            found = kReasonDeadline;

        if (found == kReasonNone)
        {
            wait (kPollMs);
            continue;
        }
        // The reason is stored before the cancel, so the blocked call finds it set once it
        // returns.
        reason.store (found);
        stream.cancel();
        return;
    }
}
} // namespace vx9http
