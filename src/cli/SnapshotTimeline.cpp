/*
 * Simulates a host playing a sound file through the processor so the editor can be captured
 * mid-use, with timers driven by audio time instead of wall-clock time. The constructor takes over
 * the editor's clock. prepareFor readies the processor and rewinds, and playBlock reads one block,
 * wrapping at the file's end, processes it and then calls advanceTo. advanceTo fires the editor
 * and processor timer callbacks that fall due, in time order. play and learn both start with
 * prepareFor and then loop over playBlock: play stops after one pass, and learn keeps going until
 * Learn finishes, stalls or reaches its listening limit.
 */
#include "cli/SnapshotTimeline.h"

#include "cli/CommandLine.h"
#include "cli/HostSetup.h"
#include "plugin/OfflineLearn.h"
#include "plugin/PluginProcessor.h"
#include "ui/PluginEditor.h"

namespace vx9::cli
{
namespace
{
// Taken from the editor's own timer period so the simulated refresh runs at the same rate as the
// real one.
constexpr double kEditorTickMs = VX9AudioProcessorEditor::kTimerPeriodMs;
/** The processor's housekeeping period, ms. */
constexpr double kProcessorTickMs = 40.0;
constexpr double kMsPerSecond = 1000.0;
} // namespace

SnapshotTimeline::SnapshotTimeline (VX9AudioProcessor& p, VX9AudioProcessorEditor& e) : processor (p), editor (e)
{
    // From here on the editor reads time from this timeline, so the timeline must stay alive for
    // as long as the editor can call nowMs; the first ticks are scheduled one period after time
    // zero, not at zero.
    editor.nowMs = [this] { return timeMs; };
    editor.lastTickMs = timeMs;
    nextEditorTickMs = kEditorTickMs;
    nextProcessorTickMs = kProcessorTickMs;
}

void SnapshotTimeline::prepareFor (juce::AudioFormatReader& reader, const juce::String& path)
{
    // An empty file is refused here, before playBlock ever computes a position modulo the file's
    // length.
    if (reader.lengthInSamples <= 0)
        runError ("cannot play " + quoted (path) + ": the file holds no audio");
    const int channels = (int) reader.numChannels;
    prepareLikeHost (processor, channels, reader.sampleRate, kBlockSize, "cannot play " + quoted (path));
    block.setSize (channels, kBlockSize);
    position = 0;
}

// Fires due timers one at a time, earliest first, setting timeMs to each due time before its
// callback. A tie goes to the processor, so its housekeeping runs before the editor repaints from
// it. Example: with both next ticks at 40 ms and ms = 45, the processor fires at 40 and moves to
// 80, then the editor fires at 40. The clock then rests at 45.
void SnapshotTimeline::advanceTo (double ms)
{
    // The timers that fall due while the block plays, in time order.
    for (;;)
    {
        const double next = std::min (nextEditorTickMs, nextProcessorTickMs);
        if (next > ms)
            break;
        timeMs = next;
        if (nextProcessorTickMs <= nextEditorTickMs)
        {
            processor.timerCallback();
            nextProcessorTickMs += kProcessorTickMs;
        }
        else
        {
            editor.timerCallback();
            nextEditorTickMs += kEditorTickMs;
        }
    }
    timeMs = ms;
}

void SnapshotTimeline::playBlock (juce::AudioFormatReader& reader, const juce::String& path)
{
    const int channels = block.getNumChannels();
    for (int done = 0; done < kBlockSize;)
    {
        // Reads no further than the file's end and wraps to its start. Example: a 1000-sample file
        // at position 800 reads 200 samples, position becomes 0, and the block is filled with the
        // next 312.
        const int n = (int) std::min<juce::int64> (kBlockSize - done, reader.lengthInSamples - position);
        float* destinations[2] = {};
        for (int ch = 0; ch < channels; ++ch)
            destinations[ch] = block.getWritePointer (ch, done);
        if (! reader.read (destinations, channels, position, n))
            runError ("cannot read " + quoted (path) + ": read failed at sample " + juce::String (position));
        done += n;
        position = (position + n) % reader.lengthInSamples;
    }
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    // The clock moves by the block's duration, e.g. 512 samples at 48 kHz adds 10.667 ms, so timer
    // callbacks follow the audio however fast the tool runs.
    advanceTo (timeMs + kBlockSize * kMsPerSecond / reader.sampleRate);
}

void SnapshotTimeline::play (juce::AudioFormatReader& reader, const juce::String& path)
{
    prepareFor (reader, path);
    // The block count is rounded up, so a 1000-sample file plays as 2 blocks (1024 samples), and
    // the last 24 come from the file's start again.
    const juce::int64 blocks = (reader.lengthInSamples + kBlockSize - 1) / kBlockSize;
    for (juce::int64 i = 0; i < blocks; ++i)
        playBlock (reader, path);
}

bool SnapshotTimeline::learn (juce::AudioFormatReader& reader, const juce::String& path, double listeningSeconds)
{
    prepareFor (reader, path);
    OfflineLearn learn (processor);
    // The processor's timer is ticked once to start the run, and the editor is ticked once so it
    // shows the run before any audio plays.
    learn.press();
    learn.tick(); // the processor's timer starts the run
    editor.timerCallback();

    juce::int64 played = 0, playedWhenCountGrew = 0;
    // Starts at -1 so the first pass through the loop always records a count, which makes the
    // stall timer start from sample zero.
    float countedSeen = -1.0f;
    while (! learn.isOver())
    {
        // Returns without cancelling, so the run is still going when the picture is taken.
        if (listeningSeconds > 0.0 && learn.progress().elapsedSeconds >= listeningSeconds)
            return false;

        // The analyzer takes captured audio on the housekeeping tick; never let the capture overflow.
        if (learn.captureNeedsTick (2 * kBlockSize))
            learn.tick();

        // A whole pass of the file without a counted sample: looping cannot help.
        const float counted = learn.progress().counted;
        if (counted != countedSeen)
        {
            countedSeen = counted;
            playedWhenCountGrew = played;
        }
        else if (played - playedWhenCountGrew > reader.lengthInSamples + reader.sampleRate)
        {
            // The run is cancelled and ticked so it actually ends before the error is raised.
            learn.cancel();
            learn.tick();
            runError ("cannot learn on " + quoted (path)
                      + ": no audio above -60 dBFS in a whole pass of the file "
                        "(Learn only counts audio louder than that)");
        }

        playBlock (reader, path);
        played += kBlockSize;
    }
    if (! learn.decided())
        runError ("cannot learn on " + quoted (path) + ": the run ended without a decision");

    // The drive EQ table is measured on a worker thread; the housekeeping tick collects it.
    learn.waitForDriveEqTable();
    return true;
}
} // namespace vx9::cli
