#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace vx9http
{
/** Why a watchdog cancelled its stream. */
enum WatchdogReason : int
{
    kReasonNone = 0,
    kReasonDeadline = 1,
    kReasonNoInstance = 2
};

/** The thread "VX9_NetWatchdog" that cancels one web stream when its deadline passes or when no
    plug-in instance is live any more, so that a blocking exchange on another thread ends. It
    looks every kPollMs; once it has cancelled (and set reason) it ends. The stream must outlive
    the watchdog; destroying the watchdog stops its thread without touching the stream. */
class StreamWatchdog : public juce::Thread
{
public:
    /** How often the thread looks at the clock and the instance count, in ms. */
    static constexpr int kPollMs = 25;
    /** Longest wait of the destructor for the thread to end, in ms. */
    static constexpr int kStopTimeoutMs = 3000;

    /** deadlineMs is a juce::Time::getMillisecondCounter() value. */
    StreamWatchdog (juce::WebInputStream& stream, juce::uint32 deadlineMs);
    ~StreamWatchdog() override;

    /** Why the stream was cancelled (a WatchdogReason); kReasonNone while it was not. */
    std::atomic<int> reason { kReasonNone };

    void run() override;

private:
    juce::WebInputStream& stream;
    const juce::uint32 deadlineMs;

    JUCE_DECLARE_NON_COPYABLE (StreamWatchdog)
};
} // namespace vx9http
