// The repairs a loaded tree goes through, on the tree alone: no state is put in place, no
// parameter moves.

#include "common/ParameterContract.h"
#include "plugin/PluginProcessor.h"
#include "plugin/StateRepair.h"
#include "state/Baselines.h"
#include "state/StateCodecs.h"
#include "state/StateKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
// Builds a child shaped as repairStateTree reads one: the parameter type with an id and a value.
// The value is a var, so a case can store NaN as it is.
juce::ValueTree paramChild (const char* id, const juce::var& value)
{
    juce::ValueTree child (vx9::keys::paramType);
    child.setProperty (vx9::keys::paramId, id, nullptr);
    child.setProperty (vx9::keys::paramValue, value, nullptr);
    return child;
}

// Counts the children vx9::isParamChild matches for the id, so a case can require exactly one
// after duplicates collapse and none after an old parameter is dropped.
int childCount (const juce::ValueTree& tree, const juce::String& id)
{
    int count = 0;
    for (const auto& child : tree)
        count += vx9::isParamChild (child, id) ? 1 : 0;
    return count;
}

// Starts from NaN, so a missing value both fails the EXPECT with the id and returns a number that
// no EXPECT_FLOAT_EQ accepts.
float storedValue (const juce::ValueTree& tree, const juce::String& id)
{
    float value = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (vx9::paramValueInTree (tree, id, value)) << id;
    return value;
}
} // namespace

// The tree starts with only a version property of 1, which the repair must remove. Every contract
// parameter must then appear exactly once at its default, the three applied keys must read 0, and
// every baseline must exist, the ratio baseline at the ratio default of 4.
TEST (StateRepair, AnEmptyTreeGetsEveryParameterAtItsDefaultAndEveryBaseline)
{
    VX9AudioProcessor p;
    juce::ValueTree tree (vx9::keys::stateType);
    tree.setProperty (vx9::kStateVersionKey, 1, nullptr);
    vx9::repairStateTree (tree, p.parameters);

    EXPECT_FALSE (tree.hasProperty (vx9::kStateVersionKey));
    for (const auto& c : vx9test::parameterContract())
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (childCount (tree, c.id), 1);
        EXPECT_FLOAT_EQ (storedValue (tree, c.id), c.defaultValue);
    }
    for (const auto* key : { &vx9::keys::appliedSource, &vx9::keys::appliedNuance, &vx9::keys::appliedCharacter })
        EXPECT_EQ ((int) tree.getProperty (*key, -1), 0) << key->toString();
    for (const auto& e : vx9::baseline::entries())
        EXPECT_TRUE (tree.hasProperty (*e.key)) << e.paramId;
    EXPECT_FLOAT_EQ ((float) (double) tree.getProperty (vx9::keys::baseRatio), 4.0f);
}

// Each case damages an empty tree of the state type, repairs it against the processor's parameters
// and checks the tree alone.
TEST (StateRepair, DamagedValuesAreRepairedOnTheTreeAlone)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::ValueTree&)> damage;
        std::function<void (const juce::ValueTree&)> check;
    };
    const Case cases[] = {
        { "of two children for one parameter the first counts",
          [] (juce::ValueTree& t) {
              // The first child holds 6 and the second 9; one child must remain, holding 6.
              t.appendChild (paramChild ("ratio", 6.0), nullptr);
              t.appendChild (paramChild ("ratio", 9.0), nullptr);
          },
          [] (const juce::ValueTree& t) {
              EXPECT_EQ (childCount (t, "ratio"), 1);
              EXPECT_FLOAT_EQ (storedValue (t, "ratio"), 6.0f);
          } },
        { "a value that is no number takes the default",
          [] (juce::ValueTree& t) { t.appendChild (paramChild ("threshold", std::numeric_limits<double>::quiet_NaN()), nullptr); },
          [] (const juce::ValueTree& t) { EXPECT_FLOAT_EQ (storedValue (t, "threshold"), -18.0f); } },
        { "the parameter and the key of older versions go",
          [] (juce::ValueTree& t) {
              // The old learn parameter and the old threshold-correction key must both be gone
              // after the repair.
              t.appendChild (paramChild ("learn", 1.0), nullptr);
              t.setProperty (vx9::keys::legacyThrCorr, 2.0, nullptr);
          },
          [] (const juce::ValueTree& t) {
              EXPECT_EQ (childCount (t, "learn"), 0);
              EXPECT_FALSE (t.hasProperty (vx9::keys::legacyThrCorr));
          } },
        { "a Detail beyond its source's list names the last nuance",
          [] (juce::ValueTree& t) {
              // Source 0 lists nuances 0 to 2, so a stored 7 in both the parameter and the applied
              // key becomes 2.
              t.appendChild (paramChild ("source", 0.0), nullptr);
              t.appendChild (paramChild ("nuance", 7.0), nullptr);
              t.setProperty (vx9::keys::appliedNuance, 7, nullptr);
          },
          [] (const juce::ValueTree& t) {
              // Universal has three nuances.
              EXPECT_FLOAT_EQ (storedValue (t, "nuance"), 2.0f);
              EXPECT_EQ ((int) t.getProperty (vx9::keys::appliedNuance), 2);
          } },
        { "TARGET and baselines beyond their ranges are held at the nearer end",
          [] (juce::ValueTree& t) {
              // The top end of both TARGET's range and the ratio baseline's range is 20, so 45 and
              // 100 both come back as 20.
              t.setProperty (vx9::keys::targetDb, 45.0, nullptr);
              t.setProperty (vx9::keys::baseRatio, 100.0, nullptr);
          },
          [] (const juce::ValueTree& t) {
              EXPECT_FLOAT_EQ ((float) (double) t.getProperty (vx9::keys::targetDb), 20.0f);
              EXPECT_FLOAT_EQ ((float) (double) t.getProperty (vx9::keys::baseRatio), 20.0f);
          } },
    };
    VX9AudioProcessor p;
    // This copy is taken before any case runs; comparing with it at the end shows that repairing
    // separate trees moved nothing in the processor.
    const auto liveBefore = p.parameters.copyState();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ValueTree tree (vx9::keys::stateType);
        c.damage (tree);
        vx9::repairStateTree (tree, p.parameters);
        c.check (tree);
    }
    // Nothing of the processor moved.
    EXPECT_TRUE (p.parameters.copyState().isEquivalentTo (liveBefore));
}
