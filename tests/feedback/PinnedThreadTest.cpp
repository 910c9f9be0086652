/*
 * Checks that pinnedthread::launch runs its work on a thread other than the caller's. It also
 * checks that the work, and everything it captured, is released afterwards, whether the work
 * returns or throws. A shared token moved into the work is watched through a weak_ptr, which
 * expires only once the launched thread has destroyed its copy of the work.
 */
#include "feedback/PinnedThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace
{
/** How long a test waits for the thread's work at most. */
constexpr auto kWorkWait = std::chrono::seconds (10);
constexpr int kPollMs = 5;
constexpr int kMaxPolls = 2000;

/** Waits until the last owner of what token watched let it go. */
bool released (const std::weak_ptr<int>& token)
{
    // Up to 2000 polls of 5 ms, about 10 s, before giving up on the release.
    for (int poll = 0; poll < kMaxPolls && ! token.expired(); ++poll)
        std::this_thread::sleep_for (std::chrono::milliseconds (kPollMs));
    return token.expired();
}
} // namespace

TEST (PinnedThread, RunsWorkOnItsOwnThreadAndReleasesIt)
{
    struct Case
    {
        const char* name;
        bool throws;
    } cases[] {
        { "work that returns", false },
        { "work that throws", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::promise<std::thread::id> ranOn;
        auto ran = ranOn.get_future();
        auto token = std::make_shared<int> (0);
        // The only strong reference is moved into the lambda below, so this expires exactly when
        // the work is destroyed.
        const std::weak_ptr<int> watched = token;

        const bool launched = pinnedthread::launch ([&ranOn, token = std::move (token), throws = c.throws] {
            // Set before the throw, so the future is ready in both cases.
            ranOn.set_value (std::this_thread::get_id());
            if (throws)
                throw std::runtime_error ("work failed");
        });
        ASSERT_TRUE (launched);
        ASSERT_EQ (ran.wait_for (kWorkWait), std::future_status::ready);
        // A different id shows the work did not run inline on the test thread.
        EXPECT_NE (ran.get(), std::this_thread::get_id());
        EXPECT_TRUE (released (watched)) << "the thread keeps its work";
    }
}
