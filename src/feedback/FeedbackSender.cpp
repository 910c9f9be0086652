#include "feedback/FeedbackSender.h"

#include "feedback/CompanyWebsite.h"
#include "feedback/FeedbackExchange.h"
#include "feedback/PinnedThread.h"
#include "feedback/ServiceAddress.h"
#include "feedback/ShutdownGuard.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>

namespace vx9feedback
{
namespace
{
bool anyInstanceLive()
{
    return VX9ShutdownGuard::liveCount().load() != 0;
}

/** Runs on the sender's own thread: one exchange, then the completion posted to the message
    thread. Nothing is sent, and nothing posted, once no plug-in instance is live. base is empty
    when the address was refused: the exchange then fails as if no connection could be made. */
void exchange (const juce::String& base, const juce::String& json, std::function<void (Result)> completion,
               const vx9http::Limits& limits)
{
    if (! anyInstanceLive())
        return;
    vx9http::Response response;
    if (base.isNotEmpty())
        response = vx9http::postJson (base + kFeedbackPath, json, limits);
    if (! anyInstanceLive())
        return;

    juce::MessageManager::callAsync ([completion = std::move (completion), result = resultFor (response)] {
        if (anyInstanceLive() && completion)
            completion (result);
    });
}
} // namespace

void send (const juce::String& category, const juce::String& message, const juce::String& hostName,
           std::function<void (Result)> completion, const vx9http::Limits& limits)
{
    const auto base = serviceBase (std::getenv (kBaseOverrideVariable), vx9::kCompanyWebsite);
    const auto json = requestJson (category, message, hostName);
    auto shared = std::make_shared<std::function<void (Result)>> (std::move (completion));
    const bool started = pinnedthread::launch (
        [base, json, shared, limits] { exchange (base, json, std::move (*shared), limits); });
    if (! started && *shared)
        (*shared) ({ false, "network_unreachable" });
}

void send (const juce::String& category, const juce::String& message, const juce::String& hostName,
           std::function<void (Result)> completion)
{
    send (category, message, hostName, std::move (completion), kServiceLimits);
}
} // namespace vx9feedback
