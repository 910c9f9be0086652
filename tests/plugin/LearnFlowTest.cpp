// Learn from the button to the sound, driven as a host and its message thread drive it: LEARN is
// pressed, blocks go through processBlock, the processor's timer ticks.

#include "../common/LearnDriver.h"
#include "../common/LearnedFixture.h"
#include "../common/Program.h"
#include "../common/Signals.h"

#include "dsp/Loudness.h"
#include "learn/SourceProfile.h"
#include "plugin/ParameterIds.h"
#include "state/Baselines.h"
#include "state/StateKeys.h"

#include <gtest/gtest.h>

namespace
{
constexpr double kRate = vx9test::kLearnTestRate;

using vx9test::Material;

struct HostWithSource : vx9test::OfflineHost
{
    HostWithSource (int source, int nuance) : vx9test::OfflineHost (2, kRate, 256)
    {
        set (IDs::source, (float) source);
        set (IDs::nuance, (float) nuance);
        processor.timerCallback(); // the source reconcile records the choice
    }
};

juce::AudioBuffer<float> material (Material kind, double seconds = 10.0)
{
    return vx9test::asBuffer (vx9test::programMaterial (kind, kRate, seconds));
}

float integratedLoudness (const juce::AudioBuffer<float>& b)
{
    return vx9::measureLkfsMulti (b.getArrayOfReadPointers(), b.getNumChannels(), b.getNumSamples(), kRate);
}

using vx9test::learnedDrumHost;
using vx9test::learnedDrumState;

/** A host's view of the plug-in: marks its project modified when told that the plug-in's state
    changed beyond its parameters, and saves the plug-in's state right then. */
struct ProjectWatcher : juce::AudioProcessorListener
{
    explicit ProjectWatcher (VX9AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~ProjectWatcher() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.nonParameterStateChanged)
            return;
        ++modified;
        saved.reset();
        processor.getStateInformation (saved);
    }

    /** A property of the state saved at the last notification. */
    juce::var savedProperty (const juce::Identifier& key) const
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        return xml != nullptr ? juce::ValueTree::fromXml (*xml).getProperty (key) : juce::var();
    }

    VX9AudioProcessor& processor;
    int modified = 0;
    juce::MemoryBlock saved;
};
} // namespace

TEST (LearnFlow, EndToEndOnThreeMaterials)
{
    struct Case
    {
        const char* name;
        Material kind;
        int source, nuance;
    } cases[] { { "drums, Drum Kick", Material::drums, vx9::kSourceDrum, 0 },
                { "vocal-like, Vocal Lead", Material::vocal, vx9::kSourceVocal, 0 },
                { "bass line, Bass Finger-Pick", Material::bass, vx9::kSourceBass, 0 } };

    float drumAttack = 0.0f, vocalAttack = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HostWithSource host (c.source, c.nuance);
        auto& p = host.processor;
        const auto audio = material (c.kind);
        // One material waits for its drive EQ table; the others stop the job.
        const bool withTable = c.kind == Material::drums;
        ASSERT_TRUE (vx9test::learn (host, audio, withTable));

        // The run counted its 8 s, and everything it leaves behind is in place.
        EXPECT_GE (p.learnedMeasurements.seconds, 8.0f);
        ASSERT_TRUE (p.lastLearnResult.valid);
        EXPECT_TRUE ((bool) host.stateProperty (vx9::keys::valid));
        for (const auto* key : { &vx9::keys::trace, &vx9::keys::makeupHist, &vx9::keys::makeupCurve })
            EXPECT_FALSE (host.stateProperty (*key).toString().isEmpty()) << key->toString();
        if (withTable)
            EXPECT_FALSE (host.stateProperty (vx9::keys::driveEq).toString().isEmpty());
        else
            EXPECT_TRUE (p.driveEqPending.load()); // started, not waited for
        const int learnId = (int) host.stateProperty (vx9::keys::learnId);
        EXPECT_GE (learnId, 1);
        EXPECT_LE (learnId, 2147483646);
        EXPECT_DOUBLE_EQ ((double) host.stateProperty (vx9::keys::targetDb),
                          std::round (vx9::profileFor (c.source, c.nuance).targetDb * 100.0) / 100.0);
        EXPECT_EQ (p.driveEqPending.load(), ! withTable);

        // Parameters hold the decision and every baseline equals its control.
        EXPECT_NEAR (host.param (IDs::threshold), p.lastLearnResult.thresholdDb, 0.051f);
        EXPECT_NEAR (host.param (IDs::attack), p.lastLearnResult.attackMs, 0.006f);
        EXPECT_EQ (host.param (IDs::autoMakeup), 1.0f);
        for (const auto& entry : vx9::baseline::entries())
        {
            if (entry.paramId == IDs::character.getParamID())
                continue; // the character's baseline is the automatic choice, the control stays AUTO
            EXPECT_NEAR ((float) host.stateProperty (*entry.key), host.param (juce::ParameterID { entry.paramId, 1 }),
                         1e-4)
                << entry.paramId;
        }
        EXPECT_EQ ((int) host.stateProperty (vx9::keys::baseCharacter), p.lastLearnResult.character);
        EXPECT_EQ (p.autoCharacter.load(), p.lastLearnResult.character);

        // With auto makeup the learned settings keep the material's loudness.
        auto processed = audio;
        p.reset();
        host.run (processed);
        EXPECT_NEAR (integratedLoudness (processed), integratedLoudness (audio), 1.0);
        RecordProperty (std::string ("loudness_change_") + std::to_string (c.source),
                        std::to_string (integratedLoudness (processed) - integratedLoudness (audio)));

        if (c.kind == Material::drums)
            drumAttack = host.param (IDs::attack);
        if (c.kind == Material::vocal)
            vocalAttack = host.param (IDs::attack);
    }
    EXPECT_LT (drumAttack, vocalAttack);
}

TEST (LearnFlow, HostLoadDuringARunDiscardsIt)
{
    HostWithSource host (vx9::kSourceDrum, 0);
    auto& p = host.processor;
    vx9test::OfflineHost other (2, kRate, 256);
    other.set (IDs::ratio, 7.0f);
    juce::MemoryBlock loaded;
    other.processor.getStateInformation (loaded);

    bool didLoad = false;
    ASSERT_TRUE (vx9test::learn (host, material (Material::drums), true, 60.0, [&] (double seconds) {
        if (seconds > 4.0 && ! didLoad)
        {
            p.setStateInformation (loaded.getData(), (int) loaded.getSize());
            didLoad = true;
        }
    }));
    ASSERT_TRUE (didLoad);

    EXPECT_FALSE (host.stateProperty (vx9::keys::valid).isBool() && (bool) host.stateProperty (vx9::keys::valid));
    EXPECT_FALSE (p.parameters.state.hasProperty (vx9::keys::learnId));
    EXPECT_NEAR (host.param (IDs::ratio), 7.0f, 1e-4);
    EXPECT_FALSE (p.lastLearnResult.valid);
    EXPECT_FALSE (p.canUndo());
    EXPECT_FALSE (p.learnRun.isRequested());
    EXPECT_FALSE (p.driveEqPending.load());
}

TEST (LearnFlow, UndoWaitsForTheTableThenRestoresThePreLearnState)
{
    HostWithSource host (vx9::kSourceDrum, 0);
    auto& p = host.processor;
    host.set (IDs::ratio, 6.0f);
    p.timerCallback();
    const auto before = p.makeSnapshot().tree;
    ProjectWatcher project (p);

    ASSERT_TRUE (vx9test::learn (host, material (Material::drums), false));
    ASSERT_TRUE (p.driveEqPending.load());
    EXPECT_FALSE (p.canUndo());
    EXPECT_FALSE (p.undo());
    // The host hears of the learned data and saves it, the table still to come.
    EXPECT_EQ (project.modified, 1);
    EXPECT_TRUE (project.savedProperty (vx9::keys::valid));
    EXPECT_TRUE (project.savedProperty (vx9::keys::driveEq).isVoid());

    vx9test::waitForDriveEqTable (p);
    ASSERT_FALSE (p.driveEqPending.load());
    // The table's arrival marks the project modified again; a save then keeps the table.
    EXPECT_EQ (project.modified, 2);
    EXPECT_FALSE (project.savedProperty (vx9::keys::driveEq).toString().isEmpty());
    const auto learned = p.makeSnapshot().tree;
    ASSERT_TRUE (p.canUndo());
    ASSERT_TRUE (p.undo());
    EXPECT_TRUE (p.makeSnapshot().tree.isEquivalentTo (before));
    EXPECT_FALSE (p.targetView().available);

    // Redo returns the learned state, its drive EQ table included.
    ASSERT_TRUE (p.redo());
    EXPECT_TRUE (p.makeSnapshot().tree.isEquivalentTo (learned));
    EXPECT_FALSE (host.stateProperty (vx9::keys::driveEq).toString().isEmpty());
}

TEST (LearnFlow, LateTableReachesTheRecordedStateOfItsLearn)
{
    // The live state moves on to another state while the job runs; the recorded state of the
    // Learn (here on the redo stack) still receives the table, the live state does not.
    HostWithSource host (vx9::kSourceDrum, 0);
    auto& p = host.processor;
    const auto before = p.makeSnapshot();
    ASSERT_TRUE (vx9test::learn (host, material (Material::drums), false));
    ASSERT_TRUE (p.driveEqPending.load());

    p.undoHistory.stacks.redo.push_back (p.makeSnapshot());
    p.replaceStateAsNonUser (before.tree, false);
    vx9test::waitForDriveEqTable (p);

    ASSERT_EQ (p.undoHistory.stacks.redo.size(), 1u);
    EXPECT_FALSE (p.undoHistory.stacks.redo.back().tree.getProperty (vx9::keys::driveEq).toString().isEmpty());
    EXPECT_FALSE (p.parameters.state.hasProperty (vx9::keys::driveEq));
}

TEST (LearnFlow, SourceChangeReDecidesAndKeepsUserEdits)
{
    HostWithSource host (vx9::kSourceDrum, 0);
    auto& p = host.processor;
    p.setStateInformation (learnedDrumState().getData(), (int) learnedDrumState().getSize());
    p.timerCallback();
    const float attackBase = (float) host.stateProperty (vx9::keys::baseAttack);
    const float releaseBefore = host.param (IDs::release);

    // The user turns attack up a little, then picks Percussion "Mallet".
    auto* attack = p.parameters.getParameter (IDs::attack.getParamID());
    const auto& attackRange = attack->getNormalisableRange();
    const float userOffset = 0.1f;
    host.set (IDs::attack, attackRange.convertFrom0to1 (attackRange.convertTo0to1 (attackBase) + userOffset));
    host.set (IDs::source, (float) vx9::kSourcePercussion);
    host.set (IDs::nuance, 3.0f);
    p.timerCallback();

    EXPECT_EQ ((int) host.stateProperty (vx9::keys::appliedSource), vx9::kSourcePercussion);
    EXPECT_EQ ((int) host.stateProperty (vx9::keys::appliedNuance), 3);
    ASSERT_TRUE (p.lastLearnResult.valid);
    // Release was not touched: it takes the new decision. Attack keeps the user's offset.
    EXPECT_NEAR (host.param (IDs::release), p.lastLearnResult.releaseMs, 0.5f);
    EXPECT_NE (host.param (IDs::release), releaseBefore);
    const float newAttackBase = (float) host.stateProperty (vx9::keys::baseAttack);
    EXPECT_NEAR (attackRange.convertTo0to1 (host.param (IDs::attack)) - attackRange.convertTo0to1 (newAttackBase),
                 userOffset, 0.01f);
    EXPECT_DOUBLE_EQ ((double) host.stateProperty (vx9::keys::targetDb),
                      std::round (vx9::profileFor (vx9::kSourcePercussion, 3).targetDb * 100.0) / 100.0);

    // Choosing the applied source again changes nothing.
    const auto settled = p.makeSnapshot().tree;
    p.timerCallback();
    EXPECT_TRUE (p.makeSnapshot().tree.isEquivalentTo (settled));
}

TEST (LearnFlow, SourceChangeWithoutLearnedDataOnlyRecordsIt)
{
    HostWithSource host (vx9::kSourceUniversal, 0);
    auto& p = host.processor;
    const auto before = p.makeSnapshot().tree;
    host.set (IDs::source, (float) vx9::kSourceVocal);
    p.timerCallback();
    EXPECT_EQ ((int) host.stateProperty (vx9::keys::appliedSource), vx9::kSourceVocal);

    auto after = p.makeSnapshot().tree;
    after.setProperty (vx9::keys::appliedSource, (int) vx9::kSourceUniversal, nullptr);
    vx9::setParamValueInTree (after, "source", (float) vx9::kSourceUniversal);
    EXPECT_TRUE (after.isEquivalentTo (before));
}

TEST (LearnFlow, DetailIsClampedWhereTheHostSeesIt)
{
    struct Listener : juce::AudioProcessorListener
    {
        int nuanceChanges = 0;
        int nuanceIndex = -1;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            if (index == nuanceIndex)
                ++nuanceChanges;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } listener;

    HostWithSource host (vx9::kSourceDrum, 5); // "Full Kit"
    auto& p = host.processor;
    listener.nuanceIndex = p.parameters.getParameter (IDs::nuance.getParamID())->getParameterIndex();
    p.addListener (&listener);
    host.set (IDs::source, (float) vx9::kSourceVocal); // two details
    listener.nuanceChanges = 0;
    p.timerCallback();
    p.removeListener (&listener);

    EXPECT_EQ (host.param (IDs::nuance), 1.0f);
    EXPECT_GE (listener.nuanceChanges, 1);
    EXPECT_EQ ((int) host.stateProperty (vx9::keys::appliedNuance), 1);
}

TEST (LearnFlow, PressingLearnTwiceBeforeATickDoesNothing)
{
    HostWithSource host (vx9::kSourceUniversal, 0);
    auto& p = host.processor;
    p.learnRun.request();
    p.learnRun.cancel(); // the second press withdraws the first
    p.timerCallback();
    EXPECT_FALSE (p.learnRun.isActive());
    EXPECT_EQ (p.learnRun.captureState(), vx9::LearnCaptureState::off);
}

TEST (LearnFlow, SavedLearnedStateSoundsTheSameInANewInstance)
{
    auto& learned = learnedDrumHost();
    const auto& blob = learnedDrumState();
    HostWithSource fresh (0, 0);
    fresh.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    ASSERT_FALSE (fresh.stateProperty (vx9::keys::driveEq).toString().isEmpty());
    fresh.processor.timerCallback();
    learned.processor.timerCallback();

    auto a = material (Material::mixed, 6.0);
    auto b = a;
    learned.processor.reset();
    fresh.processor.reset();
    learned.run (a);
    fresh.run (b);
    EXPECT_EQ (vx9test::maxDifference (a, b), 0.0f);
}

TEST (LearnFlow, FixedCharacterDecidesWithItAndKeepsTheAutomaticChoice)
{
    // Vocal "Lead" prefers OPTO; with Character set to FET the parameters come from a FET
    // decision, while the character baseline (and so AUTO) remembers what Learn would choose.
    HostWithSource host (vx9::kSourceVocal, 0);
    auto& p = host.processor;
    host.set (IDs::character, (float) vx9::kCharacterFet);
    const auto before = host.stateProperty (vx9::keys::learnId);
    ASSERT_TRUE (vx9test::learn (host, material (Material::vocal), false));

    EXPECT_EQ (p.lastLearnResult.character, vx9::kCharacterFet);
    EXPECT_EQ ((int) host.stateProperty (vx9::keys::appliedCharacter), vx9::kCharacterFet);
    EXPECT_EQ ((int) host.stateProperty (vx9::keys::baseCharacter), vx9::kCharacterOpto);
    EXPECT_EQ (p.autoCharacter.load(), vx9::kCharacterOpto);
    EXPECT_EQ (host.param (IDs::character), (float) vx9::kCharacterFet); // Learn never writes the control
    EXPECT_NE (host.stateProperty (vx9::keys::learnId), before);
    // The previous table never outlives a new Learn: the key is absent until the job is collected.
    EXPECT_FALSE (p.parameters.state.hasProperty (vx9::keys::driveEq));
    p.driveEqWorker.stop();
}

TEST (LearnFlow, CommittedLearnedStateIsWhatLearnMakesToday)
{
    // Tests that only need learned data load the committed state instead of learning. It must be
    // what a Learn makes now, all but the run's random identity.
    const auto withoutRunIdentity = [] (const juce::MemoryBlock& blob) {
        auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        if (xml != nullptr)
            xml->removeAttribute (vx9::keys::learnId);
        return xml;
    };
    const auto fresh = vx9test::freshLearnedDrumState();
    const auto committed = withoutRunIdentity (vx9test::learnedDrumState());
    const auto made = withoutRunIdentity (fresh);
    ASSERT_NE (made, nullptr);
    const bool same = committed != nullptr && committed->isEquivalentTo (made.get(), false);
    if (! same)
    {
        const auto update =
            juce::File (VX9_TEST_PICTURES_DIR).getSiblingFile (vx9test::learnedDrumStateFile().getFileName());
        update.replaceWithData (fresh.getData(), fresh.getSize());
        FAIL() << "the committed learned state differs from a fresh Learn; if Learn changed on purpose, "
                  "refresh it:\n  cp "
               << update.getFullPathName() << " " << vx9test::learnedDrumStateFile().getFullPathName();
    }
}
