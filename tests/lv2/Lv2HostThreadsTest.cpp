// The built LV2 binary driven through its C interface on the threads a host such as Ardour uses:
// its audio thread calls run() with the host's parameter messages (patch:Set) in every few
// blocks, its GUI thread saves the plug-in's state (Ardour's session save) and now and then
// restores one it saved (a preset load), while the plug-in's own message thread, which JUCE's
// wrapper starts beside the host, runs the processor's timers. Every save must be a whole state;
// the ThreadSanitizer build (scripts/tsan.sh) also sees every access the threads share, in the
// wrapper as in the processor.

#include "common/HostedFormats.h"
#include "common/LearnedFixture.h"
#include "common/StateBlobs.h"

#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vx9test;

namespace
{
const juce::String kUri { VX9_LV2_URI };
/** JUCE's wrapper keeps the plug-in's state in one string property of this name. */
const juce::String kStateKey = kUri + ":StateString";

constexpr double kRate = kLearnTestRate;
constexpr int kBlock = 256;
/** Audio ports by symbol: the inputs, then the outputs, kChannels of each. */
constexpr const char* kAudioPorts[] { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };
constexpr size_t kChannels = std::size (kAudioPorts) / 2;
/** Peak to peak of the noise played in (linear). */
constexpr float kNoiseAmplitude = 0.5f;
/** Bytes of each atom sequence buffer (the bundle asks for at least 9344). */
constexpr size_t kAtomBufferBytes = 16384;
/** Saves the host's GUI thread makes; a restore follows every kRestoreEvery-th. */
constexpr int kSaves = 300;
constexpr int kRestoreEvery = 20;
/** The audio thread sends one parameter message every kMessageEvery blocks. */
constexpr int kMessageEvery = 3;
/** The GUI thread's pause between two saves, so that the plug-in's 40 ms timer ticks some forty
    times among them. */
constexpr int kSavePauseMs = 5;

/** The port index of each port symbol of dsp.ttl. */
std::map<juce::String, uint32_t> portIndices (const juce::File& bundle)
{
    std::map<juce::String, uint32_t> indices;
    const auto ttl = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    for (const auto& block : juce::StringArray::fromTokens (ttl, "[]", {}))
    {
        if (! block.contains ("lv2:index") || ! block.contains ("lv2:symbol"))
            continue;
        const auto index = block.fromFirstOccurrenceOf ("lv2:index", false, false).trim().getIntValue();
        const auto symbol =
            block.fromFirstOccurrenceOf ("lv2:symbol \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        indices[symbol] = (uint32_t) index;
    }
    return indices;
}

/** A host's URID map: one number per URI, from any thread. */
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
    }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri) {
                              return static_cast<UridMap*> (handle)->map (uri);
                          } };

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
};

/** One plug-in instance with the features JUCE's wrapper asks for. */
struct Instance
{
    Instance (const LV2_Descriptor& d, UridMap& urids) : descriptor (d)
    {
        // The largest block (the only option the wrapper needs); the zeroed entry after it ends
        // the list.
        auto& blockOption = options[0];
        blockOption.context = LV2_OPTIONS_INSTANCE;
        blockOption.key = urids.map (LV2_BUF_SIZE__maxBlockLength);
        blockOption.size = sizeof (blockLength);
        blockOption.type = urids.map (LV2_ATOM__Int);
        blockOption.value = &blockLength;
        mapFeature = { LV2_URID__map, &urids.feature };
        const LV2_Feature* const features[] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };
        handle = descriptor.instantiate (&descriptor, kRate, "", features);
        if (handle != nullptr && descriptor.extension_data != nullptr)
            state = static_cast<const LV2_State_Interface*> (descriptor.extension_data (LV2_STATE__interface));
    }

    ~Instance()
    {
        if (handle != nullptr)
            descriptor.cleanup (handle);
    }

    /** Saves the state as a host does; the stored string, empty when none was stored. */
    std::string save()
    {
        std::string stored;
        const auto store = [] (LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t) {
            *static_cast<std::string*> (h) = std::string (static_cast<const char*> (value), size);
            return LV2_STATE_SUCCESS;
        };
        if (state->save (handle, store, &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr)
            != LV2_STATE_SUCCESS)
            return {};
        // The string is stored with its terminating zero.
        if (! stored.empty() && stored.back() == '\0')
            stored.pop_back();
        return stored;
    }

    /** Restores a saved string as a host does; the plug-in asks for its property by URID. */
    LV2_State_Status restore (const std::string& text, LV2_URID stateKey, LV2_URID stringType)
    {
        struct Source
        {
            const std::string& text;
            LV2_URID key, type;
        } source { text, stateKey, stringType };
        const auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                                  uint32_t* flags) -> const void* {
            const auto& s = *static_cast<const Source*> (h);
            if (key != s.key)
                return nullptr;
            *size = s.text.size() + 1;
            *type = s.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return s.text.c_str();
        };
        return state->restore (handle, retrieve, &source, 0, nullptr);
    }

    const LV2_Descriptor& descriptor;
    int32_t blockLength = kBlock;
    LV2_Options_Option options[2] {};
    LV2_Feature mapFeature {};
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* state = nullptr;
};

/** One patch:Set event as a host sends it in the plug-in's input sequence: the property's URID
    and a float value, each padded to 8 bytes as atoms are. */
struct PatchSetEvent
{
    LV2_Atom_Event event;
    LV2_Atom_Object_Body object;
    LV2_Atom_Property_Body property;
    LV2_URID propertyValue;
    uint32_t propertyPad;
    LV2_Atom_Property_Body value;
    float valueBody;
    uint32_t valuePad;
};
/** Atoms in a sequence or an object start at multiples of 8 bytes. */
constexpr size_t kAtomAlignment = 8;
constexpr size_t atomPadded (size_t bytes)
{
    return (bytes + kAtomAlignment - 1) / kAtomAlignment * kAtomAlignment;
}
static_assert (sizeof (PatchSetEvent)
               == sizeof (LV2_Atom_Event) + sizeof (LV2_Atom_Object_Body)
                      + 2 * atomPadded (sizeof (LV2_Atom_Property_Body) + sizeof (float)));

} // namespace

TEST (HostThreads, Lv2SaveOnTheGuiThreadWhileRunAndTheTimersGoOn)
{
    // The library stays loaded to the end of the process, as hosts keep it: JUCE inside it keeps
    // state of its own.
    const auto bundle = lv2BundleUnderTest();
    void* library = dlopen (bundle.getChildFile ("libVX-9.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
    ASSERT_NE (entry, nullptr);
    const LV2_Descriptor* descriptor = entry (0);
    ASSERT_NE (descriptor, nullptr);

    auto ports = portIndices (bundle);
    for (const auto* symbol : kAudioPorts)
        ASSERT_EQ (ports.count (symbol), 1u) << symbol;
    for (const auto* symbol : { "in", "out", "enabled" })
        ASSERT_EQ (ports.count (symbol), 1u) << symbol;

    UridMap urids;
    const LV2_URID stateKey = urids.map (kStateKey.toRawUTF8());
    const LV2_URID stringType = urids.map (LV2_ATOM__String);
    // The properties the host automates: continuous ones and the source and detail choices, whose
    // changes have the timer re-decide the learned settings.
    struct Automated
    {
        LV2_URID property;
        float low, high;
    };
    std::vector<Automated> automated;
    {
        VX9AudioProcessor reference;
        for (const auto* id : { &IDs::threshold, &IDs::ratio, &IDs::mix, &IDs::source, &IDs::nuance })
        {
            const auto property = kUri + ":" + id->getParamID();
            const auto range = reference.parameters.getParameter (id->getParamID())->getNormalisableRange();
            automated.push_back ({ urids.map (property.toRawUTF8()), range.start, range.end });
        }
    }

    Instance plugin (*descriptor, urids);
    ASSERT_NE (plugin.handle, nullptr);
    ASSERT_NE (plugin.state, nullptr);

    // The learned state first, so that source changes re-decide.
    juce::MemoryBlock learned = learnedDrumState();
    const auto learnedText = learned.toBase64Encoding().toStdString();
    ASSERT_EQ (plugin.restore (learnedText, stateKey, stringType), LV2_STATE_SUCCESS);

    std::vector<std::vector<float>> audio (std::size (kAudioPorts), std::vector<float> ((size_t) kBlock));
    std::vector<uint8_t> inBuffer (kAtomBufferBytes), outBuffer (kAtomBufferBytes);
    float enabled = 1.0f;
    for (size_t i = 0; i < std::size (kAudioPorts); ++i)
        descriptor->connect_port (plugin.handle, ports[kAudioPorts[i]], audio[i].data());
    descriptor->connect_port (plugin.handle, ports["in"], inBuffer.data());
    descriptor->connect_port (plugin.handle, ports["out"], outBuffer.data());
    descriptor->connect_port (plugin.handle, ports["enabled"], &enabled);
    descriptor->activate (plugin.handle);

    const LV2_URID patchSet = urids.map (LV2_PATCH__Set), patchProperty = urids.map (LV2_PATCH__property),
                   patchValue = urids.map (LV2_PATCH__value), objectType = urids.map (LV2_ATOM__Object),
                   uridType = urids.map (LV2_ATOM__URID), floatType = urids.map (LV2_ATOM__Float),
                   sequenceType = urids.map (LV2_ATOM__Sequence), chunkType = urids.map (LV2_ATOM__Chunk);

    std::atomic<bool> stop { false };
    std::atomic<bool> finiteOut { true };
    std::thread audioThread ([&] {
        juce::Random rng (21);
        for (int n = 0; ! stop.load(); ++n)
        {
            for (size_t ch = 0; ch < kChannels; ++ch)
                for (auto& s : audio[ch])
                    s = kNoiseAmplitude * (rng.nextFloat() - 0.5f);

            // The host's messages for this block, and room for the plug-in's.
            auto* in = reinterpret_cast<LV2_Atom_Sequence*> (inBuffer.data());
            in->atom = { (uint32_t) sizeof (LV2_Atom_Sequence_Body), sequenceType };
            in->body = { 0, 0 };
            if (n % kMessageEvery == 0)
            {
                const auto& a = automated[(size_t) rng.nextInt ((int) automated.size())];
                PatchSetEvent message {};
                message.event.body = { (uint32_t) (sizeof (PatchSetEvent) - sizeof (LV2_Atom_Event)), objectType };
                message.object = { 0, patchSet };
                message.property = { patchProperty, 0, { sizeof (LV2_URID), uridType } };
                message.propertyValue = a.property;
                message.value = { patchValue, 0, { sizeof (float), floatType } };
                message.valueBody = a.low + (a.high - a.low) * rng.nextFloat();
                std::memcpy (inBuffer.data() + sizeof (LV2_Atom_Sequence), &message, sizeof (message));
                in->atom.size += (uint32_t) sizeof (message);
            }
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outBuffer.data());
            out->atom.type = chunkType;
            out->atom.size = (uint32_t) (outBuffer.size() - sizeof (LV2_Atom));

            descriptor->run (plugin.handle, (uint32_t) kBlock);

            for (size_t ch = kChannels; ch < 2 * kChannels; ++ch)
                for (const auto s : audio[ch])
                    if (! std::isfinite (s))
                        finiteOut = false;
            if (n % 8 == 0)
                std::this_thread::yield();
        }
    });

    // The host's GUI thread: session saves, and a preset load now and then.
    int wholeSaves = 0;
    std::vector<std::string> kept;
    for (int i = 1; i <= kSaves; ++i)
    {
        const auto text = plugin.save();
        juce::MemoryBlock blob;
        if (blob.fromBase64Encoding (text) && isWholeState (blob))
            ++wholeSaves;
        if (i % kRestoreEvery == 0)
        {
            kept.push_back (text);
            EXPECT_EQ (plugin.restore (kept[kept.size() / 2], stateKey, stringType), LV2_STATE_SUCCESS);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (kSavePauseMs));
    }

    stop.store (true);
    audioThread.join();
    descriptor->deactivate (plugin.handle);

    EXPECT_EQ (wholeSaves, kSaves);
    EXPECT_TRUE (finiteOut.load());
}
