/*
 * Performs one blocking JSON POST and reads the reply into a Response. A StreamWatchdog is started
 * before the connection and watches the same stream, so a hanging connect or read ends at the
 * deadline or once the last instance is gone. After a cancel the watchdog's reason, not the
 * stream's error, decides the status. The watchdog is destroyed before the stream it refers to.
 */
#include "feedback/HttpPost.h"

#include "feedback/ShutdownGuard.h"
#include "feedback/StreamWatchdog.h"

#include <memory>

namespace vx9http
{
namespace
{
/** The most read from the stream at once, in bytes. */
constexpr int kReadChunkBytes = 1024;

// A cancelled exchange reports why it ended, rather than as a connection failure or a cut-short
// reply. With kReasonNone the caller's status stands.
int statusAfterCancel (int reason, int otherwise)
{
    switch (reason)
    {
        case kReasonDeadline: return kDeadlinePassed;
        case kReasonNoInstance: return kNoLiveInstance;
        default: return otherwise;
    }
}
} // namespace

Response postJson (const juce::String& url, const juce::String& json, const Limits& limits)
{
    Response response;
    // Checked before anything is built, so with no live instance nothing is sent.
    if (VX9ShutdownGuard::liveCount().load() == 0)
    {
        response.status = kNoLiveInstance;
        return response;
    }
    // The deadline is taken before connecting, so the connection's own time counts against
    // totalTimeoutMs.
    const auto deadlineMs = juce::Time::getMillisecondCounter() + (juce::uint32) limits.totalTimeoutMs;

    const auto utf8 = json.toUTF8();
    // getNumBytesAsUTF8 excludes the terminator, so the body holds exactly the JSON's bytes.
    const juce::MemoryBlock body (utf8.getAddress(), json.getNumBytesAsUTF8());
    const auto address = juce::URL (url).withPOSTData (body);
    auto stream = std::make_unique<juce::WebInputStream> (address, true);
    stream->withExtraHeaders ("Content-Type: application/json")
        .withConnectionTimeout (limits.connectTimeoutMs)
        .withNumRedirectsToFollow (0);

    // The watchdog is started before connect so that a connect that hangs is cancelled too.
    auto watchdog = std::make_unique<StreamWatchdog> (*stream, deadlineMs);
    watchdog->startThread();

    // With curl, connect() also succeeds when the connection was refused or broke before a
    // reply; the stream then reports the error.
    if (! stream->connect (nullptr) || stream->isError())
    {
        response.status = statusAfterCancel (watchdog->reason.load(), kConnectFailed);
    }
    else
    {
        response.httpCode = stream->getStatusCode();
        juce::MemoryBlock received;
        bool tooLarge = false;
        while (! stream->isExhausted())
        {
            char chunk[kReadChunkBytes];
            const int got = stream->read (chunk, kReadChunkBytes);
            // A read of nothing or an error ends the loop: end of data, a failure or the
            // watchdog's cancel.
            if (got < 1)
                break;
            received.append (chunk, (size_t) got);
            // The size is checked after each append, so received can exceed maxResponseBytes by up
            // to one chunk before it is dropped.
            if ((juce::uint64) received.getSize() > limits.maxResponseBytes)
            {
                tooLarge = true;
                received.reset();
                break;
            }
        }

        if (tooLarge)
            response.status = kResponseTooLarge;
        else
            response.status = statusAfterCancel (watchdog->reason.load(), kExchangeComplete);
        if (response.status == kExchangeComplete)
            response.body = received.toString();
    }

    // The watchdog goes first because it holds a reference to the stream.
    watchdog.reset();
    stream.reset();
    return response;
}
} // namespace vx9http
