#pragma once

#include "common/MessageLoop.h"
#include "feedback/FeedbackExchange.h"
#include "feedback/ServiceAddress.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace vx9test
{
/** Points the sender at another base address while it lives, then restores the variable. */
class ScopedServiceBase
{
public:
    explicit ScopedServiceBase (const std::string& base)
    {
        if (const char* old = std::getenv (vx9feedback::kBaseOverrideVariable))
            previous = old;
        ::setenv (vx9feedback::kBaseOverrideVariable, base.c_str(), 1);
    }
    ~ScopedServiceBase()
    {
        if (previous)
            ::setenv (vx9feedback::kBaseOverrideVariable, previous->c_str(), 1);
        else
            ::unsetenv (vx9feedback::kBaseOverrideVariable);
    }

private:
    std::optional<std::string> previous;
};

/** What reached a completion. Message thread only. */
struct Delivery
{
    int calls = 0;
    bool onMessageThread = true;
    vx9feedback::Result result;
};

/** Message-loop turns a test waits for an exchange at most (with 5 ms idle turns, well over the
    longest exchange a test makes). */
constexpr int kExchangeTurns = 6000;

/** Sends through the sender with limits and runs the message loop until the completion came or
    the wait ran out. */
inline Delivery sendAndWait (const juce::String& message, const vx9http::Limits& limits,
                             const juce::String& hostName = "Test Host", const juce::String& category = "bug")
{
    auto delivery = std::make_shared<Delivery>();
    vx9feedback::send (
        category, message, hostName,
        [delivery] (vx9feedback::Result result) {
        ++delivery->calls;
        delivery->onMessageThread = delivery->onMessageThread
                                    && juce::MessageManager::getInstance()->isThisTheMessageThread();
        delivery->result = result;
        },
        limits);
    runLoopUntil ([&] { return delivery->calls > 0; }, kExchangeTurns);
    return *delivery;
}
} // namespace vx9test
