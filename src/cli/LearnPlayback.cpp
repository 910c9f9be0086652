#include "cli/LearnPlayback.h"

#include "plugin/PluginProcessor.h"

#include <chrono>

namespace vx9::cli
{
namespace
{
/** How long the audio thread naps while it waits for the run to start or for the timer to
    take captured audio. */
constexpr auto kNap = std::chrono::milliseconds (1);
} // namespace

LearnPlayback::LearnPlayback (VX9AudioProcessor& p, juce::AudioFormatReader& r, int block)
    : processor (p), reader (r), blockSize (block), channels ((int) r.numChannels), length (r.lengthInSamples)
{
    jassert (blockSize > 0 && processor.learnRun.captureCapacity() >= 3 * blockSize);
}

LearnPlayback::~LearnPlayback()
{
    stop();
}

void LearnPlayback::start()
{
    jassert (length > 0 && ! thread.joinable());
    thread = std::thread ([this] { run(); });
}

void LearnPlayback::stop()
{
    stopRequested.store (true);
    if (thread.joinable())
        thread.join();
}

bool LearnPlayback::readBlock (juce::AudioBuffer<float>& block)
{
    for (int done = 0; done < blockSize;)
    {
        const int n = (int) std::min<juce::int64> (blockSize - done, length - position);
        float* destinations[2] = {};
        for (int ch = 0; ch < channels; ++ch)
            destinations[ch] = block.getWritePointer (ch, done);
        if (! reader.read (destinations, channels, position, n))
        {
            readFailure.store (position);
            return false;
        }
        done += n;
        position = (position + n) % length;
    }
    return true;
}

void LearnPlayback::run()
{
    // The user starts playback once LEARN is armed: wait for the timer to start the run.
    while (! stopRequested.load() && processor.learnRun.captureState() == LearnCaptureState::off)
        std::this_thread::sleep_for (kNap);

    const int capacity = processor.learnRun.captureCapacity();
    // The most samples that may wait in the capture once a block is in.
    const int mostWaiting = capacity - blockSize;

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    while (! stopRequested.load())
    {
        const auto state = processor.learnRun.captureState();
        if (state == LearnCaptureState::off)
            break; // the run is over

        // Only this thread writes the capture, so what waits can only shrink while it naps.
        // While a start is requested the next block restarts the capture empty.
        if (state == LearnCaptureState::capturing && processor.learnRun.captureWaiting() + blockSize > mostWaiting)
        {
            std::this_thread::sleep_for (kNap);
            continue;
        }

        if (! readBlock (block))
            break;
        processor.processBlock (block, midi);
    }
}
} // namespace vx9::cli
