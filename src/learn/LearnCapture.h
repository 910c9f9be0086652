#pragma once

#include <algorithm>
#include <atomic>
#include <vector>

namespace vx9
{
/** The ring that carries Learn's input from the audio thread to the timer: a single-producer,
    single-consumer FIFO over three float buffers of equal capacity, lock-free, with one slot
    always left empty (with capacity N at most N - 1 samples wait).

    - `learnCaptureMono`: per input sample the sample of the loudest channel, sign kept (on a tie
      the lowest-numbered channel wins);
    - `learnCaptureLeft`, `learnCaptureRight`: input channels 0 and 1, allocated only for two or
      more channels, otherwise empty.

    Threads: prepare() on a thread that neither writes nor reads at the time; reset() and write()
    on the producer (the audio thread); read() and readable() on the consumer (the timer). The
    producer calls reset() only while the consumer stays away (while a capture start is
    requested, see LearnCaptureState), so that both indices restart together. */
class LearnCapture
{
public:
    /** Size the buffers for `capacity` samples (at least 2) and clear both indices. The stereo
        buffers get the same capacity when `stereo` is set and are emptied otherwise. Allocates;
        may throw std::bad_alloc. */
    void prepare (int capacity, bool stereo);

    /** Restart the ring empty. Producer side; never allocates. */
    void reset() noexcept;

    /** Append up to numSamples samples of numChannels channels (a null or zero-channel array
        writes silence) as far as they fit; the rest is dropped. Returns the number written.
        Producer side; never blocks, never allocates. */
    int write (const float* const* channels, int numChannels, int numSamples) noexcept;

    /** Hand everything readable to `consume (mono, left, right, count)` in at most two
        contiguous segments (up to the end of the buffers, then from their start), then mark it
        all read. left and right are null unless the three buffers have the same size. Returns
        the number of samples handed over. Consumer side. */
    template <typename Consume>
    int read (Consume&& consume)
    {
        const int n = capacity();
        if (n == 0)
            return 0;
        const int w = writeIndex.load (std::memory_order_acquire);
        const int r = readIndex.load (std::memory_order_relaxed);
        const int available = w >= r ? w - r : n - r + w;
        const bool stereo = isStereo();
        const int first = std::min (available, n - r);
        const int second = available - first;
        if (first > 0)
            consume (learnCaptureMono.data() + r, stereo ? learnCaptureLeft.data() + r : nullptr,
                     stereo ? learnCaptureRight.data() + r : nullptr, first);
        if (second > 0)
            consume (learnCaptureMono.data(), stereo ? learnCaptureLeft.data() : nullptr,
                     stereo ? learnCaptureRight.data() : nullptr, second);
        readIndex.store ((r + available) % n, std::memory_order_release);
        return available;
    }

    /** Samples waiting to be read. Consumer side (a snapshot on any other thread). */
    int readable() const noexcept;

    /** The capacity N in samples (0 before preparation). */
    int capacity() const noexcept { return (int) learnCaptureMono.size(); }

    /** True when the stereo buffers exist (same size as the mono buffer). */
    bool isStereo() const noexcept
    {
        return ! learnCaptureMono.empty() && learnCaptureLeft.size() == learnCaptureMono.size()
               && learnCaptureRight.size() == learnCaptureMono.size();
    }

private:
    void writeSegment (const float* const* channels, int numChannels, int from, int to, int count) noexcept;

    std::vector<float> learnCaptureMono, learnCaptureLeft, learnCaptureRight;
    std::atomic<int> readIndex { 0 }, writeIndex { 0 };
};
} // namespace vx9
