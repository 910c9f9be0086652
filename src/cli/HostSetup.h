#pragma once

#include <juce_core/juce_core.h>

class VX9AudioProcessor;

namespace vx9::cli
{
/** The host's side of the contract before the first block: a mono layout for a mono file and a
    stereo one for a stereo file, the rate and the largest block, then prepareToPlay. Fails with
    "WHAT: ..." (exit 1) for other channel counts or a layout the processor refuses; what names
    the work and the input as the user typed it ("cannot process 'in.wav'"). Message thread,
    before any audio thread runs. */
void prepareLikeHost (VX9AudioProcessor& processor, int channels, double sampleRate, int maximumBlockSize,
                      const juce::String& what);

/** "mono" for one channel, "stereo" otherwise. */
juce::String channelName (int channels);
} // namespace vx9::cli
