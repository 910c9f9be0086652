#pragma once

#include "plugin/ParameterIds.h"
#include "plugin/ParameterTable.h"
#include "plugin/PluginProcessor.h"
#include "state/StateCodecs.h"
#include "state/StateKeys.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <map>

namespace vx9test
{
/** The blob a host stores for a processor. */
inline juce::MemoryBlock savedState (VX9AudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

/** A blob in the framework's binary XML layout around any text: "VC2!", the 32-bit
    little-endian length of the text and its zero byte, the text, a zero byte. */
inline juce::MemoryBlock blobOfText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    const auto utf8 = text.toRawUTF8();
    const auto bytes = text.getNumBytesAsUTF8();
    out.writeInt ((int) bytes + 1);
    out.write (utf8, bytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** The blob of a state tree, as a save writes it. */
inline juce::MemoryBlock blobOfTree (const juce::ValueTree& tree)
{
    juce::MemoryBlock blob;
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

/** The XML text inside a blob (everything after the 8-byte header, up to the zero byte). */
inline juce::String textOfBlob (const juce::MemoryBlock& blob)
{
    if (blob.getSize() <= 8)
        return {};
    const auto* text = static_cast<const char*> (blob.getData()) + 8;
    return juce::String::fromUTF8 (text, (int) strnlen (text, blob.getSize() - 8));
}

/** The state tree inside a blob; invalid when the text does not parse. */
inline juce::ValueTree treeOfBlob (const juce::MemoryBlock& blob)
{
    if (auto xml = juce::parseXML (textOfBlob (blob)))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

/** True when a blob holds a VX-9 state in which every parameter is a finite number. */
inline bool isWholeState (const juce::MemoryBlock& blob)
{
    const auto tree = treeOfBlob (blob);
    if (! tree.hasType (vx9::keys::stateType))
        return false;
    for (const auto& info : vx9::parameterTable())
    {
        float value = 0.0f;
        if (! vx9::paramValueInTree (tree, info.id.getParamID(), value) || ! std::isfinite (value))
            return false;
    }
    return true;
}

inline void loadState (VX9AudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

/** A saved state in which every other parameter but Bypass has left its default, on the 0..1
    scale: to 0.8, or to 0.2 where the default lies near 0.8. */
inline juce::MemoryBlock everyOtherParameterEdited()
{
    constexpr float kEditedValue = 0.8f;
    constexpr float kEditedValueNearDefault = 0.2f;
    constexpr float kDistance = 0.25f;

    VX9AudioProcessor edited;
    bool edit = true;
    for (auto* parameter : edited.getParameters())
    {
        if (parameter == edited.getBypassParameter())
            continue;
        if (edit)
            parameter->setValueNotifyingHost (std::abs (parameter->getDefaultValue() - kEditedValue) > kDistance
                                                  ? kEditedValue
                                                  : kEditedValueNearDefault);
        edit = ! edit;
    }
    return savedState (edited);
}

/** Each parameter's value on the 0..1 scale, by its name, in a processor that has loaded `blob`:
    what a VST3 host reads back after it loads the same state. */
inline std::map<juce::String, double> normalisedValuesAfterLoading (const juce::MemoryBlock& blob)
{
    VX9AudioProcessor processor;
    loadState (processor, blob);
    std::map<juce::String, double> values;
    for (auto* parameter : processor.getParameters())
        values[parameter->getName (128)] = parameter->getValue();
    return values;
}

/** A parameter's value in its own units. */
inline float valueOf (VX9AudioProcessor& p, const juce::ParameterID& id)
{
    auto* param = p.parameters.getParameter (id.getParamID());
    return param->convertFrom0to1 (param->getValue());
}

/** Sets a parameter in its own units, as host automation would. */
inline void setValueOf (VX9AudioProcessor& p, const juce::ParameterID& id, float value)
{
    auto* param = p.parameters.getParameter (id.getParamID());
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** The live state tree's XML text (parameter values flushed into it first). */
inline juce::String liveStateText (VX9AudioProcessor& p)
{
    const juce::ScopedLock lock (p.stateLock);
    return p.parameters.copyState().toXmlString();
}

/** A root property of the live state tree. */
inline juce::var liveProperty (VX9AudioProcessor& p, const juce::Identifier& key)
{
    const juce::ScopedLock lock (p.stateLock);
    return p.parameters.state.getProperty (key);
}

inline bool liveHasProperty (VX9AudioProcessor& p, const juce::Identifier& key)
{
    const juce::ScopedLock lock (p.stateLock);
    return p.parameters.state.hasProperty (key);
}
} // namespace vx9test
