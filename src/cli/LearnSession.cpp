#include "cli/LearnSession.h"

#include "cli/CommandLine.h"
#include "cli/InterruptGuard.h"
#include "plugin/PluginProcessor.h"
#include "state/StateKeys.h"
#include "ui/EditorDisplay.h"

#include <algorithm>
#include <cmath>

namespace vx9::cli
{
namespace
{
/** How often the session looks at the processor, ms: as often as the editor does. */
constexpr int kPollMs = 33;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

juce::String seconds (double value)
{
    return juce::String (value, 1) + " s";
}
} // namespace

LearnSession::LearnSession (VX9AudioProcessor& p, juce::AudioFormatReader& reader, const juce::String& inputPath,
                            bool progress)
    : processor (p), learn (p), path (inputPath), fileLength (reader.lengthInSamples), playback (p, reader, kBlockSize),
      status ("vx9: learning " + quoted (inputPath), progress)
{
}

LearnSession::~LearnSession()
{
    stopTimer();
    playback.stop();
}

LearnOutcome LearnSession::run()
{
    if (fileLength <= 0)
        runError ("cannot learn on " + quoted (path) + ": the file holds no audio");
    auto* messageManager = juce::MessageManager::getInstance();
    if (messageManager->hasStopMessageBeenSent())
        runError ("cannot learn on " + quoted (path) + ": one Learn per run of the tool");

    // Press LEARN, start playback, and let the message thread run as a host's would.
    startMs = nowMs();
    learn.press();
    playback.start();
    startTimer (kPollMs);
    messageManager->runDispatchLoop();
    stopTimer();
    playback.stop();
    status.clear();

    if (failure != nullptr)
    {
        learn.cancel(); // LEARN pressed again: the run is cancelled
        std::rethrow_exception (failure);
    }
    return outcome;
}

void LearnSession::timerCallback()
{
    // Nothing may leave a callback of the framework's loop: keep the failure for run().
    try
    {
        poll();
    }
    catch (...)
    {
        failure = std::current_exception();
        finish();
    }
}

void LearnSession::finish()
{
    phase = Phase::done;
    stopTimer();
    juce::MessageManager::getInstance()->stopDispatchLoop();
}

void LearnSession::poll()
{
    InterruptGuard::check();
    if (const auto at = playback.getReadFailure(); at >= 0)
        runError ("cannot read " + quoted (path) + ": read failed at sample " + juce::String (at));

    if (phase == Phase::listening)
        pollRun();
    if (phase == Phase::driveEq)
        pollDriveEq();
}

void LearnSession::pollRun()
{
    // The analyzer belongs to the message thread, which this is.
    const auto counts = learn.counts();
    const juce::int64 counted = counts.counted, analyzed = counts.analyzed;
    const int window = counts.levelWindow;

    // The run began with the file's first sample: beyond its length, the analyzer hears it again.
    if (analyzed > fileLength && ! loopNoted)
    {
        loopNoted = true;
        status.note (quoted (path) + " holds less than the " + formatNumber (vx9ui::kLearnSeconds)
                     + " s of audio above -60 dBFS that Learn needs: it plays in a loop");
    }

    if (learn.isOver())
    {
        playback.stop();
        runEndMs = nowMs();
        outcome.analyzedSamples = analyzed;
        outcome.looped = analyzed > fileLength;
        outcome.listenSeconds = (runEndMs - startMs) / 1000.0;
        if (! learn.decided())
            runError ("cannot learn on " + quoted (path) + ": the run ended without a decision");
        phase = Phase::driveEq;
        return;
    }

    // A whole pass of the file, and one level window that may straddle its end, without a
    // single counted window: the material never reaches Learn's level, and looping cannot help.
    if (counted != countedSeen)
    {
        countedSeen = counted;
        analyzedWhenCountGrew = analyzed;
    }
    else if (analyzed - analyzedWhenCountGrew >= fileLength + window)
    {
        runError ("cannot learn on " + quoted (path)
                  + ": no audio above -60 dBFS in a whole pass of the file "
                    "(Learn only counts audio louder than that)");
    }

    // Learn's hint, the editor's own, with a key for the line that changes only with its state.
    const auto progress = learn.progress();
    const float elapsed = progress.elapsedSeconds;
    const bool lowSignal = progress.lowSignal;
    const auto hint = vx9ui::learnHintFor (true, progress.counted, elapsed, lowSignal);
    if (elapsed < vx9ui::kLearnWaitingSeconds)
    {
        status.show (hint.text, "waiting");
    }
    else if (lowSignal)
    {
        status.show (hint.text, "low");
    }
    else
    {
        status.show (hint.text, "listening " + juce::String ((int) std::ceil (hint.secondsLeft)));
    }
}

void LearnSession::pollDriveEq()
{
    if (processor.driveEqPending.load())
    {
        status.show ("Learned - measuring how loud each drive model makes the material (drive EQ table)", "drive eq");
        return;
    }

    outcome.driveEqSeconds = (nowMs() - runEndMs) / 1000.0;
    {
        const juce::ScopedLock lock (processor.stateLock);
        outcome.driveEqTable = processor.parameters.state.hasProperty (vx9::keys::driveEq);
    }
    status.clear();
    status.note ("Learn took " + seconds (outcome.listenSeconds) + ", the drive EQ table "
                 + seconds (outcome.driveEqSeconds) + " more");
    finish();
}
} // namespace vx9::cli
