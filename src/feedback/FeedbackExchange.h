#pragma once

#include "feedback/FeedbackSender.h"
#include "feedback/HttpPost.h"

namespace vx9feedback
{
/** The bounds of an exchange with the feedback service. */
inline constexpr vx9http::Limits kServiceLimits { 20000, 8000, 65536 };

/** The longest message sent, in characters (not bytes). */
inline constexpr int kMaxMessageChars = 4000;
/** The longest plug-in version, operating system name and host name sent, in characters. */
inline constexpr int kMaxVersionChars = 32;
inline constexpr int kMaxOsNameChars = 64;
inline constexpr int kMaxHostNameChars = 64;

/** The largest reply body read as JSON, in bytes, and its deepest nesting. */
inline constexpr size_t kMaxReplyJsonBytes = 8192;
inline constexpr int kMaxReplyJsonDepth = 4;

/** The request body: one line of JSON holding exactly "category", "message" (trimmed, at most
    kMaxMessageChars), "plugin_name", "plugin_version", "os_name" and "daw_name", in that order.
    Any thread. */
juce::String requestJson (const juce::String& category, const juce::String& message, const juce::String& hostName);

/** The outcome a finished exchange gives the user (see Result for the error keys). Pure; any
    thread. */
Result resultFor (const vx9http::Response& response);

/** send() with other bounds for the exchange (tests shorten them). Message thread. */
void send (const juce::String& category, const juce::String& message, const juce::String& hostName,
           std::function<void (Result)> completion, const vx9http::Limits& limits);
} // namespace vx9feedback
