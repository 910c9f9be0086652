/*
 * Drives VX9AudioProcessor through OfflineHost, which sets parameters and runs buffers in blocks.
 * The tests check bus layouts, fixed facts, latency, faulty input, the bypass and Learn fades, the
 * peak meters, the 10 ms history slots, the prepare and release rules, and how parameters become
 * DSP settings. squash sets heavy VCA compression so that processed output plainly differs from
 * the dry input. The last test runs an audio thread against the message thread's timer to show
 * that shared state stays guarded.
 */
#include "common/OfflineHost.h"
#include "common/Signals.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace vx9test;

namespace
{
/** Heavy compression, so that any wet share is plainly audible. */
void squash (OfflineHost& host)
{
    // A -50 dB threshold at 10:1 compresses almost any test signal hard.
    host.set (IDs::threshold, -50.0f);
    host.set (IDs::ratio, 10.0f);
    host.set (IDs::character, (float) vx9::kCharacterVca);
}

// Matches the entries that history writes for a gap: both levels at the -100 dB floor and no gain
// reduction.
bool isSilence (const vx9::HistoryEntry& e)
{
    return e.inputDb == -100.0f && e.outputDb == -100.0f && e.gainReductionDb == 0.0f;
}
} // namespace

// Input and output must match, and be either mono or stereo. A disabled input or any other channel
// set is refused.
TEST (Processor, AcceptsMatchingMonoOrStereoOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { "mono", Set::mono(), Set::mono(), true },
        { "stereo", Set::stereo(), Set::stereo(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "no input, stereo out", Set::disabled(), Set::stereo(), false },
        { "5.1", Set::create5point1(), Set::create5point1(), false },
        { "LCR", Set::createLCR(), Set::createLCR(), false },
    };
    VX9AudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (Processor, FixedFacts)
{
    VX9AudioProcessor p;
    EXPECT_EQ (p.getName(), "VX-9");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (Processor, ReportsItsLatencyFromConstruction)
{
    // Hosts may read the latency before they prepare the plug-in, and some keep what they read
    // then. The delay is the same at every rate and for either layout, so a fresh processor
    // reports it already: an impulse comes out that late whatever a processor is prepared for.
    constexpr float kImpulse = 0.05f; // -26 dBFS, below the threshold
    // Impulse position and tail leave room on both sides, so the buffer of kImpulseAt + reported +
    // kAfter samples still holds the delayed impulse.
    constexpr int kImpulseAt = 1000;
    constexpr int kAfter = 512;
    const VX9AudioProcessor fresh;
    const int reported = fresh.getLatencySamples();
    EXPECT_GT (reported, 0);

    struct Case
    {
        double rate;
        int channels;
    };
    // Covers rates from 8 kHz to 384 kHz, in mono and stereo.
    for (const auto& c : { Case { 8000.0, 1 }, Case { 48000.0, 2 }, Case { 384000.0, 2 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " channel(s)");
        OfflineHost host (c.channels, c.rate);
        EXPECT_EQ (host.processor.getLatencySamples(), reported);
        auto buffer = silence (c.channels, kImpulseAt + reported + kAfter);
        for (int ch = 0; ch < c.channels; ++ch)
            buffer.setSample (ch, kImpulseAt, kImpulse);
        host.run (buffer);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto* out = buffer.getReadPointer (ch);
            // Finds the peak by absolute value. With latency L, the impulse placed at 1000 must
            // peak at 1000 + L.
            const auto* peak = std::max_element (out, out + buffer.getNumSamples(),
                                                 [] (float a, float b) { return std::abs (a) < std::abs (b); });
            EXPECT_EQ ((int) (peak - out) - kImpulseAt, reported) << "channel " << ch;
        }
    }
}

// The host is mono but the buffer has two channels: channel 0 is processed and non-zero, while the
// extra channel must come out all zeros.
TEST (Processor, ExtraChannelsOfTheBufferComeOutSilent)
{
    OfflineHost host (1);
    auto buffer = noise (2, 2048, 0.5f);
    host.run (buffer);
    EXPECT_GT (buffer.getMagnitude (0, 0, 2048), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 2048), 0.0f);
}

TEST (Processor, FaultyInputIsSilenceForOutputAndMeters)
{
    // NaN, infinities and magnitudes no audio reaches (+60 dBFS and beyond) alike.
    OfflineHost host;
    squash (host);
    auto buffer = sine (2, 4096, 48000.0, 997.0, -12.0);
    const float faults[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e25f,
                             -1.0e4f };
    // Every third sample gets a fault, alternating between the channels and cycling through the
    // four values. The input meter must still read the -12 dBFS sine, so faulty samples reach
    // neither the output nor the meters.
    for (int i = 0; i < 4096; i += 3)
        buffer.setSample (i % 2, i, faults[(i / 3) % 4]);
    host.run (buffer);
    EXPECT_TRUE (allFinite (buffer));
    const float inputPeak = host.processor.meters().takePeaks().inputPeak;
    EXPECT_NEAR (linearToDb (inputPeak), -12.0, 0.1);
}

// The first half runs squashed and must differ from the input. After the switch, the output from
// 24000 + 480 + latency on must equal the input delayed by the latency, sample for sample. 480
// samples is 10 ms at 48 kHz. The latency must not change, or the dry signal would be misaligned.
TEST (Processor, BypassAndLearnFadeToTheAlignedDryInputWithin10ms)
{
    struct Case
    {
        const char* name;
        bool viaBypass;
    };
    for (const auto& c : { Case { "bypass", true }, Case { "learn", false } })
    {
        SCOPED_TRACE (c.name);
        OfflineHost host;
        squash (host);
        const int latencyBefore = host.processor.getLatencySamples();
        const auto in = noise (2, 48000, 0.8f);
        auto buffer = in;
        // Both halves are views of the same storage, so they are processed in order and buffer
        // ends up holding the whole output.
        juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 2, 0, 24000);
        host.run (first);
        EXPECT_GT (maxDifference (first, juce::AudioBuffer<float> (in)), 0.1f);

        if (c.viaBypass)
            host.set (IDs::bypass, 1.0f);
        else
            host.processor.learnRun.request();

        juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), 2, 24000, 24000);
        host.run (rest);
        EXPECT_EQ (host.processor.getLatencySamples(), latencyBefore);
        const int latency = latencyBefore;
        // For example, with a latency L the output must be dry from sample 24480 + L.
        const int dryFrom = 24000 + 480 + latency;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = dryFrom; i < 48000; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), in.getSample (ch, i - latency)) << "sample " << i;
        // The first takePeaks still holds reduction from before the switch; after one more run
        // with nothing compressed, it reads 0.
        EXPECT_EQ (host.processor.meters().takePeaks().gainReductionDb > 0.0f, true); // from before the switch
        juce::AudioBuffer<float> more (in);
        host.run (more);
        EXPECT_EQ (host.processor.meters().takePeaks().gainReductionDb, 0.0f);
    }
}

// With no learned character, AUTO must give output bit-identical to VCA. OPTO must differ by more
// than 1e-3, which shows the comparison can tell characters apart.
TEST (Processor, AutoCharacterWithoutLearnRunsAsVca)
{
    const auto in = noise (2, 24000, 0.7f);
    auto renderWith = [&] (int character) {
        OfflineHost host;
        squash (host);
        host.set (IDs::character, (float) character);
        auto buffer = in;
        host.run (buffer);
        return buffer;
    };
    const auto autoOut = renderWith (vx9::kCharacterAuto);
    EXPECT_EQ (maxDifference (autoOut, renderWith (vx9::kCharacterVca)), 0.0f);
    EXPECT_GT (maxDifference (autoOut, renderWith (vx9::kCharacterOpto)), 1.0e-3f);
}

// takePeaks returns the largest values since the last take and clears them. So loud-then-quiet
// reports -3 dB, and peaks() right afterwards reads 0. The clip flag stays clear at -30 dBFS and
// is set by a 0 dBFS sine.
TEST (Processor, MetersHoldTheLargestValueUntilTaken)
{
    OfflineHost host;
    squash (host);
    auto loud = sine (2, 4800, 48000.0, 1000.0, -3.0);
    auto quiet = sine (2, 4800, 48000.0, 1000.0, -30.0);
    host.run (loud);
    host.run (quiet);
    auto& p = host.processor;
    const auto peaks = p.meters().takePeaks();
    EXPECT_NEAR (linearToDb (peaks.inputPeak), -3.0, 0.05);
    EXPECT_GT (peaks.gainReductionDb, 20.0f);
    EXPECT_GT (peaks.outputPeak, 0.0f);
    EXPECT_EQ (p.meters().peaks().inputPeak, 0.0f);
    auto quietAgain = sine (2, 4800, 48000.0, 1000.0, -30.0);
    host.run (quietAgain);
    EXPECT_NEAR (linearToDb (p.meters().takePeaks().inputPeak), -30.0, 0.05);
    EXPECT_FALSE (p.meters().inputClipped());

    auto hot = sine (2, 4800, 48000.0, 1000.0, 0.0);
    host.run (hot);
    EXPECT_TRUE (p.meters().inputClipped());
}

// At 48 kHz a slot is 480 samples, so 7680 samples give 16 entries, and the last entry, 15, holds
// the -6 dB input.
TEST (Processor, HistoryWritesOneEntryPer10ms)
{
    OfflineHost host;
    auto& p = host.processor;
    EXPECT_EQ (p.meters().slotSamples(), 480);
    auto buffer = sine (2, 7680, 48000.0, 1000.0, -6.0);
    host.run (buffer); // 15 blocks of 512 = 16 slots of 480
    EXPECT_EQ (p.meters().history().written(), 16);
    const auto entry = p.meters().history().read (15);
    EXPECT_NEAR (entry.inputDb, -6.0f, 0.05f);
    EXPECT_LT (entry.outputDb, -6.0f);

    // Odd block sizes: the slot count follows the sample count exactly.
    OfflineHost odd (2, 44100.0, 100);
    EXPECT_EQ (odd.processor.meters().slotSamples(), 441);
    auto longer = sine (2, 44100, 44100.0, 1000.0, -6.0);
    odd.run (longer, { 100, 333, 1 });
    EXPECT_EQ (odd.processor.meters().history().written(), 100);
}

// reset records a resume time. noteStopped with a time gapMs in the past makes the next block fill
// the gap with silence entries, one per 10 ms: 2000.5 ms gives 200 of them, then the block's own
// entry. 6000 ms would give 600 but is capped at 512. The resume time returns to -1 once the gap
// is filled.
TEST (Processor, HistoryFillsTheGapAfterAReset)
{
    struct Case
    {
        const char* name;
        double gapMs;
        int silenceEntries;
    };
    const Case cases[] = { { "two seconds", 2000.5, 200 }, { "longer than the ring", 6000.0, 512 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OfflineHost host (2, 48000.0, 480);
        auto& p = host.processor;
        auto buffer = sine (2, 4800, 48000.0, 1000.0, -6.0);
        host.run (buffer);
        ASSERT_EQ (p.meters().history().written(), 10);

        p.reset();
        ASSERT_NE (p.meters().resumeTimeMs(), -1.0);
        // The host was stopped for a while.
        p.meters().noteStopped (juce::Time::getMillisecondCounterHiRes() - c.gapMs);
        juce::AudioBuffer<float> one (2, 480);
        // The first 480 samples of the sine, which is one slot at -6 dB.
        one.makeCopyOf (juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), 2, 0, 480));
        host.run (one);

        EXPECT_EQ (p.meters().history().written(), 10 + c.silenceEntries + 1);
        EXPECT_EQ (p.meters().resumeTimeMs(), -1.0);
        const int last = p.meters().history().written() - 1;
        EXPECT_TRUE (isSilence (p.meters().history().read (last - 1)));
        // The oldest silence entry still in the ring (a full ring keeps 511 of them).
        EXPECT_TRUE (isSilence (p.meters().history().read (last - std::min (c.silenceEntries, 511))));
        EXPECT_NEAR (p.meters().history().read (last).inputDb, -6.0f, 0.05f);
    }
}

// A repeat prepare at the same rate and block size keeps meters, history and DSP state, so a and b
// go on producing identical samples. A new rate restarts meters and history, and the slot becomes
// 960 samples at 96 kHz.
TEST (Processor, RepeatedPrepareKeepsEverythingANewRateRestarts)
{
    const auto in = noise (2, 9600, 0.8f);
    OfflineHost a, b;
    squash (a);
    squash (b);
    auto x = in, y = in;
    a.run (x);
    b.run (y);

    const float meter = b.processor.meters().peaks().inputPeak;
    const int written = b.processor.meters().history().written();
    b.processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (b.processor.meters().peaks().inputPeak, meter);
    EXPECT_EQ (b.processor.meters().history().written(), written);

    // DSP state carried on: both instances keep producing the same samples.
    auto x2 = in, y2 = in;
    a.run (x2);
    b.run (y2);
    EXPECT_EQ (maxDifference (x2, y2), 0.0f);

    b.processor.prepareToPlay (96000.0, 512);
    EXPECT_EQ (b.processor.meters().peaks().inputPeak, 0.0f);
    EXPECT_EQ (b.processor.meters().history().written(), 0);
    EXPECT_EQ (b.processor.meters().slotSamples(), 960);
    EXPECT_EQ (b.processor.currentSampleRate.load(), 96000.0);
}

TEST (Processor, ReleaseClearsHistoryAndForcesAFullPrepare)
{
    OfflineHost host;
    auto buffer = sine (2, 4800, 48000.0, 1000.0, -6.0);
    host.run (buffer);
    // This call leaves inputClipped set, as the check after the release shows.
    host.processor.meters().showBlock ({ 0.0f, true }, {}, 0.0f);
    host.processor.releaseResources();
    EXPECT_EQ (host.processor.meters().history().written(), 0);
    EXPECT_TRUE (host.processor.meters().inputClipped());
    // Release clears the history but not the clip flag. The next prepare, even at the same rate,
    // is a full one and clears the flag.
    host.processor.prepareToPlay (48000.0, 512); // same rate, but prepares fully after a release
    EXPECT_FALSE (host.processor.meters().inputClipped());
}

TEST (Processor, SettingsFollowTheParameters)
{
    OfflineHost host;
    host.set (IDs::threshold, -24.0f);
    host.set (IDs::ratio, 8.0f);
    host.set (IDs::knee, 25.0f);
    host.set (IDs::mix, 40.0f);
    host.set (IDs::output, -3.0f);
    host.set (IDs::autoMakeup, 1.0f);
    host.set (IDs::autoRelease, 1.0f);
    host.set (IDs::character, (float) vx9::kCharacterFet);
    host.set (IDs::driveOn, 1.0f);
    host.set (IDs::drive, 35.0f);
    host.set (IDs::driveType, (float) vx9::kDriveTape);

    vx9::LoudnessProfile profile;
    profile.valid = true;
    profile.makeupHist.valid = true;
    profile.makeupHist.weight[60] = 1.0f;
    // The makeup curves start at OPTO, so FET's curve sits at kCharacterFet - kCharacterOpto.
    auto& fetCurve = profile.makeupCurves[vx9::kCharacterFet - vx9::kCharacterOpto]; // OPTO, FET, VCA
    fetCurve.valid = true;
    fetCurve.correctionDb[12] = 1.5f;
    profile.driveEq.valid = true;

    // Knee 25 comes out as 6 dB and mix 40 % as 0.4. The learned histogram, the curve for the
    // resolved character and the drive EQ are copied from the profile.
    const auto s = host.processor.currentSettings (profile);
    EXPECT_FLOAT_EQ (s.thresholdDb, -24.0f);
    EXPECT_FLOAT_EQ (s.ratio, 8.0f);
    EXPECT_FLOAT_EQ (s.kneeDb, 6.0f);
    EXPECT_FLOAT_EQ (s.mix, 0.4f);
    EXPECT_FLOAT_EQ (s.outputDb, -3.0f);
    EXPECT_TRUE (s.autoMakeup);
    EXPECT_TRUE (s.autoRelease);
    EXPECT_EQ (s.character, vx9::kCharacterFet);
    EXPECT_TRUE (s.driveOn);
    EXPECT_FLOAT_EQ (s.drive, 35.0f);
    EXPECT_EQ (s.driveType, vx9::kDriveTape);
    EXPECT_TRUE (s.hasProfile);
    EXPECT_TRUE (s.levelHistValid);
    EXPECT_EQ (s.levelHistWeight[60], 1.0f);
    EXPECT_TRUE (s.makeupCurve.valid);
    EXPECT_EQ (s.makeupCurve.correctionDb[12], 1.5f);
    EXPECT_TRUE (s.driveEq.valid);

    // AUTO resolves to the learned character; without a profile nothing learned is copied.
    host.set (IDs::character, (float) vx9::kCharacterAuto);
    host.processor.autoCharacter = vx9::kCharacterOpto;
    const auto plain = host.processor.currentSettings ({});
    EXPECT_EQ (plain.character, vx9::kCharacterOpto);
    EXPECT_FALSE (plain.hasProfile);
    EXPECT_FALSE (plain.makeupCurve.valid);
    host.processor.autoCharacter = vx9::kCharacterAuto;
    EXPECT_EQ (host.processor.currentSettings ({}).character, vx9::kCharacterVca);
}

TEST (Processor, AudioThreadPreparingWhileTheTimerRunsLearnShareNothingUnguarded)
{
    // A host may prepare on its audio thread (new rates here) while the message thread's timer
    // runs a Learn, with the editor holding a gesture open every other tick, and asks for the
    // tail. Nothing the two threads share may be touched without its lock or an atomic (the
    // ThreadSanitizer build checks this); the output stays finite.
    OfflineHost host (2, 8000.0, 256);
    auto& p = host.processor;
    p.learnRun.request();
    const auto material = noise (2, 256, 0.5f);
    std::atomic<bool> finished { false };
    std::atomic<bool> allFiniteOut { true };

    std::thread audio ([&] {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, 256);
        for (int i = 0; i < 3000; ++i)
        {
            // The audio thread re-prepares at blocks 250, 750, 1250 and so on, alternating 16 kHz
            // and 8 kHz, so every prepare is a rate change.
            if (i % 500 == 250)
                p.prepareToPlay ((i / 500) % 2 == 0 ? 16000.0 : 8000.0, 256);
            block.makeCopyOf (material, true);
            p.processBlock (block, midi);
            if (! allFinite (block))
                allFiniteOut = false;
            // Yields now and then so the timer thread gets to run while blocks are in flight.
            if (i % 8 == 0)
                std::this_thread::yield();
        }
        finished = true;
    });

    double tail = 0.0;
    for (int tick = 0; ! finished.load(); ++tick)
    {
        const bool gesture = tick % 2 == 0;
        if (gesture)
            p.beginUserGesture();
        p.timerCallback();
        if (gesture)
            p.endUserGesture();
        // The largest tail seen over all ticks must be positive at least once while the Learn
        // runs.
        tail = std::max (tail, p.getTailLengthSeconds());
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    audio.join();
    EXPECT_TRUE (allFiniteOut.load());
    EXPECT_GT (tail, 0.0);
}
