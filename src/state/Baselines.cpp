/*
 * Holds the table of controls that carry a learned baseline and looks them up by parameter
 * identifier. find scans the table that entries builds, and returns a pointer into it.
 */
#include "state/Baselines.h"

#include "state/ParameterNames.h"
#include "state/StateKeys.h"

namespace vx9::baseline
{
const std::vector<Entry>& entries()
{
    // A function-local static, built once, so pointers handed out by find stay valid for the rest
    // of the program. The first seven entries are continuous and the last four discrete.
    static const std::vector<Entry> table {
        { juce::String (parameterNames::threshold), &keys::baseThreshold, false },
        { juce::String (parameterNames::ratio), &keys::baseRatio, false },
        { juce::String (parameterNames::attack), &keys::baseAttack, false },
        { juce::String (parameterNames::release), &keys::baseRelease, false },
        { juce::String (parameterNames::knee), &keys::baseKnee, false },
        { juce::String (parameterNames::mix), &keys::baseMix, false },
        { juce::String (parameterNames::drive), &keys::baseDrive, false },
        { juce::String (parameterNames::autoMakeup), &keys::baseAutoMakeup, true },
        { juce::String (parameterNames::autoRelease), &keys::baseAutoRelease, true },
        { juce::String (parameterNames::driveType), &keys::baseDriveType, true },
        { juce::String (parameterNames::character), &keys::baseCharacter, true },
    };
    return table;
}

const Entry* find (const juce::String& paramId)
{
    // A linear scan with exact, case-sensitive comparison. A parameter without an entry, such as
    // "output", gets null.
    for (const auto& e : entries())
        if (e.paramId == paramId)
            return &e;
    return nullptr;
}
} // namespace vx9::baseline
