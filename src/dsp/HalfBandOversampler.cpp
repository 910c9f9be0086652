#include "dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstring>

namespace vx9
{
namespace
{
// The framework's normal-quality equiripple cascade: every stage's transition width (a share of
// its input rate) and stopband level, up and down; the first stage is twice as steep, each later
// stage may leak 8 dB more since what it lets through lies above the first stage's stopband.
constexpr float kUpTransition = 0.12f, kDownTransition = 0.15f;
constexpr float kUpStopbandDb = -70.0f, kDownStopbandDb = -60.0f;
constexpr float kFirstStageWidthScale = 0.5f;
constexpr float kStopbandDbPerStage = 8.0f;

/** out[i] = sum over j of (line[i + j] + line[i + span - j]) * taps[j], the products added in
    ascending j to a sum that starts at 0: the even branch of a half-band filter whose newest
    input for out[i] is line[i + span]. Tap by tap over the whole block, so that the compiler
    runs several outputs at a time while each keeps its order of summation. */
void symmetricSums (const float* line, int span, const float* taps, int tapCount, float* out, int count) noexcept
{
    std::fill (out, out + count, 0.0f);
    for (int j = 0; j < tapCount; ++j)
    {
        const float tap = taps[j];
        const float* older = line + j;
        const float* newer = line + span - j;
        for (int i = 0; i < count; ++i)
            out[i] += (older[i] + newer[i]) * tap;
    }
}

/** Moves the last `history` of `used` samples to the front of a line. */
void keepHistory (std::vector<float>& line, int history, int used) noexcept
{
    std::memmove (line.data(), line.data() + used, (size_t) history * sizeof (float));
}
} // namespace

HalfBandOversampler::HalfBand HalfBandOversampler::design (float transitionWidth, float stopbandDb)
{
    const auto fir = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth,
                                                                                               stopbandDb);
    const auto* coefficients = fir->getRawCoefficients();
    const int centre = (int) fir->getFilterOrder() / 2;
    HalfBand band;
    for (int k = 0; k < centre; k += 2)
        band.taps.push_back (coefficients[k]);
    band.centre = coefficients[centre];
    return band;
}

void HalfBandOversampler::prepare (int stageCount, int maxBlockSize)
{
    stageCount = std::clamp (stageCount, 1, kMaxStages);
    blockCapacity = std::max (1, maxBlockSize);
    oversamplingFactor = 1 << stageCount;
    stages.assign ((size_t) stageCount, {});
    for (int n = 0; n < stageCount; ++n)
    {
        auto& stage = stages[(size_t) n];
        const float widthScale = n == 0 ? kFirstStageWidthScale : 1.0f;
        const float leak = kStopbandDbPerStage * (float) n;
        stage.up = design (kUpTransition * widthScale, kUpStopbandDb + leak);
        stage.down = design (kDownTransition * widthScale, kDownStopbandDb + leak);

        const auto inputs = (size_t) (blockCapacity << n);
        stage.upLine.assign ((size_t) stage.up.evenSpan() + inputs, 0.0f);
        stage.downEven.assign ((size_t) stage.down.evenSpan() + inputs, 0.0f);
        stage.downOdd.assign (stage.down.taps.size() + inputs, 0.0f);
    }
    oversampled.assign ((size_t) (blockCapacity * oversamplingFactor), 0.0f);
    sums.assign ((size_t) (blockCapacity * oversamplingFactor / 2), 0.0f);
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        std::fill (stage.upLine.begin(), stage.upLine.end(), 0.0f);
        std::fill (stage.downEven.begin(), stage.downEven.end(), 0.0f);
        std::fill (stage.downOdd.begin(), stage.downOdd.end(), 0.0f);
    }
    std::fill (oversampled.begin(), oversampled.end(), 0.0f);
}

//==============================================================================
float* HalfBandOversampler::processUp (const float* input, int count) noexcept
{
    count = std::clamp (count, 0, blockCapacity);
    auto& first = stages.front();
    float* line = first.upLine.data() + first.up.evenSpan();
    for (int i = 0; i < count; ++i)
        line[i] = 2.0f * input[i];
    for (int n = 0; n < (int) stages.size(); ++n)
        upStage (n, count << n);
    return oversampled.data();
}

void HalfBandOversampler::upStage (int index, int count) noexcept
{
    auto& stage = stages[(size_t) index];
    const auto& band = stage.up;
    const int span = band.evenSpan();
    const int tapCount = (int) band.taps.size();
    const float* line = stage.upLine.data();
    symmetricSums (line, span, band.taps.data(), tapCount, sums.data(), count);

    // The odd output is the input tapCount - 1 samples back, through the centre tap. Into the
    // next stage the outputs go at twice their value, as its input; out of the last one as they
    // are.
    const float* odd = line + span - (tapCount - 1);
    const float centre = band.centre;
    const float* even = sums.data();
    if (index + 1 == (int) stages.size())
    {
        float* out = oversampled.data();
        for (int i = 0; i < count; ++i)
        {
            out[2 * i] = even[i];
            out[2 * i + 1] = odd[i] * centre;
        }
    }
    else
    {
        auto& next = stages[(size_t) index + 1];
        float* out = next.upLine.data() + next.up.evenSpan();
        for (int i = 0; i < count; ++i)
        {
            out[2 * i] = 2.0f * even[i];
            out[2 * i + 1] = 2.0f * (odd[i] * centre);
        }
    }
    keepHistory (stage.upLine, span, count);
}

//==============================================================================
void HalfBandOversampler::processDown (float* output, int count) noexcept
{
    count = std::clamp (count, 0, blockCapacity);
    const int lastIndex = (int) stages.size() - 1;
    auto& last = stages.back();
    float* even = last.downEven.data() + last.down.evenSpan();
    float* odd = last.downOdd.data() + last.down.taps.size();
    const int inputs = count << lastIndex;
    const float* os = oversampled.data();
    for (int i = 0; i < inputs; ++i)
    {
        even[i] = os[2 * i];
        odd[i] = os[2 * i + 1];
    }
    for (int n = lastIndex; n >= 0; --n)
        downStage (n, count << n, output);
}

void HalfBandOversampler::downStage (int index, int count, float* output) noexcept
{
    auto& stage = stages[(size_t) index];
    const auto& band = stage.down;
    const int span = band.evenSpan();
    const int tapCount = (int) band.taps.size();
    symmetricSums (stage.downEven.data(), span, band.taps.data(), tapCount, sums.data(), count);

    // The odd inputs reach the output through the centre tap, tapCount samples late; the sum of
    // the even branch comes first. Into the previous stage the outputs go split into its even and
    // odd inputs; out of the first one into the output.
    const float* odd = stage.downOdd.data();
    const float centre = band.centre;
    const float* even = sums.data();
    if (index == 0)
    {
        for (int i = 0; i < count; ++i)
            output[i] = even[i] + odd[i] * centre;
    }
    else
    {
        auto& previous = stages[(size_t) index - 1];
        float* previousEven = previous.downEven.data() + previous.down.evenSpan();
        float* previousOdd = previous.downOdd.data() + previous.down.taps.size();
        for (int i = 0; i < count / 2; ++i)
        {
            previousEven[i] = even[2 * i] + odd[2 * i] * centre;
            previousOdd[i] = even[2 * i + 1] + odd[2 * i + 1] * centre;
        }
    }
    keepHistory (stage.downEven, span, count);
    keepHistory (stage.downOdd, tapCount, count);
}
} // namespace vx9
