/*
 * Implements the capture ring's setup and producer side, plus the consumer's count of waiting
 * samples. prepare sizes the three buffers and zeroes both indices; write finds the free space,
 * copies the block into it in up to two segments, and only then publishes the new write index with
 * release ordering. readable pairs with that store through an acquire load. Each written sample is
 * folded into the mono buffer, and when the stereo buffers exist, channels 0 and 1 are copied
 * beside it.
 */
#include "learn/LearnCapture.h"

#include <cmath>

namespace vx9
{
void LearnCapture::prepare (int capacity, bool stereo)
{
    // At least 2 so that, with one slot always left empty, the ring can still hold one sample.
    const auto n = (std::size_t) std::max (2, capacity);
    learnCaptureMono.assign (n, 0.0f);
    if (stereo)
    {
        learnCaptureLeft.assign (n, 0.0f);
        learnCaptureRight.assign (n, 0.0f);
    }
    else
    {
        learnCaptureLeft = {};
        learnCaptureRight = {};
    }
    readIndex.store (0);
    writeIndex.store (0);
}

void LearnCapture::reset() noexcept
{
    readIndex.store (0, std::memory_order_relaxed);
    writeIndex.store (0, std::memory_order_release);
}

int LearnCapture::readable() const noexcept
{
    const int n = capacity();
    if (n == 0)
        return 0;
    const int w = writeIndex.load (std::memory_order_acquire);
    const int r = readIndex.load (std::memory_order_relaxed);
    // A wrapped ring counts both ends: with n = 8, r = 6 and w = 2, slots 6, 7, 0 and 1 give 4.
    return w >= r ? w - r : n - r + w;
}

int LearnCapture::write (const float* const* channels, int numChannels, int numSamples) noexcept
{
    const int n = capacity();
    if (n == 0 || numSamples <= 0)
        return 0;
    if (channels == nullptr)
        numChannels = 0;

    const int w = writeIndex.load (std::memory_order_relaxed);
    const int r = readIndex.load (std::memory_order_acquire);
    // One slot stays free so that equal indices can only mean empty: with n = 8, w = 5 and r = 2
    // there are 8 - 3 - 1 = 4 free slots.
    const int space = w < r ? r - w - 1 : n - (w - r) - 1;
    const int count = std::min (numSamples, space);
    // The first segment stops at the buffer's end and the rest wraps to slot 0: with n = 8, w = 6
    // and count = 4, slots 6 and 7, then slots 0 and 1.
    const int first = std::min (count, n - w);
    writeSegment (channels, numChannels, 0, w, first);
    writeSegment (channels, numChannels, first, 0, count - first);
    // Published only after both segments are written, so that the consumer's acquire load also
    // sees the samples.
    writeIndex.store ((w + count) % n, std::memory_order_release);
    return count;
}

void LearnCapture::writeSegment (const float* const* channels, int numChannels, int from, int to, int count) noexcept
{
    if (count <= 0)
        return;

    float* mono = learnCaptureMono.data() + to;
    for (int i = 0; i < count; ++i)
    {
        // The loudest channel, sign kept; ">" lets the lowest-numbered channel win a tie.
        float loudest = numChannels > 0 ? channels[0][from + i] : 0.0f;
        for (int ch = 1; ch < numChannels; ++ch)
        {
            const float v = channels[ch][from + i];
            if (std::abs (v) > std::abs (loudest))
                loudest = v;
        }
        mono[i] = loudest;
    }

    if (! isStereo())
        return;

    // A block with fewer than two channels still fills both stereo buffers, so that the three
    // buffers always describe the same samples: a single channel counts as both sides, no
    // channel as silence.
    float* left = learnCaptureLeft.data() + to;
    float* right = learnCaptureRight.data() + to;
    const float* in0 = numChannels > 0 ? channels[0] + from : nullptr;
    const float* in1 = numChannels > 1 ? channels[1] + from : in0;
    for (int i = 0; i < count; ++i)
    {
        left[i] = in0 != nullptr ? in0[i] : 0.0f;
        right[i] = in1 != nullptr ? in1[i] : 0.0f;
    }
}
} // namespace vx9
