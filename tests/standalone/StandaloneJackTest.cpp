// Runs the built Standalone application as a user runs it with JACK: on a JACK server of the
// test's own (the dummy driver) and a private X server, with settings that select the JACK
// device. A player inside the test, itself a JACK client, plays a loud sine into the
// application's inputs and records its outputs. The sound must come back compressed as the
// default settings say; then a real click on LEARN, with the sine still playing, must end in a
// Learn of that sine, which the plug-in state saved on Ctrl+Q holds.

#include "common/JackTestClient.h"
#include "common/PrivateJack.h"
#include "common/Signals.h"
#include "common/StandaloneRun.h"
#include "common/StateBlobs.h"
#include "learn/LearnAnalyzer.h"
#include "plugin/ParameterIds.h"
#include "state/StateKeys.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vx9test;

namespace
{
// The server: JACK's usual rate, with short blocks.
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// The test signal: a sine far above the threshold, one second long so that it loops seamlessly.
constexpr double kSineHz = 1000.0;
constexpr double kSinePeakDb = -6.0;
/** A sine's RMS lies this far under its peak: 20 log10 (sqrt 2). */
const double kSineCrestDb = 20.0 * std::log10 (std::sqrt (2.0));

// What the player records: the output must show the sine (louder than kSoundDb) in chunks of
// kChunkSeconds, then settle for kSettleSeconds (the default attack and release are 10 ms and
// 200 ms) before kMeasureSeconds are measured.
constexpr double kSoundDb = -40.0;
constexpr double kChunkSeconds = 0.1;
constexpr double kSettleSeconds = 0.5;
constexpr double kMeasureSeconds = 0.5;
/** Compression figures against the static curve (dB): room for the knee and the detector's ripple. */
constexpr double kCurveToleranceDb = 1.0;
/** Learn's measurements of the sine against its known levels (dB). */
constexpr double kLearnedLevelToleranceDb = 0.5;
/** Audio that the player plays after LEARN beyond what Learn must hear, before the test quits. */
constexpr double kLearnMarginSeconds = 1.0;

/** A parameter's default value in its own units, as the plug-in declares it. */
double defaultOf (const juce::ParameterID& id)
{
    VX9AudioProcessor processor;
    const auto* parameter = processor.parameters.getParameter (id.getParamID());
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

/** Settings that select the JACK device (the dummy driver's "system" ports, which the
    application connects to) with the input not muted, as a user leaves them after choosing
    JACK in the Options > Audio/MIDI Settings dialog. */
void writeJackSettings (const juce::File& settings)
{
    juce::XmlElement properties ("PROPERTIES");
    auto* audio = properties.createNewChildElement ("VALUE");
    audio->setAttribute ("name", "audioSetup");
    auto* setup = audio->createNewChildElement ("DEVICESETUP");
    setup->setAttribute ("deviceType", "JACK");
    setup->setAttribute ("audioInputDeviceName", "system");
    setup->setAttribute ("audioOutputDeviceName", "system");
    auto* mute = properties.createNewChildElement ("VALUE");
    mute->setAttribute ("name", "shouldMuteInput");
    mute->setAttribute ("val", "0");
    settings.getParentDirectory().createDirectory();
    properties.writeTo (settings);
}

double peakDb (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (auto v : x)
        peak = std::max (peak, std::abs (v));
    return linearToDb (peak);
}

double rmsDb (const std::vector<float>& x)
{
    double sum = 0.0;
    for (auto v : x)
        sum += (double) v * v;
    return linearToDb (x.empty() ? 0.0 : std::sqrt (sum / (double) x.size()));
}
} // namespace

TEST (StandaloneJack, CompressesWhatAJackClientPlaysAndLearnsItAfterAClickOnLearn)
{
    for (const auto* program : { "jackd", "jack_wait", "Xvfb", "xdotool" })
        if (! onPath (program))
            GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";

    const auto backdrop = freshEditorCorners (StandaloneRun::kEditorWidth, StandaloneRun::kEditorHeight);
    const PrivateDesktop desktop ("vx9-standalone-jack-home");
    ASSERT_FALSE (desktop.display.empty()) << "Xvfb did not start: scripts/install-deps.sh installs xvfb";
    const PrivateJack jack (desktop, kRate, kBlock);
    ASSERT_TRUE (jack.ready) << "jackd did not start a dummy server:\n" << jack.log();

    // The player: the sine in a loop on both channels; room to record the longest recording.
    const auto sine = sineSamples ((int) kRate, kRate, kSineHz, kSinePeakDb);
    const int longest = (int) (kRate * std::max ({ kChunkSeconds, kSettleSeconds, kMeasureSeconds }));
    JackTestClient player (jack.serverName, "vx9-test-player", sine, longest);
    ASSERT_TRUE (player.isOpen()) << player.error << "\n" << jack.log();
    ASSERT_EQ (player.sampleRate(), kRate);

    writeJackSettings (StandaloneRun::settingsFileOf (desktop.home));
    StandaloneRun standalone (desktop.home, jack.environment());
    ASSERT_EQ (standalone.startError, 0) << ::strerror (standalone.startError);

    // The application registers its ports as the JACK client "VX-9" and, once its device runs,
    // connects them to the "system" ports the settings name (JACK connects only running
    // clients); then the player connects to them too.
    std::vector<std::string> inputs, outputs;
    const auto connected = [&] (const std::vector<std::string>& ports) {
        return ports.size() == 2 && std::all_of (ports.begin(), ports.end(), [&] (const auto& p) {
                   return player.connectionCount (p) > 0;
               });
    };
    const auto clientRuns = [&] {
        inputs = player.ports ("^VX-9:in_[0-9]+$", JackPortIsInput);
        outputs = player.ports ("^VX-9:out_[0-9]+$", JackPortIsOutput);
        return connected (inputs) && connected (outputs);
    };
    ASSERT_TRUE (waitUntil (clientRuns, kStandaloneWaitMs))
        << "no running VX-9 client with two inputs and two outputs on the JACK server\n"
        << standalone.log() << "\n"
        << jack.log();
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const auto n = std::to_string (ch + 1);
        ASSERT_TRUE (player.connect (player.portName ("play_" + n), inputs[ch])) << player.error;
        ASSERT_TRUE (player.connect (outputs[ch], player.portName ("record_" + n))) << player.error;
    }

    // Record until the sine comes back, let the compressor settle, then measure.
    auto recordFor = [&] (double seconds) {
        player.record ((int) (seconds * kRate));
        return waitUntil ([&] { return player.recorded(); }, kStandaloneWaitMs);
    };
    ASSERT_TRUE (waitUntil ([&] { return recordFor (kChunkSeconds) && peakDb (player.recording (0)) > kSoundDb; },
                            kStandaloneWaitMs))
        << "no sound from VX-9's outputs\n"
        << standalone.log();
    ASSERT_TRUE (recordFor (kSettleSeconds));
    ASSERT_TRUE (recordFor (kMeasureSeconds));

    // Whatever the detector makes of the sine's level, between its peak and its RMS, the static
    // curve of the default settings leaves a level L above the threshold T at T + (L - T) / R: a
    // gain of (T - L)(1 - 1/R). Uncompressed, the sine would come back at its own peak.
    const double thresholdDb = defaultOf (IDs::threshold), ratio = defaultOf (IDs::ratio);
    const auto gainAt = [&] (double levelDb) { return (thresholdDb - levelDb) * (1.0 - 1.0 / ratio); };
    const double lowestPeakDb = kSinePeakDb + gainAt (kSinePeakDb);
    const double highestPeakDb = kSinePeakDb + gainAt (kSinePeakDb - kSineCrestDb);
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("output " + std::to_string (ch + 1));
        const auto out = player.recording (ch);
        const double peak = peakDb (out), rms = rmsDb (out);
        RecordProperty ("output" + std::to_string (ch + 1) + "PeakDb", juce::String (peak, 2).toStdString());
        RecordProperty ("output" + std::to_string (ch + 1) + "RmsDb", juce::String (rms, 2).toStdString());
        EXPECT_GE (peak, lowestPeakDb - kCurveToleranceDb) << "sine in at " << kSinePeakDb << " dBFS peak";
        EXPECT_LE (peak, highestPeakDb + kCurveToleranceDb) << "sine in at " << kSinePeakDb << " dBFS peak";
        EXPECT_GE (rms, lowestPeakDb - kSineCrestDb - kCurveToleranceDb);
        EXPECT_LE (rms, highestPeakDb - kSineCrestDb + kCurveToleranceDb);
    }

    // LEARN, clicked as a user clicks it once the window shows the editor, with the sine playing.
    ASSERT_TRUE (standalone.findWindow()) << standalone.problem;
    ASSERT_TRUE (standalone.waitForEditor (desktop.display, backdrop))
        << "no editor at " << standalone.editorOnScreen().toString() << " in the window at "
        << standalone.windowOnScreen.toString();
    const auto clickedAt = player.playedSamples();
    ASSERT_TRUE (standalone.click (vx9ui::makeEditorLayout (0).learnButton.toFloat().getCentre()))
        << standalone.problem;

    // Learn completes once it has heard enough material above its floor: the sine is all such
    // material. The player plays that much and a margin, then the user quits.
    vx9::LearnAnalyzer analyzer;
    analyzer.prepare (kRate);
    const auto enough = clickedAt + analyzer.completionSamples() + (long long) (kLearnMarginSeconds * kRate);
    const auto audioLimitMs = (int) (1000.0 * (double) (enough - clickedAt) / kRate) + kStandaloneWaitMs;
    ASSERT_TRUE (waitUntil ([&] { return player.playedSamples() >= enough; }, audioLimitMs));
    ASSERT_TRUE (standalone.quitWithCtrlQ()) << "still running after Ctrl+Q\n"
                                             << standalone.problem << "\n"
                                             << standalone.log();
    EXPECT_TRUE (standalone.exitedCleanly()) << standalone.app.describeExit() << "\n" << standalone.log();

    // The audio set-up it keeps is still the JACK device.
    EXPECT_TRUE (standalone.settingsFile().loadFileAsString().contains ("deviceType=\"JACK\""))
        << standalone.settingsFile().loadFileAsString();

    // The saved state holds a Learn of the sine: its peak and RMS as the test played them, and
    // the full run.
    const auto state = treeOfBlob (standalone.savedPluginState());
    ASSERT_TRUE (state.isValid()) << "no plug-in state in " << standalone.settingsFile().getFullPathName() << "\n"
                                  << standalone.settingsFile().loadFileAsString();
    ASSERT_TRUE ((bool) state.getProperty (vx9::keys::valid, false)) << "no Learn in the saved state\n"
                                                                     << state.toXmlString() << "\n"
                                                                     << standalone.log();
    EXPECT_NE ((int) state.getProperty (vx9::keys::learnId, 0), 0);
    EXPECT_GE ((double) state.getProperty (vx9::keys::seconds),
               (double) analyzer.completionSamples() / analyzer.getSampleRate() - 1.0 / kRate);
    EXPECT_NEAR ((double) state.getProperty (vx9::keys::peak), kSinePeakDb, kLearnedLevelToleranceDb);
    EXPECT_NEAR ((double) state.getProperty (vx9::keys::rms), kSinePeakDb - kSineCrestDb, kLearnedLevelToleranceDb);
}
