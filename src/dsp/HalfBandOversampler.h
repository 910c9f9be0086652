#pragma once

#include <vector>

namespace vx9
{
/** Up- and down-sampling by 2, 4, ... 32 through a cascade of half-band equiripple FIR stages:
    the same filter designs as the framework's equiripple oversampler at normal quality, with
    the first stage twice as steep as the others.

    Each stage runs as two polyphase branches. Up: the even outputs are the symmetric taps over
    the input (every other tap of a half-band filter is zero), the odd outputs are the input
    delayed and scaled by the centre tap. Down: the even inputs go through the symmetric taps, the
    odd inputs through the centre tap alone. The branches run over whole blocks, several outputs
    at a time, and each output sums its products in the same order as a direct convolution, so
    the result is the same to the last bit as the framework's sample-by-sample filters.

    prepare() allocates; the rest never does. One thread. */
class HalfBandOversampler
{
public:
    /** The largest number of 2x stages. */
    static constexpr int kMaxStages = 5;

    /** Design stageCount (1 to kMaxStages) stages for blocks of up to maxBlock input samples,
        and clear the state. May throw std::bad_alloc. */
    void prepare (int stageCount, int maxBlock);
    /** Clear the filters' state. */
    void reset() noexcept;

    /** 2 to the number of stages. */
    int factor() const noexcept { return oversamplingFactor; }
    /** The largest block prepare() was given. */
    int maxBlock() const noexcept { return blockCapacity; }

    /** Up-sample count (at most maxBlock()) samples. Returns count * factor() oversampled
        samples, which the caller may change in place before processDown(). */
    float* processUp (const float* input, int count) noexcept;
    /** Down-sample the count * factor() samples that the last processUp() returned back to count
        samples at the input rate. */
    void processDown (float* output, int count) noexcept;

private:
    /** One half-band filter: the nonzero taps of its first half (its taps 0, 2, 4, ... up to the
        centre), and the centre tap. The filter has 4 * taps.size() - 1 taps in all. */
    struct HalfBand
    {
        std::vector<float> taps;
        float centre = 0.5f;

        /** Input samples between the oldest and the newest sample under the filter's even taps:
            the history the even branch keeps. */
        int evenSpan() const noexcept { return 2 * (int) taps.size() - 1; }
    };

    struct Stage
    {
        HalfBand up, down;
        /** The up-sampler's input, twice its value, after up.evenSpan() samples of history. */
        std::vector<float> upLine;
        /** The down-sampler's even and odd inputs, after down.evenSpan() and down.taps.size()
            samples of history respectively. */
        std::vector<float> downEven, downOdd;
    };

    static HalfBand design (float transitionWidth, float stopbandDb);
    void upStage (int index, int count) noexcept;
    void downStage (int index, int count, float* output) noexcept;

    std::vector<Stage> stages;
    std::vector<float> oversampled, sums;
    int oversamplingFactor = 1;
    int blockCapacity = 0;
};
} // namespace vx9
