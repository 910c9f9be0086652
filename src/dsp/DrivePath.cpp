#include "dsp/DrivePath.h"

#include <algorithm>

namespace vx9
{
void DrivePath::prepare (double)
{
    latencySamples = 0;
}

void DrivePath::reset() noexcept
{
    amountTarget = 0.0f;
}

float DrivePath::setUpBlock (const CompressorSettings& settings) noexcept
{
    amountTarget = settings.driveOn ? std::clamp (settings.drive * 0.01f, 0.0f, 1.0f) : 0.0f;
    return amountTarget;
}

void DrivePath::jumpToTargets() noexcept {}

void DrivePath::advanceBlockAmount (int) noexcept {}

void DrivePath::prepareWet (juce::AudioBuffer<float>&, int, int) noexcept {}

void DrivePath::wetSample (int, float*, int) noexcept {}

void DrivePath::finishBlock (int) noexcept {}
} // namespace vx9
