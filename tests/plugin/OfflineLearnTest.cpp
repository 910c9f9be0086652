// The offline Learn driver against the processor's own account of a run: it plays until the
// processor ends the run and not one chunk longer.

#include "../common/LearnDriver.h"
#include "../common/Program.h"
#include "../common/Signals.h"

#include "plugin/OfflineLearn.h"

#include <gtest/gtest.h>

namespace
{
using vx9test::Material;

/** Counts the chunks the driver plays and notes the chunk after which the processor announced
    learned data (it tells the host that its state changed beyond the parameters when a run
    finishes with a decision). */
struct RunWatcher : juce::AudioProcessorListener
{
    explicit RunWatcher (VX9AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~RunWatcher() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged && announcedAfterChunk < 0)
            announcedAfterChunk = chunks;
    }

    VX9AudioProcessor& processor;
    int chunks = 0;
    int announcedAfterChunk = -1;
    /** Chunks played while the processor had already ended the run. */
    int playedAfterEnd = 0;
};

enum class Ending
{
    decided,    ///< the processor counts its 8 s and decides
    cancelled,  ///< LEARN pressed again after cancelAfterChunk chunks
    outOfAudio, ///< too quiet to count: the driver stops at its limit with the run going on
};

struct Case
{
    const char* name;
    Material kind;
    int channels;
    double rate;
    int block;
    Ending ending;
};
} // namespace

TEST (OfflineLearn, EndsExactlyWhenTheProcessorEndsTheRun)
{
    constexpr int kCancelAfterChunk = 3;
    constexpr double kMaxSeconds = 30.0;
    constexpr double kShortLimitSeconds = 4.0;
    const Case cases[] = {
        { "drums, stereo, 48 kHz, 512", Material::drums, 2, 48000.0, 512, Ending::decided },
        { "vocal, mono, 44.1 kHz, 64", Material::vocal, 1, 44100.0, 64, Ending::decided },
        { "bass, stereo, 96 kHz, 4096", Material::bass, 2, 96000.0, 4096, Ending::decided },
        { "mixed, cancelled", Material::mixed, 2, 48000.0, 256, Ending::cancelled },
        { "silence, out of audio", Material::drums, 2, 48000.0, 512, Ending::outOfAudio },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vx9test::OfflineHost host (c.channels, c.rate, c.block);
        auto& p = host.processor;
        const auto material = c.ending == Ending::outOfAudio
                                  ? vx9test::silence (c.channels, (int) c.rate)
                                  : vx9test::asBuffer (vx9test::programMaterial (c.kind, c.rate, 5.0), c.channels);

        RunWatcher watcher (p);
        vx9::OfflineLearn driver (p);
        const bool over = driver.run (material, c.block,
                                      c.ending == Ending::outOfAudio ? kShortLimitSeconds : kMaxSeconds, [&] (double) {
                                          if (p.learnRun.isOver())
                                              ++watcher.playedAfterEnd;
                                          if (++watcher.chunks == kCancelAfterChunk && c.ending == Ending::cancelled)
                                              driver.cancel();
                                      });

        EXPECT_EQ (watcher.playedAfterEnd, 0);
        EXPECT_EQ (over, p.learnRun.isOver());
        EXPECT_EQ (over, driver.isOver());
        switch (c.ending)
        {
            case Ending::decided:
                EXPECT_TRUE (over);
                EXPECT_TRUE (driver.decided());
                EXPECT_TRUE (p.lastLearnResult.valid);
                // The processor announced its learned data on the tick after the last chunk.
                EXPECT_EQ (watcher.announcedAfterChunk, watcher.chunks);
                EXPECT_GE ((double) watcher.chunks * std::max (c.block, p.learnRun.captureCapacity() / 2),
                           8.0 * c.rate);
                break;
            case Ending::cancelled:
                EXPECT_TRUE (over);
                EXPECT_FALSE (driver.decided());
                EXPECT_EQ (watcher.chunks, kCancelAfterChunk);
                EXPECT_EQ (watcher.announcedAfterChunk, -1);
                break;
            case Ending::outOfAudio:
                EXPECT_FALSE (over);
                EXPECT_TRUE (p.learnRun.isActive());
                EXPECT_EQ (watcher.announcedAfterChunk, -1);
                EXPECT_EQ (driver.progress().counted, 0.0f);
                EXPECT_TRUE (driver.progress().lowSignal);
                break;
        }
        driver.waitForDriveEqTable();
        EXPECT_FALSE (p.driveEqPending.load());
    }
}
