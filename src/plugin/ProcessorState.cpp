// The processor's persisted state: saving and loading the state tree, putting a repaired tree
// (plugin/StateRepair) in place, and the automatic character derived from it.

#include "plugin/PluginProcessor.h"

#include "learn/NuanceNames.h"
#include "plugin/ParameterIds.h"
#include "plugin/ParameterTable.h"
#include "plugin/StateRepair.h"
#include "state/Baselines.h"
#include "state/LoudnessProfileReader.h"
#include "state/StateBlob.h"
#include "state/StateCodecs.h"
#include "state/StateKeys.h"

#include <utility>

//==============================================================================
VX9AudioProcessor::StateScope::StateScope (const VX9AudioProcessor& processor) : owner (processor)
{
    owner.stateLock.enter();
    ++owner.stateScopeDepth;
}

VX9AudioProcessor::StateScope::~StateScope()
{
    owner.leaveStateScope();
}

void VX9AudioProcessor::leaveStateScope() const
{
    std::vector<UnsentChange> changes;
    if (--stateScopeDepth == 0)
        changes.swap (unsentChanges);
    stateLock.exit();

    // The lock is free: now the host, the raw values and the attachments may hear of it. Each
    // parameter reports the value it holds now, which a later write may have moved on.
    for (const auto& change : changes)
    {
        if (change.gesture)
            change.parameter->beginChangeGesture();
        change.parameter->sendValueChangedMessageToListeners (change.parameter->getValue());
        if (change.gesture)
            change.parameter->endChangeGesture();
    }
}

void VX9AudioProcessor::writeParameterInScope (juce::AudioProcessorParameter& parameter, float normalisedValue,
                                               bool gesture, bool onlyIfChanged)
{
    jassert (stateScopeDepth > 0);
    const float before = parameter.getValue();
    parameter.setValue (normalisedValue);
    if (onlyIfChanged && parameter.getValue() == before)
        return;
    for (auto& change : unsentChanges)
    {
        if (change.parameter == &parameter)
        {
            change.gesture = change.gesture || gesture;
            return;
        }
    }
    unsentChanges.push_back ({ &parameter, gesture });
}

float VX9AudioProcessor::plainValue (const juce::ParameterID& id) const
{
    const auto* parameter = parameters.getParameter (id.getParamID());
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

juce::ValueTree VX9AudioProcessor::copyStateForSave()
{
    const StateScope scope (*this);
    // The framework's copy holds the values its listeners last heard; a value written in a
    // scope whose listeners are still being told is taken from the parameter itself.
    auto copy = parameters.copyState();
    for (const auto& info : vx9::parameterTable())
        vx9::setParamValueInTree (copy, info.id.getParamID(), plainValue (info.id));
    return copy;
}

//==============================================================================
void VX9AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree copy;
    int version = 1;
    {
        const StateScope scope (*this);
        copy = copyStateForSave();
        version = stateVersion;
    }
    copy.setProperty (vx9::kStateVersionKey, version, nullptr);
    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void VX9AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;
    auto xml = vx9::xmlFromStateBlob (data, (std::size_t) sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (vx9::keys::stateType.toString()))
        return;

    const StateScope scope (*this);
    ++loadEpoch;
    replaceStateAsNonUser (vx9::treeFromXml (*xml), true);
}

//==============================================================================
void VX9AudioProcessor::replaceStateAsNonUser (const juce::ValueTree& newState, bool fromHost)
{
    const StateScope scope (*this);

    if (fromHost)
        stateReplaced = true;
    ++learnGeneration;

    // A deep copy, always of the live state's type (a loaded root tag may differ in case).
    juce::ValueTree copy (vx9::keys::stateType);
    copy.copyPropertiesAndChildrenFrom (newState, nullptr);
    if (fromHost)
        stateVersion = vx9::readIntProperty (copy.getProperty (vx9::kStateVersionKey), 1);
    vx9::repairStateTree (copy, parameters);

    // The framework applies PARAM values itself and would tell every listener at once, inside
    // the lock. It is handed the values its listeners already know instead; the loaded values
    // are written in this scope, and the listeners hear of those that moved once it ends.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> loaded;
    for (const auto& info : vx9::parameterTable())
    {
        auto* parameter = parameters.getParameter (info.id.getParamID());
        float value = 0.0f;
        if (parameter == nullptr || ! vx9::paramValueInTree (copy, info.id.getParamID(), value))
            continue;
        loaded.emplace_back (parameter, value);
        vx9::setParamValueInTree (copy, info.id.getParamID(),
                                  parameters.getRawParameterValue (info.id.getParamID())->load());
    }
    parameters.replaceState (copy);
    for (const auto& [parameter, value] : loaded)
        writeParameterInScope (*parameter, parameter->convertTo0to1 (value), false, true);

    syncAutoCharacter();
    currentSourceIndex->exchange (juce::roundToInt (plainValue (IDs::source)));

    publishProfile (vx9::readLoudnessProfile (parameters.state));
}

void VX9AudioProcessor::syncAutoCharacter()
{
    int character = vx9::kCharacterAuto;
    {
        const StateScope scope (*this);
        if (const auto* base = parameters.state.getPropertyPointer (vx9::keys::baseCharacter))
            character = vx9::roundedInt ((float) vx9::readDoubleProperty (*base, vx9::kCharacterAuto));
    }
    autoCharacter.exchange (character);
}
