/*
 * Tests postJson against a local test server, with VX9ShutdownGuard's live count deciding whether
 * an exchange may run at all. With no live instance the call sends nothing and returns
 * kNoLiveInstance. With one instance, a reply body comes back whole, multi-byte UTF-8 included.
 * Destroying the last instance while the server stays silent cancels the exchange, and so does a
 * short deadline. Both cancellation tests record how long postJson took to return as a test
 * property instead of asserting on the timing.
 */
#include "feedback/FeedbackExchange.h"
#include "feedback/HttpPost.h"
#include "feedback/ServiceAddress.h"

#include "common/TestHttpServer.h"
#include "feedback/ShutdownGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
// A reply of kind neverAnswer: the server takes the request but never answers, so the exchange can
// only end by cancellation or by its deadline.
const vx9test::HttpReply kSilence { vx9test::HttpReply::Kind::neverAnswer, 0, {}, {}, 0, {} };
// Together with kMaxPolls, a wait lasts at most about 2000 x 5 ms = 10 s.
constexpr int kPollMs = 5;
/** Polls for the server's first request at most this many times. */
constexpr int kMaxPolls = 2000;

// Server base URL plus the service's feedback path, so each request goes to the same path postJson
// uses in production.
juce::String feedbackAddress (const vx9test::TestHttpServer& server)
{
    return juce::String (server.baseUrl()) + vx9feedback::kFeedbackPath;
}
} // namespace

TEST (HttpPost, NoLiveInstanceSendsNothing)
{
    // The refusal below depends on this count being 0; an instance leaked by an earlier test would
    // let the request through.
    ASSERT_EQ (VX9ShutdownGuard::liveCount().load(), 0) << "a test left a plug-in instance behind";
    vx9test::TestHttpServer server ({ vx9test::HttpReply::Kind::normal, 200, "{}", {}, 0, {} });

    const auto response = vx9http::postJson (feedbackAddress (server), "{}", vx9feedback::kServiceLimits);
    EXPECT_EQ (response.status, vx9http::kNoLiveInstance);
    EXPECT_EQ (response.httpCode, 0);
    EXPECT_TRUE (response.body.isEmpty());
    server.stop();
    // No request reached the server at all, so the refusal happened before anything was sent.
    EXPECT_TRUE (server.requests().empty());
}

TEST (HttpPost, ReplyKeptWhole)
{
    const VX9ShutdownGuard instance;
    // The body holds a two-byte UTF-8 character; comparing with fromUTF8 fails if the reply is
    // split or decoded byte by byte.
    vx9test::TestHttpServer server ({ vx9test::HttpReply::Kind::normal, 201, "{\"a\":\"\xC3\xA9\"}", {}, 0, {} });

    const auto response = vx9http::postJson (feedbackAddress (server), "{}", vx9feedback::kServiceLimits);
    EXPECT_EQ (response.status, vx9http::kExchangeComplete);
    EXPECT_EQ (response.httpCode, 201);
    EXPECT_EQ (response.body, juce::String::fromUTF8 ("{\"a\":\"\xC3\xA9\"}"));
}

TEST (HttpPost, LastInstanceGoingCancelsTheExchange)
{
    vx9test::TestHttpServer server (kSilence);
    auto instance = std::make_unique<VX9ShutdownGuard>();
    // The count must be exactly 1, so that resetting this instance makes the live count drop to
    // zero.
    ASSERT_EQ (VX9ShutdownGuard::liveCount().load(), 1) << "the test must hold the only instance";

    std::atomic<double> returnedMs { 0.0 };
    vx9http::Response response;
    // postJson blocks on the silent server, so it runs on its own thread while this thread removes
    // the instance.
    std::thread exchange ([&] {
        response = vx9http::postJson (feedbackAddress (server), "{}", vx9feedback::kServiceLimits);
        returnedMs = juce::Time::getMillisecondCounterHiRes();
    });
    // Waits until the server holds the request, so the instance goes away mid-exchange and not
    // before the exchange starts.
    for (int poll = 0; poll < kMaxPolls && server.requests().empty(); ++poll)
        juce::Thread::sleep (kPollMs);
    ASSERT_FALSE (server.requests().empty());

    // Taken just before the reset; returnedMs minus this is how long postJson took to notice the
    // last instance was gone.
    const auto goneMs = juce::Time::getMillisecondCounterHiRes();
    instance.reset();
    exchange.join();

    EXPECT_EQ (response.status, vx9http::kNoLiveInstance);
    EXPECT_TRUE (response.body.isEmpty());
    RecordProperty ("postJsonReturnedAfterLastInstanceMs", juce::String (returnedMs.load() - goneMs, 1).toStdString());
}

TEST (HttpPost, DeadlineCancelsTheExchange)
{
    const VX9ShutdownGuard instance;
    vx9test::TestHttpServer server (kSilence);
    // Only the first field changes, to 500; the connect timeout and response size stay at the
    // service values, so the shortened deadline is what ends the silent exchange.
    constexpr vx9http::Limits kShort { 500, vx9feedback::kServiceLimits.connectTimeoutMs,
                                       vx9feedback::kServiceLimits.maxResponseBytes };

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    const auto response = vx9http::postJson (feedbackAddress (server), "{}", kShort);
    EXPECT_EQ (response.status, vx9http::kDeadlinePassed);
    const auto returnedMs = juce::Time::getMillisecondCounterHiRes();
    // The elapsed time is recorded for inspection rather than asserted.
    RecordProperty ("postJsonReturnedAfterStartMs", juce::String (returnedMs - startMs, 1).toStdString());
}
