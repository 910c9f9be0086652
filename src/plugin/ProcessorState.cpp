// The processor's persisted state: saving and loading the state tree, the repairs a loaded or
// restored tree goes through, and the baselines and automatic character derived from it.

#include "plugin/PluginProcessor.h"

#include "learn/NuanceNames.h"
#include "plugin/ParameterIds.h"
#include "state/Baselines.h"
#include "state/LoudnessProfileReader.h"
#include "state/StateBlob.h"
#include "state/StateCodecs.h"
#include "state/StateKeys.h"
#include "state/TargetRule.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{
/** The parameter of older versions that started Learn; dropped from loaded states. */
const juce::String kLegacyLearnParam { "learn" };

/** A float as the nearest int, limited to a range no index or count of the plug-in leaves. */
int roundedInt (float value) noexcept
{
    if (! std::isfinite (value))
        return 0;
    return juce::roundToInt (juce::jlimit (-1.0e6f, 1.0e6f, value));
}
} // namespace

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
    for (const auto* id : IDs::all)
        vx9::setParamValueInTree (copy, id->getParamID(), plainValue (*id));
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
    copy.removeProperty (vx9::kStateVersionKey, nullptr);

    // Parameters of older versions go; every parameter gets exactly one "PARAM" child holding a
    // number: one missing (a state of an older version, or a partial one) takes its default
    // rather than whatever this instance held, one whose value is not a number (which the
    // framework would hand on as NaN) too, and of several children for one parameter the
    // first counts, as everywhere else.
    for (int i = copy.getNumChildren(); --i >= 0;)
        if (vx9::isParamChild (copy.getChild (i), kLegacyLearnParam))
            copy.removeChild (i, nullptr);
    for (const auto* id : IDs::all)
    {
        auto* parameter = parameters.getParameter (id->getParamID());
        if (parameter == nullptr)
            continue;
        const double defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
        juce::ValueTree first;
        for (int i = 0; i < copy.getNumChildren(); ++i)
        {
            auto child = copy.getChild (i);
            if (! vx9::isParamChild (child, id->getParamID()))
                continue;
            if (first.isValid())
            {
                copy.removeChild (i--, nullptr);
                continue;
            }
            first = child;
            const auto* value = child.getPropertyPointer (vx9::keys::paramValue);
            if (value == nullptr || ! std::isfinite ((double) *value))
                child.setProperty (vx9::keys::paramValue, defaultValue, nullptr);
        }
        if (! first.isValid())
        {
            juce::ValueTree child (vx9::keys::paramType);
            child.setProperty (vx9::keys::paramId, id->getParamID(), nullptr);
            child.setProperty (vx9::keys::paramValue, defaultValue, nullptr);
            copy.appendChild (child, nullptr);
        }
    }

    bringStoredValuesIntoRange (copy);

    // The source, nuance and character the learned settings were applied for.
    struct Applied
    {
        const juce::Identifier& key;
        const juce::ParameterID& param;
    };
    for (const Applied& a :
         { Applied { vx9::keys::appliedSource, IDs::source }, Applied { vx9::keys::appliedNuance, IDs::nuance },
           Applied { vx9::keys::appliedCharacter, IDs::character } })
    {
        if (copy.hasProperty (a.key))
            continue;
        float value = 0.0f;
        if (! vx9::paramValueInTree (copy, a.param.getParamID(), value))
            if (auto* parameter = parameters.getParameter (a.param.getParamID()))
                value = parameter->convertFrom0to1 (parameter->getValue());
        copy.setProperty (a.key, roundedInt (value), nullptr);
    }

    // Detail values outside the list of their source. Both values are taken as the parameters
    // will hold them (inside their ranges), so that an absurd source picks the list it ends on.
    const auto legal = [this] (const juce::ParameterID& id, float value) {
        auto* parameter = parameters.getParameter (id.getParamID());
        return parameter != nullptr ? parameter->convertFrom0to1 (parameter->convertTo0to1 (value)) : value;
    };
    float nuance = 0.0f;
    if (vx9::paramValueInTree (copy, IDs::nuance.getParamID(), nuance))
    {
        float source = 0.0f;
        const int s = vx9::paramValueInTree (copy, IDs::source.getParamID(), source)
                          ? roundedInt (legal (IDs::source, source))
                          : vx9::kSourceUniversal;
        const int n = roundedInt (legal (IDs::nuance, nuance));
        const int clamped = vx9::clampNuance (s, n);
        if (clamped != n)
            vx9::setParamValueInTree (copy, IDs::nuance.getParamID(), (float) clamped);
    }
    {
        const int appliedSource = vx9::readIntProperty (copy.getProperty (vx9::keys::appliedSource),
                                                        vx9::kSourceUniversal);
        const int appliedNuance = vx9::readIntProperty (copy.getProperty (vx9::keys::appliedNuance), 0);
        const int clamped = vx9::clampNuance (appliedSource, appliedNuance);
        if (clamped != appliedNuance)
            copy.setProperty (vx9::keys::appliedNuance, clamped, nullptr);
    }

    copy.removeProperty (vx9::keys::legacyThrCorr, nullptr);
    fillMissingBaselines (copy);

    // The framework applies PARAM values itself and would tell every listener at once, inside
    // the lock. It is handed the values its listeners already know instead; the loaded values
    // are written in this scope, and the listeners hear of those that moved once it ends.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> loaded;
    for (const auto* id : IDs::all)
    {
        auto* parameter = parameters.getParameter (id->getParamID());
        float value = 0.0f;
        if (parameter == nullptr || ! vx9::paramValueInTree (copy, id->getParamID(), value))
            continue;
        loaded.emplace_back (parameter, value);
        vx9::setParamValueInTree (copy, id->getParamID(), parameters.getRawParameterValue (id->getParamID())->load());
    }
    parameters.replaceState (copy);
    for (const auto& [parameter, value] : loaded)
        writeParameterInScope (*parameter, parameter->convertTo0to1 (value), false, true);

    syncAutoCharacter();
    currentSourceIndex->exchange (juce::roundToInt (plainValue (IDs::source)));

    publishProfile (vx9::readLoudnessProfile (parameters.state));
}

//==============================================================================
void VX9AudioProcessor::bringStoredValuesIntoRange (juce::ValueTree& state) const
{
    const auto rangeOf = [this] (const juce::String& paramId) {
        auto* parameter = parameters.getParameter (paramId);
        jassert (parameter != nullptr);
        return parameter->getNormalisableRange();
    };
    const auto numberOf = [&state] (const juce::Identifier& key) {
        return vx9::readDoubleProperty (state.getProperty (key), std::numeric_limits<double>::quiet_NaN());
    };
    // A stored number names an item of a switch or choice when it rounds to one.
    const auto namesAnItem = [] (const juce::NormalisableRange<float>& range, double value) {
        const int item = roundedInt ((float) value);
        return std::isfinite (value) && item >= range.start && item <= range.end;
    };

    // The applied source, nuance and character name a choice of their parameter; one that names
    // none (a damaged state) would have the timer re-apply Learn for a source nobody chose, or
    // TARGET derive settings for a character other than the one heard. Dropped, they are taken
    // from the parameters below, like missing ones.
    for (const auto& [key, param] :
         { std::pair { &vx9::keys::appliedSource, &IDs::source }, std::pair { &vx9::keys::appliedNuance, &IDs::nuance },
           std::pair { &vx9::keys::appliedCharacter, &IDs::character } })
    {
        if (! state.hasProperty (*key))
            continue;
        if (! namesAnItem (rangeOf (param->getParamID()), numberOf (*key)))
            state.removeProperty (*key, nullptr);
    }

    // A baseline is a value its control once held. One that is no number, or a switch or choice
    // that names none of its items, is dropped and filled anew from the control like a missing
    // one; a continuous one beyond its range is held at the nearer end, as the control would be.
    for (const auto& entry : vx9::baseline::entries())
    {
        if (! state.hasProperty (*entry.key))
            continue;
        const auto range = rangeOf (entry.paramId);
        const double value = numberOf (*entry.key);
        if (! std::isfinite (value) || (entry.discrete && ! namesAnItem (range, value)))
            state.removeProperty (*entry.key, nullptr);
        else if (! entry.discrete && (value < range.start || value > range.end))
            state.setProperty (*entry.key, juce::jlimit ((double) range.start, (double) range.end, value), nullptr);
    }

    // TARGET within the range it can be moved in; a target that is no number is no target.
    if (state.hasProperty (vx9::keys::targetDb))
    {
        const double target = numberOf (vx9::keys::targetDb);
        if (! std::isfinite (target))
            state.removeProperty (vx9::keys::targetDb, nullptr);
        else if (target < vx9::kLeastTargetDb || target > vx9::kMostTargetDb)
            state.setProperty (
                vx9::keys::targetDb,
                vx9::storedTargetDb (juce::jlimit (vx9::kLeastTargetDb, vx9::kMostTargetDb, (float) target)), nullptr);
    }
}

//==============================================================================
void VX9AudioProcessor::fillMissingBaselines (juce::ValueTree& state) const
{
    const StateScope scope (*this);

    const bool legacyAuto = (bool) state.getProperty (vx9::keys::legacyCharAuto, false);
    for (const auto& entry : vx9::baseline::entries())
    {
        if (state.hasProperty (*entry.key))
            continue;
        auto* parameter = parameters.getParameter (entry.paramId);
        if (parameter == nullptr)
            continue;
        float value = 0.0f;
        if (! vx9::paramValueInTree (state, entry.paramId, value))
            value = parameter->convertFrom0to1 (parameter->getDefaultValue());
        // The control will hold a stored value beyond its range at the nearer end; so does its
        // baseline.
        const auto& range = parameter->getNormalisableRange();
        value = juce::jlimit (range.start, range.end, value);
        // Older versions stored the character Learn chose in the parameter itself and marked it
        // as automatic: the choice becomes the baseline and the parameter goes back to AUTO.
        if (legacyAuto && entry.key == &vx9::keys::baseCharacter && roundedInt (value) != vx9::kCharacterAuto)
            vx9::setParamValueInTree (state, entry.paramId, (float) vx9::kCharacterAuto);
        state.setProperty (*entry.key, (double) value, nullptr);
    }
    state.removeProperty (vx9::keys::legacyCharAuto, nullptr);
}

void VX9AudioProcessor::syncAutoCharacter()
{
    int character = vx9::kCharacterAuto;
    {
        const StateScope scope (*this);
        if (const auto* base = parameters.state.getPropertyPointer (vx9::keys::baseCharacter))
            character = roundedInt ((float) vx9::readDoubleProperty (*base, vx9::kCharacterAuto));
    }
    autoCharacter.exchange (character);
}
