// Drives the built VST3 binary through nothing but its factory and the VST3 interfaces, as a host
// that breaks the VST3 contract does: it announces short blocks in setupProcessing, then sends
// longer ones. Such a host must get the sound of the announced blocks, with nothing allocated on
// its audio thread and nothing written outside the buffers it passes.

#include "common/Program.h"
#include "common/RealtimeGuard.h"
#include "common/Signals.h"
#include "vst3/RawVst3Module.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <vector>

using namespace vx9test;
namespace Vst = Steinberg::Vst;

namespace
{
constexpr int kAnnouncedBlock = 64;
constexpr int kChannels = 2;
// Samples past the end of each host buffer, filled with kUntouched and checked afterwards.
constexpr int kGuardSamples = 64;
constexpr float kUntouched = 1234.5f;

/** One stereo instance, set up and activated for kAnnouncedBlock-sample blocks at kHostedRate,
    at its default settings. */
class RawProcessor
{
public:
    explicit RawProcessor (const RawVst3Module& module) : component (module.createComponent())
    {
        if (component == nullptr || component->initialize (nullptr) != Steinberg::kResultOk
            || component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor) != Steinberg::kResultOk)
            return;
        Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo, stereoOut = Vst::SpeakerArr::kStereo;
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, kAnnouncedBlock, kHostedRate };
        ready = processor->setBusArrangements (&stereo, 1, &stereoOut, 1) == Steinberg::kResultOk
                && component->activateBus (Vst::kAudio, Vst::kInput, 0, true) == Steinberg::kResultOk
                && component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) == Steinberg::kResultOk
                && processor->setupProcessing (setup) == Steinberg::kResultOk
                && component->setActive (true) == Steinberg::kResultOk;
        processor->setProcessing (true);
    }

    ~RawProcessor()
    {
        if (processor != nullptr)
        {
            processor->setProcessing (false);
            component->setActive (false);
            processor->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    bool isReady() const { return ready; }

    int latency() const { return (int) processor->getLatencySamples(); }

    /** Processes `numSamples` from the host's separate input and output channels. */
    void process (float** inputs, float** outputs, int numSamples)
    {
        Vst::AudioBusBuffers in {}, out {};
        in.numChannels = out.numChannels = kChannels;
        in.channelBuffers32 = inputs;
        out.channelBuffers32 = outputs;
        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        processor->process (data);
    }

private:
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    bool ready = false;
};

/** What a host with hostBlock-sample buffers hears: the signal passed through its buffers, block
    by block; and what happened beyond the buffers' ends, to the inputs and on the audio thread. */
struct RawRender
{
    juce::AudioBuffer<float> output;
    bool guardsUntouched = true;
    bool inputsUntouched = true;
    std::size_t allocations = 0;
};

RawRender renderRaw (RawProcessor& processor, const juce::AudioBuffer<float>& signal, int hostBlock)
{
    RawRender render { juce::AudioBuffer<float> (kChannels, signal.getNumSamples()) };
    const auto capacity = (size_t) (hostBlock + kGuardSamples);
    std::vector<std::vector<float>> ins (kChannels, std::vector<float> (capacity));
    std::vector<std::vector<float>> outs (kChannels, std::vector<float> (capacity));
    float* inPointers[kChannels] = { ins[0].data(), ins[1].data() };
    float* outPointers[kChannels] = { outs[0].data(), outs[1].data() };

    for (int start = 0; start < signal.getNumSamples(); start += hostBlock)
    {
        const int n = std::min (hostBlock, signal.getNumSamples() - start);
        for (int ch = 0; ch < kChannels; ++ch)
        {
            std::fill (ins[ch].begin(), ins[ch].end(), kUntouched);
            std::fill (outs[ch].begin(), outs[ch].end(), kUntouched);
            std::copy_n (signal.getReadPointer (ch, start), n, ins[ch].begin());
        }
        {
            const RealtimeGuard guard;
            processor.process (inPointers, outPointers, n);
            render.allocations += guard.allocations();
        }
        for (int ch = 0; ch < kChannels; ++ch)
        {
            const auto untouched = [] (float x) { return x == kUntouched; };
            render.guardsUntouched = render.guardsUntouched
                                     && std::all_of (outs[ch].begin() + n, outs[ch].end(), untouched)
                                     && std::all_of (ins[ch].begin() + n, ins[ch].end(), untouched);
            render.inputsUntouched = render.inputsUntouched
                                     && std::equal (ins[ch].begin(), ins[ch].begin() + n,
                                                    signal.getReadPointer (ch, start));
            render.output.copyFrom (ch, start, outs[ch].data(), n);
        }
    }
    return render;
}
} // namespace

TEST (RawVst3Host, BlocksLongerThanAnnouncedSoundAsAnnouncedOnesAndStayInTheirBuffers)
{
    struct Case
    {
        const char* name;
        int hostBlock;
    };
    const Case cases[] = {
        { "the announced size", kAnnouncedBlock },
        { "one sample longer", kAnnouncedBlock + 1 },
        { "not a multiple of the announced size", 1000 },
        { "64 times the announced size", 64 * kAnnouncedBlock },
    };
    constexpr double kSeconds = 0.25;      // several of the longest blocks, the last one partial
    constexpr double kCompressingDb = 3.0; // the reference's drop at the default settings

    juce::AudioBuffer<float> signal (kChannels, (int) (kHostedRate * kSeconds));
    for (int ch = 0; ch < kChannels; ++ch)
    {
        const auto take = programMaterial (Material::mixed, kHostedRate, kSeconds, 7 + ch);
        signal.copyFrom (ch, 0, take.data(), std::min (signal.getNumSamples(), (int) take.size()));
    }

    const RawVst3Module module;
    RawProcessor announced (module);
    ASSERT_TRUE (announced.isReady());
    const auto reference = renderRaw (announced, signal, kAnnouncedBlock).output;
    ASSERT_TRUE (allFinite (reference));
    const int half = signal.getNumSamples() / 2;
    EXPECT_GT (alignedDropDb (signal, reference, announced.latency(), half, half), kCompressingDb);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ": blocks of " + juce::String (c.hostBlock));
        RawProcessor processor (module);
        ASSERT_TRUE (processor.isReady());
        const auto render = renderRaw (processor, signal, c.hostBlock);
        EXPECT_EQ (maxDifference (render.output, reference), 0.0f);
        EXPECT_TRUE (render.guardsUntouched);
        EXPECT_TRUE (render.inputsUntouched);
        EXPECT_EQ (render.allocations, 0u);
    }
}
