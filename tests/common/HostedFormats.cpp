#include "common/HostedFormats.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cstring>
#include <map>

namespace vx9test
{
namespace
{
const juce::String kUri { VX9_LV2_URI };

// Hosts save automation by VST3 parameter id. JUCE derives it from the parameter id
// (ParameterIds.h), so renaming one loses the automation and settings saved for it.
const std::map<juce::String, Steinberg::uint32> kVst3ParamIds {
    { "threshold", 602006635u },  { "ratio", 108285963u },       { "attack", 740224584u },
    { "release", 1090594823u },   { "knee", 3296579u },          { "mix", 108124u },
    { "output", 1141971201u },    { "autoMakeup", 1575279512u }, { "autoRelease", 1846996824u },
    { "character", 1564195625u }, { "source", 1250977819u },     { "nuance", 1112773526u },
    { "bypass", 773352680u },     { "driveOn", 1920362761u },    { "drive", 95852938u },
    { "driveType", 780322788u },
};

// JUCE's VST3 wrapper ends the component state with a trailer of its own: an empty 64-bit
// field, its private data (none, for a plug-in with a bypass parameter), that data's 64-bit size
// and this marker.
constexpr const char* kVst3TrailerMarker = "JUCEPrivateData";

/** Where the LV2 wrapper's base64 state string sits in the host's state text: the characters
    between the quotes after the StateString property, or an empty range. */
juce::Range<int> lv2StateString (const juce::String& text)
{
    const auto property = text.indexOf ("StateString>");
    const auto open = property < 0 ? -1 : text.indexOfChar (property, '"');
    const auto close = open < 0 ? -1 : text.indexOfChar (open + 1, '"');
    if (close < 0)
        return {};
    return { open + 1, close };
}
} // namespace

juce::File lv2BundleUnderTest()
{
    return bundleUnderTest ("VX9_TEST_LV2_BUNDLE", VX9_LV2_BUNDLE_PATH);
}

juce::File vst3BundleUnderTest()
{
    return bundleUnderTest ("VX9_TEST_VST3_BUNDLE", VX9_VST3_BUNDLE_PATH);
}

//==================================================================================================
Lv2Format::Lv2Format()
{
    format.searchPathsForPlugins (juce::FileSearchPath (lv2BundleUnderTest().getParentDirectory().getFullPathName()),
                                  false);
}

/** An installed copy with the same URI would win (lilv keeps the first bundle it finds, and the
    host searches ~/.lv2 and /usr/lib/lv2 first): the bundle's time stamp tells them apart. */
std::unique_ptr<juce::PluginDescription> Lv2Format::describe() const
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, kUri);
    if (found.size() != 1)
    {
        ADD_FAILURE() << "the host finds no plug-in <" << kUri << ">";
        return nullptr;
    }
    const auto bundle = lv2BundleUnderTest();
    if (found[0]->lastFileModTime != bundle.getLastModificationTime())
    {
        ADD_FAILURE() << "an installed bundle with the URI <" << kUri << "> shadows the one at "
                      << bundle.getFullPathName() << "; remove it from ~/.lv2 or /usr/lib/lv2";
        return nullptr;
    }
    return std::unique_ptr<juce::PluginDescription> (found.removeAndReturn (0));
}

std::unique_ptr<juce::AudioPluginInstance> Lv2Format::instantiate() const
{
    const auto description = describe();
    return instantiateHosted (format, description.get(), "<" + kUri + ">");
}

/** The parameter whose LV2 property is <uri:id>. */
juce::AudioProcessorParameter* Lv2Format::findParameter (juce::AudioPluginInstance& plugin,
                                                         const juce::String& id) const
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID().endsWith (kUri + ":" + id))
                return p;
    return nullptr;
}

/** The wrapper keeps getStateInformation as a base64 string property of the LV2 state. */
juce::MemoryBlock Lv2Format::pluginStateBlob (const juce::MemoryBlock& hostState) const
{
    const auto text = hostState.toString();
    const auto range = lv2StateString (text);
    juce::MemoryBlock blob;
    if (range.isEmpty())
        ADD_FAILURE() << "no plug-in state in the LV2 state:\n" << text;
    else if (! blob.fromBase64Encoding (text.substring (range.getStart(), range.getEnd())))
        ADD_FAILURE() << "the plug-in state is not base64";
    return blob;
}

juce::MemoryBlock Lv2Format::hostStateHolding (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& blob) const
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    const auto text = state.toString();
    const auto range = lv2StateString (text);
    if (range.isEmpty())
    {
        ADD_FAILURE() << "no plug-in state in the LV2 state:\n" << text;
        return state;
    }
    const auto replaced = text.replaceSection (range.getStart(), range.getLength(), blob.toBase64Encoding());
    return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
}

//==================================================================================================
std::unique_ptr<juce::PluginDescription> Vst3Format::describe() const
{
    const auto bundle = vst3BundleUnderTest();
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.size() != 1)
    {
        ADD_FAILURE() << "the host finds " << found.size() << " plug-ins in " << bundle.getFullPathName();
        return nullptr;
    }
    return std::unique_ptr<juce::PluginDescription> (found.removeAndReturn (0));
}

std::unique_ptr<juce::AudioPluginInstance> Vst3Format::instantiate() const
{
    const auto description = describe();
    return instantiateHosted (format, description.get(), vst3BundleUnderTest().getFullPathName());
}

std::unique_ptr<juce::AudioPluginInstance> Vst3Format::instantiateInactive() const
{
    const auto description = describe();
    return createHosted (format, description.get(), vst3BundleUnderTest().getFullPathName());
}

/** The parameter with the pinned VST3 id. */
juce::AudioProcessorParameter* Vst3Format::findParameter (juce::AudioPluginInstance& plugin,
                                                          const juce::String& id) const
{
    const auto pinned = kVst3ParamIds.find (id);
    if (pinned == kVst3ParamIds.end())
    {
        ADD_FAILURE() << "no VST3 id pinned for " << id;
        return nullptr;
    }
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == juce::String (pinned->second))
                return p;
    return nullptr;
}

/** JUCE's host keeps the component's state as base64 text: the plug-in's blob, then the
    wrapper's trailer, which is taken off. */
juce::MemoryBlock Vst3Format::pluginStateBlob (const juce::MemoryBlock& hostState) const
{
    juce::MemoryBlock blob;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
    {
        ADD_FAILURE() << "no component state in the host's state";
        return blob;
    }
    if (! blob.fromBase64Encoding (component->getAllSubText()))
    {
        ADD_FAILURE() << "the component state is not base64";
        return blob;
    }

    const auto markerSize = std::strlen (kVst3TrailerMarker);
    const auto* bytes = static_cast<const char*> (blob.getData());
    if (blob.getSize() < markerSize + 2 * sizeof (juce::int64)
        || std::memcmp (bytes + blob.getSize() - markerSize, kVst3TrailerMarker, markerSize) != 0)
    {
        ADD_FAILURE() << "the component state has no trailer";
        return blob;
    }
    juce::int64 privateSize = 0;
    std::memcpy (&privateSize, bytes + blob.getSize() - markerSize - sizeof (juce::int64), sizeof (juce::int64));
    const auto trailer = markerSize + 2 * sizeof (juce::int64) + (size_t) privateSize;
    if (privateSize < 0 || trailer > blob.getSize())
    {
        ADD_FAILURE() << "the component state's trailer is damaged";
        return blob;
    }
    blob.setSize (blob.getSize() - trailer);
    return blob;
}

/** The wrapper takes a component state without its trailer as the plug-in's blob as it is. */
juce::MemoryBlock Vst3Format::hostStateHolding (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& blob) const
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
    {
        ADD_FAILURE() << "no component state in the host's state";
        return state;
    }
    component->deleteAllTextElements();
    component->addTextElement (blob.toBase64Encoding());
    juce::MemoryBlock replaced;
    juce::AudioProcessor::copyXmlToBinary (*xml, replaced);
    return replaced;
}

/** What the plug-in's processor answers a host that asks it (IAudioProcessor), as DAWs do at any
    time. JUCE's own host keeps what it read between setupProcessing and setActive, and later
    values only from restart requests that its message loop delivers. */
int Vst3Format::reportedLatency (juce::AudioPluginInstance& plugin) const
{
    struct Reader final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            auto* component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
            Steinberg::Vst::IAudioProcessor* processor = nullptr;
            if (component != nullptr
                && component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor)
                       == Steinberg::kResultOk)
            {
                latency = (int) processor->getLatencySamples();
                processor->release();
            }
        }
        int latency = -1;
    } reader;
    plugin.getExtensions (reader);
    return reader.latency;
}
} // namespace vx9test
