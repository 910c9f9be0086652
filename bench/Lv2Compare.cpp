// Real-time factors of VX-9 and two open-source LV2 compressors (LSP Compressor Stereo, x42 darc),
// each loaded through JUCE's own LV2 host, as a user's host would load them, and run on the same
// stereo pink noise at -18 dBFS RMS in 512-sample blocks with settings that compress it by
// several dB. Prints one table: the median real-time factor of each configuration over several
// repetitions and its ratio to LSP Compressor Stereo at the same rate. bench/compare-lv2.sh
// installs the other plug-ins, builds this program and the VX-9 bundle, and runs it.
//
// Usage: vx9_lv2_compare [--bundle DIR] [--repetitions N] [--seconds S]
//   --bundle       the VX-9 LV2 bundle folder (default: the one this build writes)
//   --repetitions  timed runs of every configuration, taken in turns (default 7)
//   --seconds      seconds of audio in each timed run (default 5)

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kBlock = 512;
constexpr int kChannels = 2;
constexpr double kPinkRmsDb = -18.0;
/** Seconds of pink noise generated once per rate and played in a loop. */
constexpr double kLoopSeconds = 4.0;
/** Seconds played before timing: parameter changes arrive, detectors and ramps settle; then
    seconds over which the level change is measured, also before timing. */
constexpr double kSettleSeconds = 1.0, kLevelSeconds = 1.0;
constexpr juce::int64 kNoiseSeed = 1801;

/** Every compressor's settings: pink noise at kPinkRmsDb sits 12 dB above the threshold. */
constexpr double kThresholdDb = -30.0, kRatio = 4.0, kAttackMs = 10.0, kReleaseMs = 100.0;
/** darc's ratio control is the gain reduction in dB per dB above the threshold (its port's own
    description): 0.75 is 4:1. */
constexpr double kDarcRatioControl = 0.75;

const juce::String kLspUri { "http://lsp-plug.in/plugins/lv2/compressor_stereo" };
const juce::String kDarcUri { "http://gareus.org/oss/lv2/darc#stereo" };
const juce::String kVx9Uri { VX9_LV2_URI };

/** One parameter, as its host id and the text a host's generic editor would accept. */
struct Setting
{
    juce::String id;
    juce::String text;
};

struct Configuration
{
    juce::String label;
    juce::String uri;
    double rate;
    std::vector<Setting> settings;
    std::unique_ptr<juce::AudioPluginInstance> plugin = {};
    std::vector<double> realtimeFactors = {};
    double levelChangeDb = 0.0;
};

juce::String number (double value)
{
    return juce::String (value);
}

std::vector<Setting> lspSettings()
{
    // Control ports (lv2info), which JUCE's host names "sym:<symbol>": al is the threshold as a
    // linear gain, times in ms, makeup mk as a linear gain.
    return { { "sym:al", number (juce::Decibels::decibelsToGain (kThresholdDb)) },
             { "sym:cr", number (kRatio) },
             { "sym:at", number (kAttackMs) },
             { "sym:rt", number (kReleaseMs) },
             { "sym:mk", "1" } };
}

std::vector<Setting> darcSettings()
{
    // Control ports (lv2info): times in seconds; hold off, no input gain.
    return { { "sym:threshold", number (kThresholdDb) },
             { "sym:Ratio", number (kDarcRatioControl) },
             { "sym:attack", number (kAttackMs / 1000.0) },
             { "sym:release", number (kReleaseMs / 1000.0) },
             { "sym:hold", "0" },
             { "sym:inputgain", "0" } };
}

/** VX-9's parameters are LV2 patch properties <uri:id>, which JUCE's host names "des:<uri:id>";
    choices and switches by their labels. */
std::vector<Setting> vx9Settings (const char* character, bool autoMakeup, bool autoRelease, const char* driveType,
                                  int drivePercent)
{
    const auto id = [] (const char* name) { return "des:" + kVx9Uri + ":" + name; };
    const auto onOff = [] (bool on) { return juce::String (on ? "On" : "Off"); };
    return { { id ("threshold"), number (kThresholdDb) },
             { id ("ratio"), number (kRatio) },
             { id ("attack"), number (kAttackMs) },
             { id ("release"), number (kReleaseMs) },
             { id ("character"), character },
             { id ("autoMakeup"), onOff (autoMakeup) },
             { id ("autoRelease"), onOff (autoRelease) },
             { id ("driveOn"), onOff (driveType != nullptr) },
             { id ("driveType"), driveType != nullptr ? driveType : "TUBE" },
             { id ("drive"), juce::String (drivePercent) } };
}

std::vector<Configuration> configurations()
{
    std::vector<Configuration> list;
    for (const double rate : { 48000.0, 44100.0 })
    {
        list.push_back ({ "LSP Compressor Stereo", kLspUri, rate, lspSettings() });
        list.push_back ({ "x42 darc stereo", kDarcUri, rate, darcSettings() });
    }

    for (const char* character : { "AUTO", "OPTO", "FET", "VCA" })
        for (const bool autoMakeup : { false, true })
            for (const bool autoRelease : { false, true })
                list.push_back ({ juce::String ("VX-9 ") + character + ", drive off, makeup "
                                      + (autoMakeup ? "auto" : "off") + ", release " + (autoRelease ? "auto" : "set"),
                                  kVx9Uri, 48000.0, vx9Settings (character, autoMakeup, autoRelease, nullptr, 0) });

    // The drive on VCA with automatic makeup, at both rates.
    for (const double rate : { 48000.0, 44100.0 })
        for (const char* driveType : { "TUBE", "TRANSFORMER", "TAPE", "FET" })
            for (const int drivePercent : { 50, 100 })
                list.push_back (
                    { juce::String ("VX-9 VCA, drive ") + driveType + " " + juce::String (drivePercent) + " %", kVx9Uri,
                      rate, vx9Settings ("VCA", true, false, driveType, drivePercent) });
    return list;
}

/** Stereo pink noise (Paul Kellet's filter on seeded white noise, a different stream in each
    channel), scaled to kPinkRmsDb RMS in each channel. */
juce::AudioBuffer<float> pinkNoise (double rate)
{
    const int length = (int) (kLoopSeconds * rate);
    juce::AudioBuffer<float> noise (kChannels, length);
    juce::Random rng (kNoiseSeed);
    for (int ch = 0; ch < kChannels; ++ch)
    {
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, sum = 0;
        auto* out = noise.getWritePointer (ch);
        for (int i = 0; i < length; ++i)
        {
            const double white = 2.0 * rng.nextDouble() - 1.0;
            b0 = 0.99886 * b0 + white * 0.0555179;
            b1 = 0.99332 * b1 + white * 0.0750759;
            b2 = 0.96900 * b2 + white * 0.1538520;
            b3 = 0.86650 * b3 + white * 0.3104856;
            b4 = 0.55000 * b4 + white * 0.5329522;
            b5 = -0.7616 * b5 - white * 0.0168980;
            const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
            b6 = white * 0.115926;
            out[i] = (float) pink;
            sum += pink * pink;
        }
        const double gain = std::pow (10.0, kPinkRmsDb / 20.0) / std::sqrt (sum / length);
        noise.applyGain (ch, 0, length, (float) gain);
    }
    return noise;
}

/** Plays the looped noise through a plug-in block by block, from a position that it advances. */
class Player
{
public:
    explicit Player (const juce::AudioBuffer<float>& loopIn) : loop (loopIn), block (kChannels, kBlock) {}

    /** Plays numBlocks blocks; adds the input's and the output's energy to the sums given. */
    void play (juce::AudioPluginInstance& plugin, int numBlocks, double* inputEnergy = nullptr,
               double* outputEnergy = nullptr)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            if (position + kBlock > loop.getNumSamples())
                position = 0;
            for (int ch = 0; ch < kChannels; ++ch)
                block.copyFrom (ch, 0, loop, ch, position, kBlock);
            if (inputEnergy != nullptr)
                *inputEnergy += energy();
            plugin.processBlock (block, midi);
            if (outputEnergy != nullptr)
                *outputEnergy += energy();
            position += kBlock;
        }
    }

private:
    double energy() const
    {
        double sum = 0.0;
        for (int ch = 0; ch < kChannels; ++ch)
            for (int i = 0; i < kBlock; ++i)
                sum += (double) block.getSample (ch, i) * block.getSample (ch, i);
        return sum;
    }

    const juce::AudioBuffer<float>& loop;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    int position = 0;
};

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Options
{
    juce::File bundle { VX9_LV2_BUNDLE_PATH };
    int repetitions = 7;
    double seconds = 5.0;
};

bool parse (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--bundle" && hasValue)
            options.bundle = juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]));
        else if (args[i] == "--repetitions" && hasValue)
            options.repetitions = args[++i].getIntValue();
        else if (args[i] == "--seconds" && hasValue)
            options.seconds = args[++i].getDoubleValue();
        else
            return false;
    }
    return options.repetitions > 0 && options.seconds > 0.0;
}

/** The host's description of a plug-in, or nullptr after printing why not. For VX-9 the
    description must be the bundle given: an installed bundle with the same URI would win. */
std::unique_ptr<juce::PluginDescription> describe (juce::LV2PluginFormat& format, const juce::String& uri,
                                                   const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, uri);
    if (found.size() != 1)
    {
        std::fprintf (stderr, "the LV2 host finds no plug-in <%s>\n", uri.toRawUTF8());
        return nullptr;
    }
    if (uri == kVx9Uri && found[0]->lastFileModTime != bundle.getLastModificationTime())
    {
        std::fprintf (stderr,
                      "an installed bundle with the URI <%s> shadows %s; remove it from ~/.lv2 or /usr/lib/lv2\n",
                      uri.toRawUTF8(), bundle.getFullPathName().toRawUTF8());
        return nullptr;
    }
    return std::unique_ptr<juce::PluginDescription> (found.removeAndReturn (0));
}

/** The host's parameter with the given id, or nullptr. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == id)
                return p;
    return nullptr;
}

/** Instantiates, prepares and sets up a configuration; false after printing why not. */
bool load (juce::LV2PluginFormat& format, const juce::File& bundle, Configuration& c)
{
    const auto description = describe (format, c.uri, bundle);
    if (description == nullptr)
        return false;
    juce::String error;
    c.plugin = format.createInstanceFromDescription (*description, c.rate, kBlock, error);
    if (c.plugin == nullptr)
    {
        std::fprintf (stderr, "cannot instantiate <%s>: %s\n", c.uri.toRawUTF8(), error.toRawUTF8());
        return false;
    }
    c.plugin->setRateAndBufferSizeDetails (c.rate, kBlock);
    c.plugin->prepareToPlay (c.rate, kBlock);

    for (const auto& s : c.settings)
    {
        auto* p = findParameter (*c.plugin, s.id);
        if (p == nullptr)
        {
            std::fprintf (stderr, "<%s> has no parameter %s; it has:\n", c.uri.toRawUTF8(), s.id.toRawUTF8());
            for (auto* other : c.plugin->getParameters())
                if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (other))
                    std::fprintf (stderr, "  %s\n", hosted->getParameterID().toRawUTF8());
            return false;
        }
        p->setValueNotifyingHost (p->getValueForText (s.text));
    }
    return true;
}

/** True when every setting still holds after the plug-in has run: a plug-in that refused or
    changed a value (its reply moves the host's parameter) is reported. */
bool settingsHeld (const Configuration& c)
{
    constexpr float kTolerance = 1.0e-3f; // normalised
    bool held = true;
    for (const auto& s : c.settings)
    {
        auto* p = findParameter (*c.plugin, s.id);
        if (std::abs (p->getValue() - p->getValueForText (s.text)) > kTolerance)
        {
            std::fprintf (stderr, "%s: %s is %s, not %s\n", c.label.toRawUTF8(), s.id.toRawUTF8(),
                          p->getCurrentValueAsText().toRawUTF8(), s.text.toRawUTF8());
            held = false;
        }
    }
    return held;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    if (! parse (args, options))
    {
        std::fprintf (stderr, "usage: %s [--bundle DIR] [--repetitions N] [--seconds S]\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInit;
    // Hosts run their audio threads with denormals flushed; so does this one.
    const juce::ScopedNoDenormals noDenormals;

    // JUCE's LV2 host reads the system's LV2 folders, then the bundle's folder.
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (options.bundle.getParentDirectory().getFullPathName()), false);

    auto list = configurations();
    for (auto& c : list)
        if (! load (format, options.bundle, c))
            return 1;

    std::map<double, juce::AudioBuffer<float>> loops;
    for (const auto& c : list)
        if (loops.count (c.rate) == 0)
            loops.emplace (c.rate, pinkNoise (c.rate));
    std::vector<Player> players;
    players.reserve (list.size());
    for (const auto& c : list)
        players.emplace_back (loops.at (c.rate));

    // Warm-up, then the level change.
    for (size_t k = 0; k < list.size(); ++k)
    {
        auto& c = list[k];
        players[k].play (*c.plugin, (int) (kSettleSeconds * c.rate / kBlock));
        double in = 0.0, out = 0.0;
        players[k].play (*c.plugin, (int) (kLevelSeconds * c.rate / kBlock), &in, &out);
        c.levelChangeDb = 10.0 * std::log10 (out / in);
        if (! settingsHeld (c))
            return 1;
    }

    // Timed runs in turns, so that a slow spell of the machine falls on every configuration alike.
    for (int r = 0; r < options.repetitions; ++r)
        for (size_t k = 0; k < list.size(); ++k)
        {
            auto& c = list[k];
            const int blocks = (int) std::ceil (options.seconds * c.rate / kBlock);
            const double start = threadCpuSeconds();
            players[k].play (*c.plugin, blocks);
            const double used = threadCpuSeconds() - start;
            c.realtimeFactors.push_back ((double) blocks * kBlock / c.rate / used);
        }

    std::map<double, double> lspFactor;
    for (const auto& c : list)
        if (c.uri == kLspUri)
            lspFactor[c.rate] = median (c.realtimeFactors);

    std::printf ("LV2 compressors through JUCE's LV2 host: stereo pink noise at %.0f dBFS RMS, %d-sample blocks,\n"
                 "threshold %.0f dB, %.0f:1, attack %.0f ms, release %.0f ms. Real-time factor: seconds of audio per\n"
                 "second of CPU time on the processing thread, median of %d runs of %.1f s (range in brackets).\n"
                 "vs LSP: the real-time factor over LSP Compressor Stereo's at the same rate (above 1 is faster).\n"
                 "level dB: the output RMS against the input RMS over the last %.0f s before the timed runs.\n\n",
                 kPinkRmsDb, kBlock, kThresholdDb, kRatio, kAttackMs, kReleaseMs, options.repetitions, options.seconds,
                 kLevelSeconds);
    std::printf ("%-52s %6s %10s %19s %8s %9s\n", "configuration", "kHz", "x realtime", "(range)", "vs LSP",
                 "level dB");
    for (const auto& c : list)
    {
        const auto [lowest, highest] = std::minmax_element (c.realtimeFactors.begin(), c.realtimeFactors.end());
        const double factor = median (c.realtimeFactors);
        char range[32];
        std::snprintf (range, sizeof (range), "(%.0f - %.0f)", *lowest, *highest);
        std::printf ("%-52s %6.1f %10.1f %19s %8.3f %9.1f\n", c.label.toRawUTF8(), c.rate / 1000.0, factor, range,
                     factor / lspFactor.at (c.rate), c.levelChangeDb);
    }

    for (auto& c : list)
        c.plugin.reset();
    return 0;
}
