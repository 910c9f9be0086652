#include "common/RealtimeGuard.h"
#include "learn/LearnCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

using vx9::LearnCapture;

namespace
{
/** What one read() handed over, flattened. */
struct Drained
{
    std::vector<float> mono, left, right;
    int segments = 0;
    bool stereo = false;
};

Drained drainAll (LearnCapture& capture)
{
    Drained d;
    capture.read ([&] (const float* mono, const float* left, const float* right, int count) {
        ++d.segments;
        d.stereo = left != nullptr && right != nullptr;
        d.mono.insert (d.mono.end(), mono, mono + count);
        if (d.stereo)
        {
            d.left.insert (d.left.end(), left, left + count);
            d.right.insert (d.right.end(), right, right + count);
        }
    });
    return d;
}

/** Two channels that tell each sample apart: channel 0 carries the running index (exact in float
    below 2^24), channel 1 half of it, so the loudest channel is channel 0. */
void fillIndexed (std::vector<float>& left, std::vector<float>& right, std::int64_t first, int count)
{
    for (int i = 0; i < count; ++i)
    {
        left[(size_t) i] = (float) (first + i);
        right[(size_t) i] = 0.5f * (float) (first + i);
    }
}
} // namespace

TEST (LearnCapture, HoldsOneSampleLessThanItsCapacity)
{
    for (const int capacity : { 8192, 44100 })
    {
        SCOPED_TRACE (capacity);
        LearnCapture capture;
        capture.prepare (capacity, true);
        std::vector<float> left ((size_t) capacity + 10), right (left.size());
        fillIndexed (left, right, 0, (int) left.size());
        const float* channels[] { left.data(), right.data() };

        EXPECT_EQ (capture.write (channels, 2, capacity + 10), capacity - 1);
        EXPECT_EQ (capture.readable(), capacity - 1);
        EXPECT_EQ (capture.write (channels, 2, 1), 0) << "full: nothing more goes in";

        const auto d = drainAll (capture);
        ASSERT_EQ ((int) d.mono.size(), capacity - 1);
        EXPECT_EQ (d.mono.back(), (float) (capacity - 2));
        EXPECT_EQ (capture.readable(), 0);
        EXPECT_EQ (capture.write (channels, 2, 1), 1) << "room again after the read";
    }
}

TEST (LearnCapture, WrapsInAtMostTwoSegmentsInOrder)
{
    // Writes and reads of uneven sizes walk the indices around the ring many times.
    LearnCapture capture;
    capture.prepare (8192, true);
    std::vector<float> left (5000), right (5000);
    std::int64_t written = 0, read = 0;
    std::mt19937 rng (7);
    for (int round = 0; round < 200; ++round)
    {
        const int n = std::uniform_int_distribution<int> (1, 5000) (rng);
        fillIndexed (left, right, written, n);
        const float* channels[] { left.data(), right.data() };
        written += capture.write (channels, 2, n);

        const auto d = drainAll (capture);
        EXPECT_LE (d.segments, 2);
        for (size_t i = 0; i < d.mono.size(); ++i, ++read)
        {
            ASSERT_EQ (d.mono[i], (float) read);
            ASSERT_EQ (d.left[i], (float) read);
            ASSERT_EQ (d.right[i], 0.5f * (float) read);
        }
    }
    EXPECT_EQ (read, written);
    EXPECT_GT (written, 10 * 8192) << "the indices wrapped many times";
}

TEST (LearnCapture, MonoIsTheLoudestChannelWithItsSign)
{
    struct Case
    {
        const char* name;
        std::vector<float> channelSamples;
        float mono;
    };
    const Case cases[] = {
        { "left louder", { 0.5f, -0.25f }, 0.5f },
        { "right louder, negative", { 0.25f, -0.5f }, -0.5f },
        { "tie: the lower channel wins", { -0.5f, 0.5f }, -0.5f },
        { "tie, other signs", { 0.5f, -0.5f }, 0.5f },
        { "third channel loudest", { 0.1f, -0.2f, -0.3f }, -0.3f },
        { "one channel", { -0.7f }, -0.7f },
        { "no channel", {}, 0.0f },
        { "silence", { 0.0f, -0.0f }, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LearnCapture capture;
        capture.prepare (8192, true);
        std::vector<const float*> channels;
        for (const float& v : c.channelSamples)
            channels.push_back (&v);
        ASSERT_EQ (capture.write (channels.data(), (int) channels.size(), 1), 1);
        const auto d = drainAll (capture);
        ASSERT_EQ (d.mono.size(), 1u);
        EXPECT_EQ (d.mono[0], c.mono);

        // The stereo buffers copy channels 0 and 1; a lone channel stands for both sides.
        const float left = c.channelSamples.empty() ? 0.0f : c.channelSamples[0];
        const float right = c.channelSamples.size() > 1 ? c.channelSamples[1] : left;
        ASSERT_TRUE (d.stereo);
        EXPECT_EQ (d.left[0], left);
        EXPECT_EQ (d.right[0], right);
    }
}

TEST (LearnCapture, MonoInputLeavesTheStereoBuffersEmpty)
{
    LearnCapture capture;
    capture.prepare (8192, false);
    EXPECT_FALSE (capture.isStereo());
    const float sample = 0.25f;
    const float* channels[] { &sample };
    capture.write (channels, 1, 1);
    const auto d = drainAll (capture);
    EXPECT_FALSE (d.stereo);
    EXPECT_EQ (d.mono, std::vector<float> { 0.25f });

    // A stereo preparation followed by a mono one gives the stereo memory back.
    capture.prepare (8192, true);
    EXPECT_TRUE (capture.isStereo());
    capture.prepare (8192, false);
    EXPECT_FALSE (capture.isStereo());
}

TEST (LearnCapture, ThreadedTransferLosesNothingWhileThereIsRoomAndNeverWaitsWhenFull)
{
    // An audio thread pushes 20 s of 48 kHz audio in blocks while a second thread drains.
    // "paced": the producer only writes a block when the consumer has made room for it (as a
    // host that the timer keeps up with), so every block must go in whole. "flooding": the
    // producer never waits and the consumer drains only after the producer met a full FIFO, so
    // the FIFO overflows again and again; every write must return at once with what fitted, and
    // the consumer must receive exactly the accepted samples, in order.
    constexpr int kRate = 48000;
    constexpr std::int64_t kTotal = 20 * (std::int64_t) kRate;
    struct Case
    {
        const char* name;
        int blockSize; // 0: random sizes 1..4096
        bool paced;
    };
    const Case cases[] = {
        { "1-sample blocks, paced", 1, true },         { "64-sample blocks, paced", 64, true },
        { "512-sample blocks, paced", 512, true },     { "4096-sample blocks, paced", 4096, true },
        { "random blocks, paced", 0, true },           { "1-sample blocks, flooding", 1, false },
        { "512-sample blocks, flooding", 512, false }, { "4096-sample blocks, flooding", 4096, false },
        { "random blocks, flooding", 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LearnCapture capture;
        capture.prepare (kRate, true);

        // Everything the threads touch is allocated up front.
        std::vector<float> left (4096), right (4096);
        std::vector<std::pair<std::int64_t, int>> accepted; // block start, samples taken
        accepted.reserve ((size_t) kTotal);
        std::vector<float> received;
        received.reserve ((size_t) kTotal);
        std::atomic<std::int64_t> receivedCount { 0 };
        std::atomic<int> overflows { 0 };
        std::atomic<bool> producerDone { false };
        std::atomic<bool> orderIntact { true };
        std::size_t producerAllocations = 0, producerBlockingCalls = 0;
        std::int64_t shortWrites = 0;

        std::thread consumer ([&] {
            int overflowsSeen = 0;
            for (;;)
            {
                const bool done = producerDone.load();
                if (! c.paced && ! done && overflows.load() == overflowsSeen)
                {
                    std::this_thread::yield();
                    continue;
                }
                overflowsSeen = overflows.load();
                // The count is published once read() has returned, that is once the room exists.
                receivedCount += capture.read ([&] (const float* mono, const float* l, const float* r, int count) {
                    for (int i = 0; i < count; ++i)
                        if (mono[i] != l[i] || r[i] != 0.5f * l[i])
                            orderIntact = false;
                    received.insert (received.end(), mono, mono + count);
                });
                if (done && capture.readable() == 0)
                    break;
            }
        });

        std::thread producer ([&] {
            std::mt19937 rng (99);
            const vx9test::RealtimeGuard guard;
            for (std::int64_t start = 0; start < kTotal;)
            {
                int n = c.blockSize > 0 ? c.blockSize : std::uniform_int_distribution<int> (1, 4096) (rng);
                n = (int) std::min<std::int64_t> (n, kTotal - start);
                fillIndexed (left, right, start, n);
                if (c.paced)
                    while ((start - receivedCount.load()) + n > kRate - 1)
                        std::this_thread::yield();
                const float* channels[] { left.data(), right.data() };
                const int taken = capture.write (channels, 2, n);
                accepted.emplace_back (start, taken);
                if (taken < n)
                {
                    ++shortWrites;
                    ++overflows;
                }
                start += n;
            }
            producerAllocations = guard.allocations();
            producerBlockingCalls = guard.blockingCalls();
            producerDone = true;
        });
        producer.join();
        consumer.join();

        EXPECT_EQ (producerAllocations, 0u);
        EXPECT_EQ (producerBlockingCalls, 0u);
        EXPECT_TRUE (orderIntact.load()) << "the three buffers describe the same samples";
        if (c.paced)
        {
            EXPECT_EQ (shortWrites, 0) << "with room, every block goes in whole";
        }
        else
        {
            EXPECT_GT (shortWrites, 0) << "the FIFO was full and the writes returned";
        }

        // Exactly the accepted samples arrive, each once, in order.
        std::int64_t k = 0;
        bool exact = true;
        for (const auto& [start, taken] : accepted)
            for (int i = 0; i < taken && exact; ++i, ++k)
                exact = k < (std::int64_t) received.size() && received[(size_t) k] == (float) (start + i);
        EXPECT_TRUE (exact) << "first difference at received sample " << k;
        EXPECT_EQ (k, (std::int64_t) received.size());
        if (c.paced)
        {
            EXPECT_EQ ((std::int64_t) received.size(), kTotal);
        }
    }
}
