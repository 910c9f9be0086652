// A long session in a few minutes: at least ten minutes of audio through the processor as a host
// plays it, with the message thread doing what a user does meanwhile (a Learn at the start and
// again every few minutes, TARGET moved every two seconds, undo and redo) and a third thread
// saving and loading the plug-in's state as hosts do on their own threads. The audio thread may
// run ahead of the message thread by at most one timer period, so the timer sees the audio as it
// would in a host, only faster.
//
// Reports the process's memory each audio minute and fails (exit 1) on a non-finite sample, a
// Learn that does not end, or memory that keeps growing after the first minutes.
//
//   vx9_soak [--minutes N] [--rate HZ]

#include "plugin/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace
{
constexpr int kBlock = 512;
constexpr double kTimerSeconds = 0.04;    // the processor's timer period
constexpr double kLearnEverySeconds = 150.0;
constexpr double kTargetEverySeconds = 2.0;
constexpr double kUndoEverySeconds = 7.0;
constexpr double kRedoEverySeconds = 11.0;
constexpr double kStateEverySeconds = 3.0;
// Growth from the end of the second minute to the end that counts as a leak: far above the
// allocator's noise, far below what a per-block or per-Learn leak adds over ten minutes.
constexpr double kAllowedGrowthMb = 8.0;
constexpr int kSettledMinute = 2;

/** Resident memory of this process in MB, from /proc. */
double residentMb()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/** Program-like stereo material: drum-like hits over a sustained tone, with phrases and gaps, so
    Learn has something to learn and the compressor something to do. */
juce::AudioBuffer<float> material (double rate, double seconds)
{
    juce::AudioBuffer<float> b (2, (int) (rate * seconds));
    juce::Random rng (17);
    const double twoPi = juce::MathConstants<double>::twoPi;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = (double) i / rate;
        const double beat = std::fmod (t, 0.5);
        const double hit = std::exp (-beat / 0.05) * (2.0 * rng.nextDouble() - 1.0) * 0.8;
        const double phrase = std::fmod (t, 4.0) < 3.2 ? 1.0 : 0.05;
        const double tone = 0.25 * phrase * std::sin (twoPi * 220.0 * t) * (0.6 + 0.4 * std::sin (twoPi * 0.3 * t));
        b.setSample (0, i, (float) (hit + tone));
        b.setSample (1, i, (float) (0.9 * hit + tone * 0.8));
    }
    return b;
}

struct Options
{
    double minutes = 10.0;
    double rate = 48000.0;
};

Options parse (int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String name (argv[i]), value (argv[i + 1]);
        if (name == "--minutes")
            o.minutes = juce::jmax (1.0, value.getDoubleValue());
        else if (name == "--rate")
            o.rate = juce::jlimit (8000.0, 384000.0, value.getDoubleValue());
    }
    return o;
}
} // namespace

int main (int argc, char** argv)
{
    const auto options = parse (argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    VX9AudioProcessor processor;
    processor.setRateAndBufferSizeDetails (options.rate, kBlock);
    processor.prepareToPlay (options.rate, kBlock);

    const auto source = material (options.rate, 30.0);
    const auto totalSamples = (juce::int64) (options.minutes * 60.0 * options.rate);
    const auto timerSamples = (juce::int64) (kTimerSeconds * options.rate);

    std::atomic<juce::int64> played { 0 };      // samples the audio thread has processed
    std::atomic<juce::int64> allowed { timerSamples }; // how far it may go before the next tick
    std::atomic<bool> failed { false };
    std::atomic<int> stateSaves { 0 }, stateLoads { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, kBlock);
        juce::MidiBuffer midi;
        juce::int64 at = 0;
        while (at < totalSamples && ! failed.load())
        {
            if (at + kBlock > allowed.load())
            {
                std::this_thread::yield();
                continue;
            }
            const int offset = (int) (at % (source.getNumSamples() - kBlock));
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, source, ch, offset, kBlock);
            processor.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                    {
                        std::fprintf (stderr, "vx9_soak: a non-finite sample at %.3f s\n", (double) (at + i) / options.rate);
                        failed = true;
                    }
            at += kBlock;
            played.store (at);
        }
    });

    std::thread host ([&] {
        // Saves every few seconds of audio; every third time loads an earlier save back.
        std::vector<juce::MemoryBlock> saves;
        juce::int64 next = (juce::int64) (kStateEverySeconds * options.rate);
        while (played.load() < totalSamples && ! failed.load())
        {
            if (played.load() < next)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                continue;
            }
            next += (juce::int64) (kStateEverySeconds * options.rate);
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            ++stateSaves;
            if (saves.size() < 8)
                saves.push_back (saved);
            if (stateSaves.load() % 3 == 0)
            {
                const auto& earlier = saves[(size_t) stateSaves.load() % saves.size()];
                processor.setStateInformation (earlier.getData(), (int) earlier.getSize());
                ++stateLoads;
            }
        }
    });

    // The message thread: the timer every 40 ms of audio, and the user.
    juce::Random rng (5);
    int learnsStarted = 0, learnsEnded = 0, targetMoves = 0, undos = 0, redos = 0;
    double nextLearn = 1.0, nextTarget = 0.0, nextUndo = 0.0, nextRedo = 0.0;
    bool learning = false;
    double learnStartedAt = 0.0;
    int minute = 0;
    std::vector<double> memoryByMinute { residentMb() };
    const auto wallStart = std::chrono::steady_clock::now();

    std::printf ("minute  memory MB  learns  target moves  undo/redo  state saves/loads\n");
    while (played.load() < totalSamples && ! failed.load())
    {
        while (played.load() + kBlock <= allowed.load() && played.load() < totalSamples && ! failed.load())
            std::this_thread::yield();
        const double now = (double) played.load() / options.rate;
        processor.timerCallback();

        if (! learning && now >= nextLearn)
        {
            processor.learnRequested.store (true);
            learning = true;
            learnStartedAt = now;
            ++learnsStarted;
            nextLearn = now + kLearnEverySeconds;
        }
        if (learning && ! processor.learnActive.load() && ! processor.learnRequested.load())
        {
            learning = false;
            ++learnsEnded;
        }
        if (learning && now - learnStartedAt > 60.0)
        {
            std::fprintf (stderr, "vx9_soak: a Learn started at %.1f s has not ended after 60 s of audio\n", learnStartedAt);
            failed = true;
        }
        if (! learning && processor.targetAvailable.load())
        {
            if (now >= nextTarget)
            {
                processor.beginUserGesture();
                processor.setTarget (2.0f + 10.0f * rng.nextFloat());
                processor.endUserGesture();
                ++targetMoves;
                nextTarget = now + kTargetEverySeconds;
            }
            if (now >= nextUndo)
            {
                undos += processor.undo() ? 1 : 0;
                nextUndo = now + kUndoEverySeconds;
            }
            if (now >= nextRedo)
            {
                redos += processor.redo() ? 1 : 0;
                nextRedo = now + kRedoEverySeconds;
            }
        }

        if (now >= 60.0 * (minute + 1))
        {
            ++minute;
            memoryByMinute.push_back (residentMb());
            std::printf ("%6d  %9.1f  %6d  %12d  %4d/%-4d  %6d/%d\n", minute, memoryByMinute.back(), learnsEnded,
                         targetMoves, undos, redos, stateSaves.load(), stateLoads.load());
            std::fflush (stdout);
        }
        allowed.fetch_add (timerSamples);
    }
    audio.join();
    host.join();

    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    const double audioSeconds = (double) played.load() / options.rate;
    std::printf ("%.1f min of %g Hz stereo audio in %.1f s (%.1fx real time); %d Learns started, %d ended\n",
                 audioSeconds / 60.0, options.rate, wall, audioSeconds / wall, learnsStarted, learnsEnded);

    bool ok = ! failed.load() && learnsEnded > 0;
    if ((int) memoryByMinute.size() > kSettledMinute + 1)
    {
        const double growth = memoryByMinute.back() - memoryByMinute[(size_t) kSettledMinute];
        std::printf ("memory from minute %d to the end: %+.1f MB (allowed %+.1f MB)\n", kSettledMinute, growth,
                     kAllowedGrowthMb);
        ok = ok && growth <= kAllowedGrowthMb;
    }
    std::printf ("%s\n", ok ? "soak passed" : "soak FAILED");
    return ok ? 0 : 1;
}
