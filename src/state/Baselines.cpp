#include "state/Baselines.h"

#include "state/ParameterIds.h"
#include "state/StateKeys.h"

namespace vx9::baseline
{
const std::vector<Entry>& entries()
{
    static const std::vector<Entry> table {
        { IDs::threshold.getParamID(), &keys::baseThreshold, false },
        { IDs::ratio.getParamID(), &keys::baseRatio, false },
        { IDs::attack.getParamID(), &keys::baseAttack, false },
        { IDs::release.getParamID(), &keys::baseRelease, false },
        { IDs::knee.getParamID(), &keys::baseKnee, false },
        { IDs::mix.getParamID(), &keys::baseMix, false },
        { IDs::drive.getParamID(), &keys::baseDrive, false },
        { IDs::autoMakeup.getParamID(), &keys::baseAutoMakeup, true },
        { IDs::autoRelease.getParamID(), &keys::baseAutoRelease, true },
        { IDs::driveType.getParamID(), &keys::baseDriveType, true },
        { IDs::character.getParamID(), &keys::baseCharacter, true },
    };
    return table;
}

const Entry* find (const juce::String& paramId)
{
    for (const auto& e : entries())
        if (e.paramId == paramId)
            return &e;
    return nullptr;
}
} // namespace vx9::baseline
