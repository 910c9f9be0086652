// The repairs a loaded or restored state tree goes through before it becomes the live state.

#include "plugin/StateRepair.h"

#include "learn/NuanceNames.h"
#include "plugin/ParameterTable.h"
#include "state/Baselines.h"
#include "state/StateBlob.h"
#include "state/StateCodecs.h"
#include "state/StateKeys.h"
#include "state/TargetRule.h"

#include <cmath>
#include <limits>

namespace vx9
{
namespace
{
/** The parameter of older versions that started Learn; dropped from loaded states. */
const juce::String kLegacyLearnParam { "learn" };
} // namespace

int roundedInt (float value) noexcept
{
    if (! std::isfinite (value))
        return 0;
    return juce::roundToInt (juce::jlimit (-1.0e6f, 1.0e6f, value));
}

void repairStateTree (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    state.removeProperty (kStateVersionKey, nullptr);

    // Parameters of older versions go; every parameter gets exactly one "PARAM" child holding a
    // number: one missing (a state of an older version, or a partial one) takes its default
    // rather than whatever this instance held, one whose value is not a number (which the
    // framework would hand on as NaN) too, and of several children for one parameter the
    // first counts, as everywhere else.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (isParamChild (state.getChild (i), kLegacyLearnParam))
            state.removeChild (i, nullptr);
    for (const auto& info : parameterTable())
    {
        auto* parameter = parameters.getParameter (info.id.getParamID());
        if (parameter == nullptr)
            continue;
        const double defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
        juce::ValueTree first;
        for (int i = 0; i < state.getNumChildren(); ++i)
        {
            auto child = state.getChild (i);
            if (! isParamChild (child, info.id.getParamID()))
                continue;
            if (first.isValid())
            {
                state.removeChild (i--, nullptr);
                continue;
            }
            first = child;
            const auto* value = child.getPropertyPointer (keys::paramValue);
            if (value == nullptr || ! std::isfinite ((double) *value))
                child.setProperty (keys::paramValue, defaultValue, nullptr);
        }
        if (! first.isValid())
        {
            juce::ValueTree child (keys::paramType);
            child.setProperty (keys::paramId, info.id.getParamID(), nullptr);
            child.setProperty (keys::paramValue, defaultValue, nullptr);
            state.appendChild (child, nullptr);
        }
    }

    bringStoredValuesIntoRange (state, parameters);

    // The source, nuance and character the learned settings were applied for.
    struct Applied
    {
        const juce::Identifier& key;
        const juce::ParameterID& param;
    };
    for (const Applied& a :
         { Applied { keys::appliedSource, IDs::source }, Applied { keys::appliedNuance, IDs::nuance },
           Applied { keys::appliedCharacter, IDs::character } })
    {
        if (state.hasProperty (a.key))
            continue;
        float value = 0.0f;
        if (! paramValueInTree (state, a.param.getParamID(), value))
            if (auto* parameter = parameters.getParameter (a.param.getParamID()))
                value = parameter->convertFrom0to1 (parameter->getValue());
        state.setProperty (a.key, roundedInt (value), nullptr);
    }

    // Detail values outside the list of their source. Both values are taken as the parameters
    // will hold them (inside their ranges), so that an absurd source picks the list it ends on.
    const auto legal = [&parameters] (const juce::ParameterID& id, float value) {
        auto* parameter = parameters.getParameter (id.getParamID());
        return parameter != nullptr ? parameter->convertFrom0to1 (parameter->convertTo0to1 (value)) : value;
    };
    float nuance = 0.0f;
    if (paramValueInTree (state, IDs::nuance.getParamID(), nuance))
    {
        float source = 0.0f;
        const int s = paramValueInTree (state, IDs::source.getParamID(), source)
                          ? roundedInt (legal (IDs::source, source))
                          : kSourceUniversal;
        const int n = roundedInt (legal (IDs::nuance, nuance));
        const int clamped = clampNuance (s, n);
        if (clamped != n)
            setParamValueInTree (state, IDs::nuance.getParamID(), (float) clamped);
    }
    {
        const int appliedSource = readIntProperty (state.getProperty (keys::appliedSource), kSourceUniversal);
        const int appliedNuance = readIntProperty (state.getProperty (keys::appliedNuance), 0);
        const int clamped = clampNuance (appliedSource, appliedNuance);
        if (clamped != appliedNuance)
            state.setProperty (keys::appliedNuance, clamped, nullptr);
    }

    state.removeProperty (keys::legacyThrCorr, nullptr);
    fillMissingBaselines (state, parameters);
}

//==============================================================================
void bringStoredValuesIntoRange (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    const auto rangeOf = [&parameters] (const juce::String& paramId) {
        auto* parameter = parameters.getParameter (paramId);
        jassert (parameter != nullptr);
        return parameter->getNormalisableRange();
    };
    const auto numberOf = [&state] (const juce::Identifier& key) {
        return readDoubleProperty (state.getProperty (key), std::numeric_limits<double>::quiet_NaN());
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
         { std::pair { &keys::appliedSource, &IDs::source }, std::pair { &keys::appliedNuance, &IDs::nuance },
           std::pair { &keys::appliedCharacter, &IDs::character } })
    {
        if (! state.hasProperty (*key))
            continue;
        if (! namesAnItem (rangeOf (param->getParamID()), numberOf (*key)))
            state.removeProperty (*key, nullptr);
    }

    // A baseline is a value its control once held. One that is no number, or a switch or choice
    // that names none of its items, is dropped and filled anew from the control like a missing
    // one; a continuous one beyond its range is held at the nearer end, as the control would be.
    for (const auto& entry : baseline::entries())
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
    if (state.hasProperty (keys::targetDb))
    {
        const double target = numberOf (keys::targetDb);
        if (! std::isfinite (target))
            state.removeProperty (keys::targetDb, nullptr);
        else if (target < kLeastTargetDb || target > kMostTargetDb)
            state.setProperty (keys::targetDb,
                               storedTargetDb (juce::jlimit (kLeastTargetDb, kMostTargetDb, (float) target)), nullptr);
    }
}

//==============================================================================
void fillMissingBaselines (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    const bool legacyAuto = (bool) state.getProperty (keys::legacyCharAuto, false);
    for (const auto& entry : baseline::entries())
    {
        if (state.hasProperty (*entry.key))
            continue;
        auto* parameter = parameters.getParameter (entry.paramId);
        if (parameter == nullptr)
            continue;
        float value = 0.0f;
        if (! paramValueInTree (state, entry.paramId, value))
            value = parameter->convertFrom0to1 (parameter->getDefaultValue());
        // The control will hold a stored value beyond its range at the nearer end; so does its
        // baseline.
        const auto& range = parameter->getNormalisableRange();
        value = juce::jlimit (range.start, range.end, value);
        // Older versions stored the character Learn chose in the parameter itself and marked it
        // as automatic: the choice becomes the baseline and the parameter goes back to AUTO.
        if (legacyAuto && entry.key == &keys::baseCharacter && roundedInt (value) != kCharacterAuto)
            setParamValueInTree (state, entry.paramId, (float) kCharacterAuto);
        state.setProperty (*entry.key, (double) value, nullptr);
    }
    state.removeProperty (keys::legacyCharAuto, nullptr);
}
} // namespace vx9
