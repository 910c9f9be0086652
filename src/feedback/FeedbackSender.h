#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vx9feedback
{
/** The outcome of one feedback exchange. On success detail is the service's message, or
    "received" when it sent none; on failure an error key: "network_unreachable", "bad_response",
    "http_" and the HTTP status code, or the service's own message ("error" when it sent none). */
struct Result
{
    bool ok = false;
    juce::String detail;
};

/** Sends one piece of feedback to the maker's web service on a thread of its own and returns at
    once. The request carries the category key ("feature", "bug" or "other"), the message (trimmed,
    at most 4000 characters), the plug-in's name and version, the operating system and the host's
    name, and nothing else. The completion runs at most once, always on the message thread: at
    once from inside send when no thread could be started, or later; never while no plug-in
    instance is live. Message thread. */
void send (const juce::String& category, const juce::String& message, const juce::String& hostName,
           std::function<void (Result)> completion);
} // namespace vx9feedback
