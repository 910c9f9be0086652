/*
 * Checks that sending feedback depends on a live plug-in instance, as counted by VX9ShutdownGuard.
 * With no instance alive, a send reaches no server and never completes. When the last instance
 * goes during an exchange, the sender drops the connection and never calls back. Each test points
 * the sender at a local scripted server through ScopedServiceBase, then runs the message loop for
 * a fixed number of turns so that a stray completion would have time to show.
 */
#include "FeedbackTestSupport.h"

#include "common/TestHttpServer.h"
#include "feedback/ShutdownGuard.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** Turns the loop runs on after an exchange ended, for a completion that must not come. */
constexpr int kSettleTurns = 100;

// A server that would answer at once, so that any request let through in the first test would
// appear in its log.
const vx9test::HttpReply kOkReply { vx9test::HttpReply::Kind::normal, 200, "{\"status\":\"ok\"}", {}, 0, {} };
// Holds the connection without answering, so the exchange is still in flight when the instance is
// destroyed.
const vx9test::HttpReply kSilence { vx9test::HttpReply::Kind::neverAnswer, 0, {}, {}, 0, {} };

std::shared_ptr<int> sendCounting (const vx9http::Limits& limits)
{
    // The count is shared with the callback, so it stays valid for a completion that arrives after
    // this returns; callers read it only after running the loop.
    auto calls = std::make_shared<int> (0);
    vx9feedback::send (
        "other", "Hello", "Test Host", [calls] (vx9feedback::Result) { ++*calls; }, limits);
    return calls;
}
} // namespace

TEST (FeedbackLifecycle, NothingSentWithoutLiveInstance)
{
    // Any instance still alive from an earlier test would let the send through and void this
    // check.
    ASSERT_EQ (VX9ShutdownGuard::liveCount().load(), 0) << "a test left a plug-in instance behind";
    vx9test::TestHttpServer server (kOkReply);
    const vx9test::ScopedServiceBase base (server.baseUrl());

    const auto calls = sendCounting (vx9feedback::kServiceLimits);
    // The predicate never holds, so this always runs the full kSettleTurns.
    vx9test::runLoopUntil ([] { return false; }, kSettleTurns);
    EXPECT_EQ (*calls, 0);
    EXPECT_TRUE (server.requests().empty());
}

TEST (FeedbackLifecycle, LastInstanceGoingCancelsWithoutCompletion)
{
    vx9test::TestHttpServer server (kSilence);
    const vx9test::ScopedServiceBase base (server.baseUrl());
    auto instance = std::make_unique<VX9ShutdownGuard>();
    ASSERT_EQ (VX9ShutdownGuard::liveCount().load(), 1) << "the test must hold the only instance";

    const auto calls = sendCounting (vx9feedback::kServiceLimits);
    // Waits until the request reached the server, so the reset below lands mid-exchange rather
    // than before sending.
    ASSERT_TRUE (vx9test::runLoopUntil ([&] { return ! server.requests().empty(); }, vx9test::kExchangeTurns));

    const auto goneMs = juce::Time::getMillisecondCounterHiRes();
    instance.reset();
    // The exchange is over when the sender drops the connection the server holds.
    ASSERT_TRUE (
        vx9test::runLoopUntil ([&] { return server.connectionsDroppedByClient() == 1; }, vx9test::kExchangeTurns));
    const auto droppedMs = juce::Time::getMillisecondCounterHiRes();
    // Reported as a property in milliseconds with one decimal; the delay is recorded, not
    // asserted.
    RecordProperty ("connectionDroppedAfterLastInstanceMs", juce::String (droppedMs - goneMs, 1).toStdString());

    vx9test::runLoopUntil ([] { return false; }, kSettleTurns);
    EXPECT_EQ (*calls, 0);
}
