#pragma once

#include "dsp/Decibels.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vx9
{
/** One level-history entry: input and output peak level (dBFS) and gain reduction (dB) of a
    10 ms slot. */
struct HistoryEntry
{
    float inputDb = kSilenceDb;
    float outputDb = kSilenceDb;
    float gainReductionDb = 0.0f;
};

/** Ring of 512 history entries written by the audio thread and read by the editor.
    Each slot is a small sequence lock: the writer never waits, and a reader that catches a slot
    mid-write retries, so it never sees a half-written entry. */
class LevelHistory
{
public:
    static constexpr int kSize = 512;
    /** The count runs from 0 to kCountWrap - 1 and then starts again at 0: a whole number of
        rings, so the slot of each entry (count mod 512) runs on without a jump. At 100 entries
        a second it wraps after about 124 days of running; readers compare counts modulo it. */
    static constexpr int kCountWrap = kSize * (1 << 21);

    /** Audio thread: write an entry at the count's slot and advance the count. */
    void push (const HistoryEntry& entry) noexcept
    {
        const int index = count.load (std::memory_order_relaxed);
        auto& slot = slots[(size_t) (index % kSize)];
        const auto seq = slot.sequence.load (std::memory_order_relaxed);
        slot.sequence.store (seq + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);
        slot.inputDb.store (entry.inputDb, std::memory_order_relaxed);
        slot.outputDb.store (entry.outputDb, std::memory_order_relaxed);
        slot.gainReductionDb.store (entry.gainReductionDb, std::memory_order_relaxed);
        slot.sequence.store (seq + 2, std::memory_order_release);
        count.store (index + 1 < kCountWrap ? index + 1 : 0, std::memory_order_release);
    }

    /** Set every entry to silence and the count to startCount (0 to kCountWrap - 1; other
        values are taken modulo kCountWrap). Not concurrent with push(). */
    void clear (int startCount = 0) noexcept
    {
        for (auto& slot : slots)
        {
            slot.inputDb.store (kSilenceDb, std::memory_order_relaxed);
            slot.outputDb.store (kSilenceDb, std::memory_order_relaxed);
            slot.gainReductionDb.store (0.0f, std::memory_order_relaxed);
        }
        count.store (((startCount % kCountWrap) + kCountWrap) % kCountWrap, std::memory_order_release);
    }

    /** Entries written so far, modulo kCountWrap; the entry last written sits at slot
        (count - 1) mod 512. */
    int written() const noexcept { return count.load (std::memory_order_acquire); }

    /** Any thread: a consistent copy of the entry at a slot (0 to 511). */
    HistoryEntry read (int slotIndex) const noexcept
    {
        const auto& slot = slots[(size_t) (((slotIndex % kSize) + kSize) % kSize)];
        for (;;)
        {
            const auto before = slot.sequence.load (std::memory_order_acquire);
            HistoryEntry entry { slot.inputDb.load (std::memory_order_relaxed),
                                 slot.outputDb.load (std::memory_order_relaxed),
                                 slot.gainReductionDb.load (std::memory_order_relaxed) };
            std::atomic_thread_fence (std::memory_order_acquire);
            if ((before & 1u) == 0 && slot.sequence.load (std::memory_order_relaxed) == before)
                return entry;
        }
    }

private:
    struct Slot
    {
        std::atomic<std::uint32_t> sequence { 0 };
        std::atomic<float> inputDb { kSilenceDb };
        std::atomic<float> outputDb { kSilenceDb };
        std::atomic<float> gainReductionDb { 0.0f };
    };

    std::array<Slot, kSize> slots;
    std::atomic<int> count { 0 };
};
} // namespace vx9
