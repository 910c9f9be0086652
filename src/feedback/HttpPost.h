#pragma once

#include <juce_core/juce_core.h>

namespace vx9http
{
/** How one exchange ends (Response::status). */
enum ExchangeStatus : int
{
    /** The exchange ran to its end: httpCode and body hold the reply. */
    kExchangeComplete = 0,
    /** No connection, or it failed before a reply came. */
    kConnectFailed = 1,
    /** The reply grew larger than Limits::maxResponseBytes; nothing of it is kept. */
    kResponseTooLarge = 2,
    /** The watchdog cancelled the exchange at its deadline. */
    kDeadlinePassed = 3,
    /** No plug-in instance was live: nothing was sent, or the exchange was cancelled. */
    kNoLiveInstance = 4
};

/** Bounds of one exchange. */
struct Limits
{
    /** The whole exchange, connection to last byte, in ms. */
    int totalTimeoutMs = 0;
    /** Connection time-out handed to the stream, in ms (the stream counts whole seconds, and
        also gives up when data flows slower than 100 bytes/s for that long). */
    int connectTimeoutMs = 0;
    /** The largest reply body kept, in bytes. */
    juce::uint64 maxResponseBytes = 0;
};

/** What came of one exchange. */
struct Response
{
    /** An ExchangeStatus. */
    int status = kConnectFailed;
    /** The reply's HTTP status code; 0 when none came. */
    int httpCode = 0;
    /** The reply's body as UTF-8 text, only when status is kExchangeComplete. */
    juce::String body;
};

/** POSTs json (as UTF-8, "Content-Type: application/json") to url and reads the reply, within
    limits. Follows no redirect: a redirect is a reply like any other. Certificates are checked
    (the stream's default). A StreamWatchdog cancels the exchange at the deadline or when the
    last plug-in instance goes; with none live at the start nothing is sent. Blocks; never the
    message thread. */
Response postJson (const juce::String& url, const juce::String& json, const Limits& limits);
} // namespace vx9http
