#pragma once

#include <atomic>

namespace vx9
{
/** The TARGET view the editor draws, published by the message thread after every change of the
    state it derives from, read by the editor, the tool and tests. Each value is an atomic of its
    own; a reader sees every value as written by the latest or the one before. */
class TargetView
{
public:
    /** The view in dB: whether TARGET can be moved, whether a control the target sets was moved
        away from it, the target shown, the one Learn chose, and the most it can be moved to. */
    struct Reading
    {
        bool available = false;
        bool detached = false;
        float viewDb = 0.0f;
        float baseDb = 0.0f;
        float maxDb = 0.0f;
    };

    /** The current view. Any thread. */
    Reading read() const noexcept
    {
        return { targetAvailable.load(), targetDetached.load(), targetViewDb.load(), targetBaseDb.load(),
                 targetMaxDb.load() };
    }

    /** Publishes a new view (each value written by exchange). Message thread. */
    void publish (const Reading& reading) noexcept
    {
        targetAvailable.exchange (reading.available);
        targetViewDb.exchange (reading.viewDb);
        targetBaseDb.exchange (reading.baseDb);
        targetMaxDb.exchange (reading.maxDb);
        targetDetached.exchange (reading.detached);
    }

private:
    std::atomic<bool> targetAvailable { false };
    std::atomic<bool> targetDetached { false };
    std::atomic<float> targetViewDb { 0.0f };
    std::atomic<float> targetBaseDb { 0.0f };
    std::atomic<float> targetMaxDb { 0.0f };
};
} // namespace vx9
