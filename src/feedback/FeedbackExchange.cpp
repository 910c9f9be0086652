/*
 * Builds the body of a feedback request and turns the HTTP layer's Response into the Result the
 * user sees. requestJson cuts each free-text field to its character limit before serialising.
 * resultFor checks the transport status, then the HTTP code, then the reply's JSON, so the first
 * step that fails picks the error key. The reply is parsed only through jsongate::parseGated,
 * within the reply's byte and depth limits.
 */
#include "feedback/FeedbackExchange.h"

#include "feedback/JsonGate.h"

namespace vx9feedback
{
namespace
{
constexpr int kHttpOk = 200;
constexpr const char* kServiceOk = "ok";

juce::String upTo (const juce::String& text, int maxChars)
{
    // substring clamps its end, so shorter text comes back whole. The limit counts characters, not
    // UTF-8 bytes.
    return text.substring (0, maxChars);
}

Result failure (const juce::String& key)
{
    return { false, key };
}
} // namespace

juce::String requestJson (const juce::String& category, const juce::String& message, const juce::String& hostName)
{
    auto* fields = new juce::DynamicObject();
    // The var holds a reference to the object, which frees it together with request.
    const juce::var request (fields);
    fields->setProperty ("category", category);
    fields->setProperty ("message", upTo (message.trim(), kMaxMessageChars));
    fields->setProperty ("plugin_name", JucePlugin_Name);
    fields->setProperty ("plugin_version", upTo (JucePlugin_VersionString, kMaxVersionChars));
    fields->setProperty ("os_name", upTo (juce::SystemStats::getOperatingSystemName(), kMaxOsNameChars));
    fields->setProperty ("daw_name", upTo (hostName, kMaxHostNameChars));
    return juce::JSON::toString (request, true);
}

Result resultFor (const vx9http::Response& response)
{
    if (response.status == vx9http::kConnectFailed)
        return failure ("network_unreachable");
    // An empty body is bad_response before the HTTP code is looked at: a 500 with no body gives
    // "bad_response", not "http_500".
    if (response.status != vx9http::kExchangeComplete || response.body.isEmpty())
        return failure ("bad_response");
    // For example, a 404 reply gives "http_404".
    if (response.httpCode != kHttpOk)
        return failure ("http_" + juce::String (response.httpCode));

    const auto reply = jsongate::parseGated (response.body, kMaxReplyJsonBytes, kMaxReplyJsonDepth);
    if (! reply.isObject())
        return failure ("bad_response");

    // Any status other than exactly "ok", a missing one included, is a failure, and the service's
    // message then becomes the error key.
    const bool ok = reply.getProperty ("status", {}).toString() == kServiceOk;
    auto detail = reply.getProperty ("message", {}).toString();
    if (detail.isEmpty())
        detail = ok ? "received" : "error";
    return { ok, detail };
}
} // namespace vx9feedback
