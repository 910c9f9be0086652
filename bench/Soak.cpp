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

#include "plugin/OfflineLearn.h"
#include "plugin/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <thread>
#include <vector>

namespace
{
constexpr int kBlock = 512;
constexpr double kTimerSeconds = 0.04; // the processor's timer period
constexpr double kLearnEverySeconds = 150.0;
constexpr double kTargetEverySeconds = 2.0;
constexpr double kUndoEverySeconds = 7.0;
constexpr double kRedoEverySeconds = 11.0;
constexpr double kStateEverySeconds = 3.0;
// Growth of the peak memory from the early minutes to the last ones that counts as a leak: far
// above the allocator's noise, far below what a per-block or per-Learn leak adds in ten minutes.
constexpr double kAllowedGrowthMb = 8.0;
constexpr int kSettledMinute = 2;

constexpr double kMb = 1024.0 * 1024.0;

/** Resident memory of this process in MB, from /proc. It also counts memory the allocator keeps
    for reuse after it was freed, so it moves with the threads that allocated it. */
double residentMb()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / kMb;
}

/** Heap memory in use (allocated and not freed) in MB, from the allocator: what a leak adds to. */
double heapInUseMb()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd) / kMb;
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
    // The user's LEARN button; the message thread below ticks the processor's timer.
    vx9::OfflineLearn learn (processor);

    const auto source = material (options.rate, 30.0);
    const auto totalSamples = (juce::int64) (options.minutes * 60.0 * options.rate);
    const auto timerSamples = (juce::int64) (kTimerSeconds * options.rate);

    std::atomic<juce::int64> played { 0 };             // samples the audio thread has processed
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
                        std::fprintf (stderr, "vx9_soak: a non-finite sample at %.3f s\n",
                                      (double) (at + i) / options.rate);
                        failed = true;
                    }
            at += kBlock;
            played.store (at);
        }
    });

    std::thread host ([&] {
        // Saves every few seconds of audio; every third time loads the save before last back
        // (a host reverting to a recent state), so the learned data stays in play.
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
            saves.push_back (saved);
            if (saves.size() > 2)
                saves.erase (saves.begin());
            // Loads wait for a Learn to end: a load discards a run in progress, as it should.
            if (stateSaves.load() % 3 == 0 && learn.isOver())
            {
                const auto& earlier = saves.front();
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
    std::vector<double> memoryByMinute { heapInUseMb() };
    const auto wallStart = std::chrono::steady_clock::now();

    std::printf ("minute  heap MB  resident MB  learns  target moves  undo/redo  state saves/loads\n");
    while (played.load() < totalSamples && ! failed.load())
    {
        while (played.load() + kBlock <= allowed.load() && played.load() < totalSamples && ! failed.load())
            std::this_thread::yield();
        const double now = (double) played.load() / options.rate;
        learn.tick();

        if (! learning && now >= nextLearn)
        {
            learn.press();
            learning = true;
            learnStartedAt = now;
            ++learnsStarted;
            nextLearn = now + kLearnEverySeconds;
        }
        if (learning && learn.isOver())
        {
            learning = false;
            ++learnsEnded;
        }
        if (learning && now - learnStartedAt > 60.0)
        {
            std::fprintf (stderr, "vx9_soak: a Learn started at %.1f s has not ended after 60 s of audio\n",
                          learnStartedAt);
            failed = true;
        }
        if (! learning && processor.targetView().available)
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
                // Every other undo is taken back at once (a TARGET move would clear the redo).
                if (processor.undo())
                    nextRedo = ++undos % 2 == 0 ? now : nextRedo;
                nextUndo = now + kUndoEverySeconds;
            }
            else if (now >= nextRedo)
            {
                redos += processor.redo() ? 1 : 0;
                nextRedo = now + kRedoEverySeconds;
            }
        }

        if (now >= 60.0 * (minute + 1))
        {
            ++minute;
            memoryByMinute.push_back (heapInUseMb());
            std::printf ("%6d  %7.1f  %11.1f  %6d  %12d  %4d/%-4d  %6d/%d\n", minute, memoryByMinute.back(),
                         residentMb(), learnsEnded, targetMoves, undos, redos, stateSaves.load(), stateLoads.load());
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

    // A Learn that gave a result makes TARGET available, and the user moves it.
    bool ok = ! failed.load() && learnsEnded > 0 && targetMoves > 0;
    // The heap rises and falls with each Learn and its drive EQ job; a leak shows as rising
    // peaks. The peak of the second half of the run is held to the peak of the first half after
    // the settling minutes.
    const int minutes = (int) memoryByMinute.size() - 1;
    if (minutes >= 2 * kSettledMinute + 2)
    {
        const auto peak = [&] (int from, int to) {
            return *std::max_element (memoryByMinute.begin() + from, memoryByMinute.begin() + to + 1);
        };
        const int half = minutes / 2;
        const double early = peak (kSettledMinute, half), late = peak (half + 1, minutes);
        std::printf ("peak heap in use, minutes %d-%d: %.1f MB; minutes %d-%d: %.1f MB (%+.1f MB, allowed %+.1f MB)\n",
                     kSettledMinute, half, early, half + 1, minutes, late, late - early, kAllowedGrowthMb);
        ok = ok && late - early <= kAllowedGrowthMb;
    }
    std::printf ("%s\n", ok ? "soak passed" : "soak FAILED");
    return ok ? 0 : 1;
}
