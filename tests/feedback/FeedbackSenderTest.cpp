/*
 * Drives vx9feedback::send against a local scripted HTTP server and checks both what goes out and
 * how each reply maps to a Result. The first test reads the posted body as strict JSON and checks
 * the field names, their order, and how the message and host name are trimmed and cut. The second
 * runs a table of server behaviours, from refused connections and silence to oversize, redirected
 * and malformed replies. For each one it checks ok, detail and how many requests arrived. The
 * fixture keeps a VX9ShutdownGuard alive during every test, because a send with no live instance
 * reaches nothing.
 */
#include "FeedbackTestSupport.h"
#include "StrictJson.h"

#include "common/TestHttpServer.h"
#include "feedback/ShutdownGuard.h"

#include <gtest/gtest.h>

namespace
{
using vx9test::HttpReply;
using Kind = HttpReply::Kind;

/** A never-answering service gives up this soon in the tests (the real bound is 20 s). */
constexpr vx9http::Limits kShortLimits { 1500, vx9feedback::kServiceLimits.connectTimeoutMs,
                                         vx9feedback::kServiceLimits.maxResponseBytes };
/** The fields of a request, in their order. */
const char* const kRequestFields[] { "category", "message", "plugin_name", "plugin_version", "os_name", "daw_name" };
constexpr int kMaxMessageChars = vx9feedback::kMaxMessageChars;
constexpr int kMaxHostNameChars = vx9feedback::kMaxHostNameChars;
/** Well past kMaxMessageChars, so that the cut shows. */
constexpr int kLongMessageChars = kMaxMessageChars + 100;
// Over kMaxHostNameChars, so the sent daw_name must be the first kMaxHostNameChars characters.
constexpr int kLongHostNameChars = kMaxHostNameChars + 36;
// Bound on the bytes read from the connection; a hugeBody reply one byte past it already gives
// bad_response.
constexpr size_t kReplyLimitBytes = (size_t) vx9feedback::kServiceLimits.maxResponseBytes;
// Bound on the JSON the reply parser accepts. The cases expect a body of exactly this size to
// pass, but one of kReplyLimitBytes to fail, so this gate is the tighter of the two.
constexpr size_t kGateLimitBytes = vx9feedback::kMaxReplyJsonBytes;

// A plain reply with this status and body; every other reply field is left empty or zero.
HttpReply reply (int code, std::string body)
{
    return { Kind::normal, code, std::move (body), {}, 0, {} };
}

const std::string kOkReplyHead = "{\"status\":\"ok\",\"message\":\"", kOkReplyTail = "\"}";

/** The message that pads an ok reply to exactly totalBytes. */
std::string paddingOfReply (size_t totalBytes)
{
    // totalBytes must be at least the head and tail together, since the subtraction is unsigned.
    // The head is 26 bytes and the tail 2, so 30 gives two 'x'.
    return std::string (totalBytes - kOkReplyHead.size() - kOkReplyTail.size(), 'x');
}

/** A valid {"status":"ok","message":...} reply of exactly totalBytes. */
std::string okReplyOfBytes (size_t totalBytes)
{
    // The padding is plain ASCII needing no escapes, so the body's byte size is exactly totalBytes
    // and the expected detail is the padding itself.
    return kOkReplyHead + paddingOfReply (totalBytes) + kOkReplyTail;
}

// Builds text of characters that each take several UTF-8 bytes, so a cut counted in bytes would
// differ from one counted in characters.
juce::String repeated (const char* utf8, int times)
{
    return juce::String::repeatedString (juce::String::fromUTF8 (utf8), times);
}
} // namespace

// Every test gets one live instance for its whole run.
class FeedbackSender : public ::testing::Test
{
protected:
    /** A live plug-in instance, as while an editor sends. */
    VX9ShutdownGuard instance;
};

TEST_F (FeedbackSender, SendsExactlyTheSixFieldsAsJson)
{
    const juce::String longHost = juce::String::repeatedString ("h", kLongHostNameChars);
    struct Case
    {
        const char* name;
        juce::String message;
        juce::String expectedMessage;
    } cases[] {
        { "two-byte characters cut to 4000", "\n\n  " + repeated ("\xC3\xA9", kLongMessageChars) + " \n\t",
          repeated ("\xC3\xA9", kMaxMessageChars) },
        { "four-byte characters cut to 4000", "\r\n" + repeated ("\xF0\x9F\x98\x80", kLongMessageChars) + "\n",
          repeated ("\xF0\x9F\x98\x80", kMaxMessageChars) },
        { "short text trimmed, inner lines kept", "  first line\nsecond line  \n", "first line\nsecond line" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vx9test::TestHttpServer server (reply (200, "{\"status\":\"ok\"}"));
        const vx9test::ScopedServiceBase base (server.baseUrl());
        // Category "feature" and the long host name, so both fields differ from sendAndWait's
        // defaults.
        const auto delivery = vx9test::sendAndWait (c.message, vx9feedback::kServiceLimits, longHost, "feature");
        ASSERT_EQ (delivery.calls, 1);
        EXPECT_TRUE (delivery.result.ok);

        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), 1u);
        const auto& request = requests.front();
        EXPECT_EQ (request.method, "POST");
        EXPECT_EQ (request.path, vx9feedback::kFeedbackPath);
        EXPECT_EQ (request.headerValues ("Content-Type"), std::vector<std::string> { "application/json" });
        // The messages contain newlines, so the body stays on one line only if they are escaped
        // inside the JSON strings.
        EXPECT_EQ (request.body.find ('\n'), std::string::npos) << "one line";
        // Read as the service reads it: strict JSON, surrogate pairs joined.
        const auto sent = vx9test::StrictJson::readFlatObject (request.body);
        ASSERT_TRUE (sent.has_value()) << "not a flat object of strings: " << request.body.substr (0, 200);
        // Exactly the six fields and no others, each in kRequestFields order.
        ASSERT_EQ (sent->size(), std::size (kRequestFields));
        for (size_t i = 0; i < sent->size(); ++i)
            EXPECT_EQ ((*sent)[i].first, kRequestFields[i]);
        const auto value = [&] (size_t i) { return juce::String::fromUTF8 ((*sent)[i].second.c_str()); };
        EXPECT_EQ (value (0), "feature");
        EXPECT_EQ (value (1), c.expectedMessage);
        EXPECT_EQ (value (2), "VX-9");
        EXPECT_EQ (value (3), "1.0.0");
        // os_name must be the platform name as JUCE reports it on the machine running the test.
        EXPECT_EQ (value (4), juce::SystemStats::getOperatingSystemName());
        EXPECT_EQ (value (5), longHost.substring (0, kMaxHostNameChars));
    }
}

TEST_F (FeedbackSender, ResultOfEveryReply)
{
    enum class Target
    {
        /** The scripted server. */
        server,
        /** A port where nothing listens. */
        refusingPort,
        /** The scripted server on a loopback address the sender must refuse to use. */
        refusedAddress
    };
    struct Case
    {
        const char* name;
        Target target;
        HttpReply reply;
        // The detail follows from the cases. It is the service's message when there is one,
        // "received" for ok with an absent or empty message, and "error" for a non-ok status
        // without one. A non-200 reply with a body gives "http_" plus its code, anything
        // unreadable (including an empty non-200) gives "bad_response", and no connection gives
        // "network_unreachable".
        bool ok;
        std::string detail;
        // Checked only when a scripted server exists; refusedAddress expects 0, so the sender
        // rejects that address before connecting.
        size_t requestsSeen;
    } cases[] {
        { "connection refused", Target::refusingPort, {}, false, "network_unreachable", 0 },
        { "address refused: nothing sent", Target::refusedAddress, reply (200, "{\"status\":\"ok\"}"), false,
          "network_unreachable", 0 },
        { "never answers", Target::server, { Kind::neverAnswer, 0, {}, {}, 0, {} }, false, "bad_response", 1 },
        { "reply over the limit, cut during the transfer",
          Target::server,
          { Kind::hugeBody, 200, {}, {}, 4 * kReplyLimitBytes, {} },
          false,
          "bad_response",
          1 },
        { "reply one byte over the limit",
          Target::server,
          { Kind::hugeBody, 200, {}, {}, kReplyLimitBytes + 1, {} },
          false,
          "bad_response",
          1 },
        { "200 with an empty body", Target::server, reply (200, ""), false, "bad_response", 1 },
        { "500 with a body", Target::server, reply (500, "server trouble"), false, "http_500", 1 },
        { "404 with an empty body", Target::server, reply (404, ""), false, "bad_response", 1 },
        { "302 with a body, not followed",
          Target::server,
          { Kind::redirect, 302, "moved", {}, 0, "/v1/vx9/elsewhere" },
          false,
          "http_302",
          1 },
        { "302 without a body, not followed",
          Target::server,
          { Kind::redirect, 302, "", {}, 0, "/v1/vx9/elsewhere" },
          false,
          "bad_response",
          1 },
        { "ok with a message", Target::server, reply (200, "{\"status\":\"ok\",\"message\":\"Thank you!\"}"), true,
          "Thank you!", 1 },
        { "ok without a message", Target::server, reply (200, "{\"status\":\"ok\"}"), true, "received", 1 },
        { "ok with an empty message", Target::server, reply (200, "{\"status\":\"ok\",\"message\":\"\"}"), true,
          "received", 1 },
        { "ok after a mark and blanks", Target::server, reply (200, "\xEF\xBB\xBF\r\n {\"status\":\"ok\"}"), true,
          "received", 1 },
        { "ok at four levels", Target::server, reply (200, "{\"status\":\"ok\",\"x\":{\"a\":{\"b\":[1]}}}"), true,
          "received", 1 },
        { "rate limited", Target::server, reply (200, "{\"status\":\"error\",\"message\":\"rate_limited\"}"), false,
          "rate_limited", 1 },
        { "error with another message", Target::server,
          reply (200, "{\"status\":\"error\",\"message\":\"message_too_short\"}"), false, "message_too_short", 1 },
        { "error without a message", Target::server, reply (200, "{\"status\":\"error\"}"), false, "error", 1 },
        { "status OK in capitals is not ok", Target::server, reply (200, "{\"status\":\"OK\"}"), false, "error", 1 },
        { "top-level array", Target::server, reply (200, "[{\"status\":\"ok\"}]"), false, "bad_response", 1 },
        { "not JSON", Target::server, reply (200, "thanks"), false, "bad_response", 1 },
        { "five levels", Target::server, reply (200, "{\"status\":\"ok\",\"x\":{\"a\":{\"b\":{\"c\":{}}}}}"), false,
          "bad_response", 1 },
        { "JSON at the gate's limit", Target::server, reply (200, okReplyOfBytes (kGateLimitBytes)), true,
          paddingOfReply (kGateLimitBytes), 1 },
        { "JSON one byte over the gate", Target::server, reply (200, okReplyOfBytes (kGateLimitBytes + 1)), false,
          "bad_response", 1 },
        { "JSON at the reply limit", Target::server, reply (200, okReplyOfBytes (kReplyLimitBytes)), false,
          "bad_response", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Exactly one of these is filled per case, and both live until the loop body ends, so the
        // target outlasts the whole exchange.
        std::optional<vx9test::TestHttpServer> server;
        std::optional<vx9test::RefusingPort> refusing;
        std::string base;
        switch (c.target)
        {
            case Target::server: base = server.emplace (c.reply).baseUrl(); break;
            case Target::refusingPort: base = refusing.emplace().baseUrl(); break;
            // 127.0.0.2 is a loopback address too, so a request the rule let through would still
            // reach this server and show.
            case Target::refusedAddress: base = server.emplace (c.reply, "127.0.0.2").baseUrl(); break;
        }
        const vx9test::ScopedServiceBase serviceBase (base);
        // kShortLimits makes the never-answering case end after 1500 ms instead of the service's
        // real bound.
        const auto delivery = vx9test::sendAndWait ("The knob sticks.", kShortLimits);
        ASSERT_EQ (delivery.calls, 1);
        // Every outcome, including failures before any connection, must complete on the message
        // thread.
        EXPECT_TRUE (delivery.onMessageThread);
        EXPECT_EQ (delivery.result.ok, c.ok);
        EXPECT_EQ (delivery.result.detail, juce::String (c.detail.c_str()));
        // A refusing port has no server whose requests could be counted.
        if (server)
        {
            EXPECT_EQ (server->requests().size(), c.requestsSeen);
        }
    }
}
