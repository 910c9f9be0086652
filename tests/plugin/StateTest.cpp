/*
 * Holds the processor's saving and loading to account, always through its host-facing state calls:
 * fresh and edited round trips, the format version, the repairs a loaded state goes through, the
 * root tags and malformed blobs that are turned away, absurd numbers that must load as sane
 * values, and the committed blobs that StateFixtures.h writes and reads. Most cases first move a
 * processor's parameters with editSome, so a load that left anything in place shows. They then
 * load a blob that editedFreshState built from a fresh instance's saved XML and read the live
 * tree. The tests treat loadEpoch as the count of accepted loads: 0 after a rejected blob, 1 after
 * one accepted load.
 */
#include "common/OfflineHost.h"
#include "common/Signals.h"
#include "common/StateBlobs.h"
#include "learn/NuanceNames.h"
#include "plugin/ParameterIds.h"
#include "plugin/ParameterTable.h"
#include "plugin/StateFixtures.h"
#include "state/Baselines.h"
#include "state/StateBlob.h"
#include "state/StateKeys.h"
#include "state/TargetRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vx9test;

namespace
{
/** Every parameter's value in its own units, in host order. */
std::vector<float> allValues (VX9AudioProcessor& p)
{
    // Walking parameterTable gives host order, so EditedStateOfThisVersion can match this vector
    // entry by entry against its literal list of sixteen values.
    std::vector<float> v;
    for (const auto& info : vx9::parameterTable())
        v.push_back (valueOf (p, info.id));
    return v;
}

/** Every baseline, in table order; NaN for a missing one. */
std::vector<double> allBaselines (VX9AudioProcessor& p)
{
    // std::nan is needed because NaN never equals itself: an EXPECT_EQ on two such vectors fails
    // whenever either side lacks a baseline, even when both lack the same one.
    std::vector<double> v;
    for (const auto& e : vx9::baseline::entries())
        v.push_back (liveHasProperty (p, *e.key) ? (double) liveProperty (p, *e.key) : std::nan (""));
    return v;
}

/** Some of every kind of parameter away from its default. */
void editSome (VX9AudioProcessor& p)
{
    // Each value is away from its default, so a load that skipped a parameter leaves an edited
    // value that the comparisons with a fresh or loaded instance catch.
    setValueOf (p, IDs::threshold, -33.3f);
    setValueOf (p, IDs::ratio, 7.25f);
    setValueOf (p, IDs::knee, 60.0f);
    setValueOf (p, IDs::mix, 55.0f);
    setValueOf (p, IDs::autoRelease, 1.0f);
    setValueOf (p, IDs::character, (float) vx9::kCharacterOpto);
    setValueOf (p, IDs::source, (float) vx9::kSourceBass);
    setValueOf (p, IDs::nuance, 2.0f);
    setValueOf (p, IDs::driveOn, 1.0f);
    setValueOf (p, IDs::drive, 42.0f);
    setValueOf (p, IDs::driveType, (float) vx9::kDriveTransformer);
}

/** The saved XML of a fresh instance, edited by `change` and put back into a blob. */
juce::MemoryBlock editedFreshState (const std::function<void (juce::ValueTree&)>& change)
{
    // A fresh processor's save is the starting point, so each case differs from a valid state of
    // this version only by what `change` does to the tree.
    VX9AudioProcessor p;
    auto tree = treeOfBlob (savedState (p));
    change (tree);
    return blobOfTree (tree);
}

// Returns the first matching child, which is the one the duplicate-child cases change; a case that
// appends a second child with the same id leaves it untouched.
juce::ValueTree paramChild (juce::ValueTree& tree, const juce::String& id)
{
    for (auto child : tree)
        if (child.hasType ("PARAM") && child.getProperty ("id").toString() == id)
            return child;
    return {};
}

void removeParam (juce::ValueTree& tree, const juce::String& id)
{
    tree.removeChild (paramChild (tree, id), nullptr);
}

/** Appends another "PARAM" child, as an older version or a hand-edited state may hold. */
void appendParam (juce::ValueTree& tree, const juce::String& id, double value)
{
    // Writes the literal tag and property names a saved state uses rather than going through the
    // key constants, so the child looks exactly as a stored one would.
    juce::ValueTree child ("PARAM");
    child.setProperty ("id", id, nullptr);
    child.setProperty ("value", value, nullptr);
    tree.appendChild (child, nullptr);
}

/** Renders the same noise through two processors and returns the largest difference. */
float renderDifference (OfflineHost& a, OfflineHost& b)
{
    // Both buffers start as copies of one seeded noise block, so any difference in the outputs
    // comes only from the two processors' states. Only the first output is checked for finite
    // samples.
    const auto input = noise (2, 48000, 0.8f, 99);
    auto outA = input, outB = input;
    a.run (outA);
    b.run (outB);
    EXPECT_TRUE (allFinite (outA));
    return maxDifference (outA, outB);
}
} // namespace

//==============================================================================
TEST (State, FreshInstanceSavesAndLoadsIntoAnother)
{
    // b is edited before the load, so an equal result shows that the load replaced every parameter
    // and baseline rather than merging into them.
    VX9AudioProcessor a, b;
    editSome (b); // the load must replace all of this
    const auto blob = savedState (a);

    const auto text = textOfBlob (blob);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    const auto tree = treeOfBlob (blob);
    ASSERT_TRUE (tree.hasType ("PARAMETERS"));
    EXPECT_EQ (tree.getProperty (vx9::kStateVersionKey).toString(), "1");
    // The framework's layout: "VC2!", the length of the text and its zero byte.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (std::memcmp (blob.getData(), "VC2!", 4), 0);
    // The length field counts the text alone: with 200 bytes of XML the blob is 4 + 4 + 200 + 1 =
    // 209 bytes and the field reads 209 - 9 = 200.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (blob.getData()) + 4),
               blob.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (blob.getData())[blob.getSize() - 1], 0);

    loadState (b, blob);
    EXPECT_EQ (allValues (b), allValues (a));
    EXPECT_EQ (allBaselines (b), allBaselines (a));
    // A fresh save must already hold every baseline; a NaN here would mean the load filled in what
    // the save left out.
    for (double base : allBaselines (a))
        EXPECT_FALSE (std::isnan (base));
    EXPECT_EQ (b.autoCharacter.load(), 0);
    EXPECT_EQ (b.loadEpoch.load(), 1);
    EXPECT_TRUE (b.stateReplaced.load());
    // The version lives only in saved data.
    EXPECT_FALSE (liveHasProperty (b, vx9::kStateVersionKey));
    EXPECT_FALSE (liveHasProperty (a, vx9::kStateVersionKey));
}

TEST (State, EditedStateRoundTripGivesTheSameSound)
{
    // The copy must match the source in parameters and baselines, and render the same noise bit
    // for bit; a difference of exactly 0.0 is required, not merely a small one.
    const auto rounds = [] (OfflineHost& source) {
        OfflineHost copy;
        loadState (copy.processor, savedState (source.processor));
        EXPECT_EQ (allValues (copy.processor), allValues (source.processor));
        EXPECT_EQ (allBaselines (copy.processor), allBaselines (source.processor));
        EXPECT_EQ (renderDifference (source, copy), 0.0f);
    };
    {
        SCOPED_TRACE ("edited parameters");
        OfflineHost a;
        editSome (a.processor);
        rounds (a);
    }
    {
        SCOPED_TRACE ("learned state with a profile");
        OfflineHost a;
        // The learned fixture is loaded first and the three parameters are changed afterwards, so
        // the round trip carries the learned keys and edited parameters together.
        loadState (a.processor, fixtures::load ("learned-v1.vc2", fixtures::makeLearned));
        setValueOf (a.processor, IDs::autoMakeup, 1.0f);
        setValueOf (a.processor, IDs::driveOn, 1.0f);
        setValueOf (a.processor, IDs::drive, 50.0f);
        rounds (a);
    }
}

// Two saves in a row must leave the live tree's text exactly as it was; the version property, for
// one, may appear only in the saved copy.
TEST (State, SavingNeverChangesTheLiveTree)
{
    VX9AudioProcessor p;
    editSome (p);
    const auto before = liveStateText (p);
    savedState (p);
    savedState (p);
    EXPECT_EQ (liveStateText (p), before);
}

// The stored version is kept as its text when it is an integer, including a later one such as 7,
// and becomes "1" when it is missing or not a number. Five cycles of load into a fresh instance
// and save again show that the value neither drifts nor is lost along the way.
TEST (State, VersionSurvivesLoadAndSaveCycles)
{
    struct Case
    {
        const char* name;
        juce::var stored; // void: no version property
        const char* expected;
    };
    const Case cases[] = {
        { "version 1", 1, "1" },
        { "a later version", 7, "7" },
        { "no version", {}, "1" },
        { "not a number", "new", "1" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto blob = editedFreshState ([&] (juce::ValueTree& t) {
            if (c.stored.isVoid())
                t.removeProperty (vx9::kStateVersionKey, nullptr);
            else
                t.setProperty (vx9::kStateVersionKey, c.stored, nullptr);
        });
        for (int cycle = 0; cycle < 5; ++cycle)
        {
            VX9AudioProcessor p;
            loadState (p, blob);
            // stateVersion is compared with the integer the expected text gives, so the "1" cases
            // check that a missing or wordy version reads as 1.
            EXPECT_EQ (p.stateVersion, juce::String (c.expected).getIntValue());
            blob = savedState (p);
            ASSERT_EQ (treeOfBlob (blob).getProperty (vx9::kStateVersionKey).toString(), c.expected);
        }
    }
}

TEST (State, RepairsOfALoadedState)
{
    using Tree = juce::ValueTree;
    struct Case
    {
        const char* name;
        std::function<void (Tree&)> change;
        std::function<void (VX9AudioProcessor&)> check;
    };
    const int vocal = vx9::kSourceVocal, drum = vx9::kSourceDrum;
    // The clamp case below relies on Vocal listing exactly two nuances, so a stored 7 must come
    // back as 1.
    ASSERT_EQ (vx9::nuanceNames (vocal).size(), 2);
    const Case cases[] = {
        { "root tag in other letter case is accepted",
          [] (Tree& t) {
              // The tree is rebuilt under a lower-case root with the same properties and children,
              // and ratio is moved to 9 so the check can see that the values were read at all.
              Tree lower ("parameters");
              lower.copyPropertiesAndChildrenFrom (t, nullptr);
              paramChild (lower, "ratio").setProperty ("value", 9.0, nullptr);
              t = lower;
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ (valueOf (p, IDs::ratio), 9.0f);
              EXPECT_TRUE (treeOfBlob (savedState (p)).hasType ("PARAMETERS"));
          } },
        { "nuance beyond the source's list is clamped",
          [=] (Tree& t) {
              paramChild (t, "source").setProperty ("value", vocal, nullptr);
              paramChild (t, "nuance").setProperty ("value", 7.0, nullptr);
              t.setProperty (vx9::keys::appliedSource, vocal, nullptr);
              t.setProperty (vx9::keys::appliedNuance, 7, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ (valueOf (p, IDs::nuance), 1.0f);
              EXPECT_EQ ((int) liveProperty (p, vx9::keys::appliedNuance), 1);
          } },
        { "negative nuance is clamped to 0",
          [=] (Tree& t) {
              // Drum clamps a negative nuance up to 0 but keeps 6, so Drum's list holds at least
              // seven nuances.
              paramChild (t, "source").setProperty ("value", drum, nullptr);
              paramChild (t, "nuance").setProperty ("value", -3.0, nullptr);
          },
          [] (VX9AudioProcessor& p) { EXPECT_EQ (valueOf (p, IDs::nuance), 0.0f); } },
        { "nuance inside the list stays",
          [=] (Tree& t) {
              paramChild (t, "source").setProperty ("value", drum, nullptr);
              paramChild (t, "nuance").setProperty ("value", 6.0, nullptr);
          },
          [] (VX9AudioProcessor& p) { EXPECT_EQ (valueOf (p, IDs::nuance), 6.0f); } },
        { "old learn parameter and threshold correction are dropped",
          [] (Tree& t) {
              // Dropping the learn child leaves 16 children in the save, one for each parameter in
              // the table.
              appendParam (t, "learn", 1.0);
              t.setProperty (vx9::keys::legacyThrCorr, -2.5, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_FALSE (liveHasProperty (p, vx9::keys::legacyThrCorr));
              const auto saved = treeOfBlob (savedState (p));
              for (const auto& child : saved)
                  EXPECT_NE (child.getProperty ("id").toString(), "learn");
              EXPECT_EQ (saved.getNumChildren(), 16);
          } },
        { "missing applied keys come from the loaded parameters",
          [] (Tree& t) {
              // With all three applied keys gone, the load fills them from the loaded source 5,
              // nuance 3 and character 2, not from the values editSome set.
              t.removeProperty (vx9::keys::appliedSource, nullptr);
              t.removeProperty (vx9::keys::appliedNuance, nullptr);
              t.removeProperty (vx9::keys::appliedCharacter, nullptr);
              paramChild (t, "source").setProperty ("value", 5.0, nullptr);
              paramChild (t, "nuance").setProperty ("value", 3.0, nullptr);
              paramChild (t, "character").setProperty ("value", 2.0, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ ((int) liveProperty (p, vx9::keys::appliedSource), 5);
              EXPECT_EQ ((int) liveProperty (p, vx9::keys::appliedNuance), 3);
              EXPECT_EQ ((int) liveProperty (p, vx9::keys::appliedCharacter), 2);
          } },
        { "present applied keys stay",
          [] (Tree& t) {
              t.setProperty (vx9::keys::appliedSource, 3, nullptr);
              t.setProperty (vx9::keys::appliedNuance, 4, nullptr);
              t.setProperty (vx9::keys::appliedCharacter, 1, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ ((int) liveProperty (p, vx9::keys::appliedSource), 3);
              EXPECT_EQ ((int) liveProperty (p, vx9::keys::appliedNuance), 4);
              EXPECT_EQ ((int) liveProperty (p, vx9::keys::appliedCharacter), 1);
          } },
        { "missing baselines come from the loaded values, present ones stay",
          [] (Tree& t) {
              // Every baseline is removed and one put back: the ratio 8 and driveType 3 baselines
              // must be filled from the loaded parameters, the stored attack baseline of 55 must
              // stay, and the threshold baseline takes -18, the threshold a fresh save holds.
              for (const auto& e : vx9::baseline::entries())
                  t.removeProperty (*e.key, nullptr);
              paramChild (t, "ratio").setProperty ("value", 8.0, nullptr);
              paramChild (t, "driveType").setProperty ("value", 3.0, nullptr);
              t.setProperty (vx9::keys::baseAttack, 55.0, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseRatio), 8.0);
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseDriveType), 3.0);
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseAttack), 55.0);
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseThreshold), -18.0);
          } },
        { "a missing baseline of a value beyond its range is the value the control holds",
          [] (Tree& t) {
              t.removeProperty (vx9::keys::baseDriveType, nullptr);
              t.removeProperty (vx9::keys::baseRatio, nullptr);
              // driveType 5 and ratio 50 lie beyond their ranges; the controls hold 3 and 20, and
              // the missing baselines take those held values rather than the stored ones.
              paramChild (t, "driveType").setProperty ("value", 5.0, nullptr);
              paramChild (t, "ratio").setProperty ("value", 50.0, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ (valueOf (p, IDs::driveType), 3.0f);
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseDriveType), 3.0);
              EXPECT_EQ (valueOf (p, IDs::ratio), 20.0f);
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseRatio), 20.0);
          } },
        { "character chosen by an older Learn becomes the baseline",
          [] (Tree& t) {
              // The legacy mark says Learn chose the stored character 3: the load moves that
              // choice into the baseline and autoCharacter, sets the parameter back to AUTO (0)
              // and drops the mark.
              t.setProperty (vx9::keys::legacyCharAuto, true, nullptr);
              t.removeProperty (vx9::keys::baseCharacter, nullptr);
              paramChild (t, "character").setProperty ("value", 3.0, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ (valueOf (p, IDs::character), 0.0f);
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseCharacter), 3.0);
              EXPECT_EQ (p.autoCharacter.load(), 3);
              EXPECT_FALSE (liveHasProperty (p, vx9::keys::legacyCharAuto));
          } },
        { "the older mark without a chosen character changes nothing",
          [] (Tree& t) {
              // The character parameter keeps the fresh state's 0, so there is no chosen character
              // to move: the baseline fills as 0 and autoCharacter stays 0.
              t.setProperty (vx9::keys::legacyCharAuto, true, nullptr);
              t.removeProperty (vx9::keys::baseCharacter, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ (valueOf (p, IDs::character), 0.0f);
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseCharacter), 0.0);
              EXPECT_EQ (p.autoCharacter.load(), 0);
              EXPECT_FALSE (liveHasProperty (p, vx9::keys::legacyCharAuto));
          } },
        { "the older mark with a character baseline keeps the user's character",
          [] (Tree& t) {
              // An existing character baseline of 2 wins over the mark: the parameter keeps the
              // user's 1 and autoCharacter reads 2 from the baseline.
              t.setProperty (vx9::keys::legacyCharAuto, true, nullptr);
              t.setProperty (vx9::keys::baseCharacter, 2.0, nullptr);
              paramChild (t, "character").setProperty ("value", 1.0, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ (valueOf (p, IDs::character), 1.0f);
              EXPECT_EQ (p.autoCharacter.load(), 2);
              EXPECT_FALSE (liveHasProperty (p, vx9::keys::legacyCharAuto));
          } },
        { "a character baseline naming no character is filled anew from the character",
          [] (Tree& t) {
              // The baseline 7 names no character, so it is dropped and filled again from the
              // character parameter, 0; autoCharacter therefore reads 0 and the effective
              // character is VCA.
              t.setProperty (vx9::keys::baseCharacter, 7.0, nullptr);
              paramChild (t, "character").setProperty ("value", 0.0, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              // AUTO then plays VCA, and TARGET decides for VCA too.
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseCharacter), 0.0);
              EXPECT_EQ (p.autoCharacter.load(), 0);
              EXPECT_EQ (p.effectiveCharacter(), vx9::kCharacterVca);
          } },
        { "a negative character baseline likewise",
          [] (Tree& t) {
              // -2 is treated like 7: the baseline is refilled from the character parameter, here
              // 2, and autoCharacter follows it.
              t.setProperty (vx9::keys::baseCharacter, -2.0, nullptr);
              paramChild (t, "character").setProperty ("value", 2.0, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseCharacter), 2.0);
              EXPECT_EQ (p.autoCharacter.load(), 2);
          } },
        { "a character baseline rounding to 4 likewise",
          [] (Tree& t) {
              // 3.6 rounds to 4, which names no character, while 3.4 in the next case rounds to 3,
              // is kept exactly as stored and gives autoCharacter 3; the valid range thus ends at
              // 3.
              t.setProperty (vx9::keys::baseCharacter, 3.6, nullptr);
              paramChild (t, "character").setProperty ("value", 0.0, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseCharacter), 0.0);
              EXPECT_EQ (p.effectiveCharacter(), vx9::kCharacterVca);
          } },
        { "a character baseline of 3.4 plays VCA and stays",
          [] (Tree& t) { t.setProperty (vx9::keys::baseCharacter, 3.4, nullptr); },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseCharacter), 3.4);
              EXPECT_EQ (p.autoCharacter.load(), 3);
          } },
        { "a missing parameter takes its default, not the previous value",
          [] (Tree& t) {
              // The missing ratio and driveOn take their defaults 4 and 0, not the 7.25 and 1
              // editSome had set, and the ratio baseline is filled from that default.
              removeParam (t, "ratio");
              removeParam (t, "driveOn");
              t.removeProperty (vx9::keys::baseRatio, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ (valueOf (p, IDs::ratio), 4.0f);
              EXPECT_EQ (valueOf (p, IDs::driveOn), 0.0f);
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseRatio), 4.0);
          } },
        { "a value that is not a number takes the default",
          [] (Tree& t) {
              // The text "nan" and a child with no value property both count as not a number,
              // giving threshold -18 and mix 100; the threshold baseline fills from the repaired
              // -18.
              paramChild (t, "threshold").setProperty ("value", "nan", nullptr);
              paramChild (t, "mix").removeProperty ("value", nullptr);
              t.removeProperty (vx9::keys::baseThreshold, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ (valueOf (p, IDs::threshold), -18.0f);
              EXPECT_EQ (valueOf (p, IDs::mix), 100.0f);
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseThreshold), -18.0);
          } },
        { "of two children for one parameter the first counts",
          [] (Tree& t) {
              // The first ratio child holds 2 and an appended one holds 12. The first is the one
              // that loads and fills the baseline, and the save holds 16 children, so the
              // duplicate is gone.
              paramChild (t, "ratio").setProperty ("value", 2.0, nullptr);
              appendParam (t, "ratio", 12.0);
              t.removeProperty (vx9::keys::baseRatio, nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ (valueOf (p, IDs::ratio), 2.0f);
              EXPECT_EQ ((double) liveProperty (p, vx9::keys::baseRatio), 2.0);
              EXPECT_EQ (treeOfBlob (savedState (p)).getNumChildren(), 16);
          } },
        { "children of other types and unknown properties are kept",
          [] (Tree& t) {
              // Neither the unknown child type nor the unknown property is dropped: the first
              // survives into the next save, the second stays in the live tree.
              t.appendChild (Tree ("EXTRA"), nullptr);
              t.setProperty ("somethingElse", "kept", nullptr);
          },
          [] (VX9AudioProcessor& p) {
              EXPECT_EQ (liveProperty (p, "somethingElse").toString(), "kept");
              EXPECT_TRUE (treeOfBlob (savedState (p)).getChildWithName ("EXTRA").isValid());
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor per case, edited again, keeps the cases independent and makes a load
        // that kept an old value visible.
        VX9AudioProcessor p;
        editSome (p);
        loadState (p, editedFreshState (c.change));
        EXPECT_EQ (p.loadEpoch.load(), 1);
        c.check (p);
    }
}

// Only PARAMETERS in any letter case is accepted. A different tag, even one that merely extends
// the name, must leave the live text unchanged and loadEpoch at 0.
TEST (State, OtherRootTagsAreIgnored)
{
    struct Case
    {
        const char* name;
        const char* tag;
    };
    const Case cases[] = { { "another plug-in's state", "PLUGINSTATE" },
                           { "a longer name", "PARAMETERSX" },
                           { "PARAM", "PARAM" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VX9AudioProcessor p;
        editSome (p);
        const auto before = liveStateText (p);
        loadState (p, editedFreshState ([&] (juce::ValueTree& t) {
                       juce::ValueTree other (c.tag);
                       other.copyPropertiesAndChildrenFrom (t, nullptr);
                       t = other;
                   }));
        EXPECT_EQ (liveStateText (p), before);
        EXPECT_EQ (p.loadEpoch.load(), 0);
    }
}

TEST (State, HostileBlobsLeaveTheStateAsItWas)
{
    VX9AudioProcessor reference;
    // The text of a fresh save, wrapped again by blobOfText, is the base that the length and
    // header cases damage.
    const auto good = textOfBlob (savedState (reference));
    const auto goodBlob = blobOfText (good);

    // Each int contributes only its first byte in memory, which is its low byte on a little-endian
    // machine, so the lists read as raw bytes.
    auto bytes = [] (std::initializer_list<int> b) {
        juce::MemoryBlock m;
        for (int v : b)
            m.append (&v, 1);
        return m;
    };
    // Overwrites bytes 4 to 7, the length field, with the given length in little-endian order and
    // leaves the text itself whole.
    auto withLength = [&] (juce::uint32 length) {
        auto m = goodBlob;
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        m.copyFrom (&le, 4, 4);
        return m;
    };
    // Builds depth levels of empty <a> elements inside the root, so the parser's depth limit can
    // be tested on either side of kMaxStateXmlDepth.
    auto nested = [] (int depth) {
        std::string s ("<PARAMETERS>");
        for (int i = 0; i < depth; ++i)
            s += "<a>";
        for (int i = 0; i < depth; ++i)
            s += "</a>";
        return blobOfText (s + "</PARAMETERS>");
    };
    auto truncated = goodBlob;
    truncated.setSize (goodBlob.getSize() / 2);
    juce::MemoryBlock invalidUtf8 = blobOfText (good);
    static_cast<char*> (invalidUtf8.getData())[60] = (char) 0xc3; // a lead byte before ASCII
    juce::Random rng (42);
    juce::MemoryBlock randomBytes (4096);
    rng.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());
    // The same random bytes, but starting with a valid header, so the parser gets past the header
    // check and meets a nonsense length and text.
    auto randomAfterHeader = randomBytes;
    randomAfterHeader.copyFrom ("VC2!", 0, 4);

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
    };
    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", bytes ({ 'V', 'C', '2', '!', 1, 0, 0, 0 }) },
        { "header and a zero byte", bytes ({ 'V', 'C', '2', '!', 1, 0, 0, 0, 0 }) },
        { "length 0", withLength (0) },
        { "wrong header", [&] {
              // Only the header changes; the length field and text are still those of a good save.
              auto m = goodBlob;
              m.copyFrom ("VC1!", 0, 4);
              return m;
          }() },
        { "raw XML without the header", [&] {
              // The XML text without the header, length field or zero byte.
              juce::MemoryBlock m;
              m.append (good.toRawUTF8(), good.getNumBytesAsUTF8());
              return m;
          }() },
        { "truncated", truncated },
        { "huge length, truncated text", [&] {
              // A length of 0xffffffff on its own is accepted further down; what makes this case
              // fail is that half the text is cut away.
              auto m = withLength (0xffffffffu);
              m.setSize (m.getSize() / 2);
              return m;
          }() },
        { "length far beyond the data, truncated text", [&] {
              // Cutting the last 40 bytes removes the closing tag and the zero byte, while the
              // length field claims far more than is there.
              auto m = withLength (0x7fffffffu);
              m.setSize (m.getSize() - 40);
              return m;
          }() },
        { "not XML", blobOfText ("This is not a saved state at all.") },
        { "JSON", blobOfText ("{\"threshold\": -10}") },
        { "deeply nested", nested (200000) },
        { "nested one level too deep", nested (vx9::kMaxStateXmlDepth) },
        { "entity definitions", blobOfText ("<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS [<!ENTITY a \"aaaaaaaaaa\">"
                                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                            "<PARAMETERS vx9LearnTrace=\"&b;\"><PARAM id=\"ratio\" value=\"9\"/></PARAMETERS>") },
        { "external entity", blobOfText ("<!DOCTYPE PARAMETERS SYSTEM \"/etc/passwd\"><PARAMETERS><PARAM id=\"ratio\" value=\"&x;\"/></PARAMETERS>") },
        { "unknown entity", blobOfText ("<PARAMETERS><PARAM id=\"ratio\" value=\"&x;\"/></PARAMETERS>") },
        { "entity of a code point 0", blobOfText ("<PARAMETERS><PARAM id=\"ratio\" value=\"&#0;\"/></PARAMETERS>") },
        { "unquoted attribute", blobOfText ("<PARAMETERS><PARAM id=ratio value=\"9\"/></PARAMETERS>") },
        // Found by fuzzing: the value tree kept both, the framework took the first and a save
        // wrote the second, so the state changed on its way through a save.
        { "attribute twice", blobOfText ("<PARAMETERS><PARAM id=\"mix\" value=\"1\" value=\"0.0\"/></PARAMETERS>") },
        { "binary attribute", blobOfText ("<PARAMETERS><PARAM id=\"mix\" base64:value=\"4.AAAA\"/></PARAMETERS>") },
        { "binary attribute that does not decode", blobOfText ("<PARAMETERS base64:vx9AppliedNuance=\"0\"/>") },
        { "unclosed root", blobOfText ("<PARAMETERS><PARAM id=\"ratio\" value=\"9\"/>") },
        { "invalid UTF-8", invalidUtf8 },
        { "random bytes", randomBytes },
        { "random bytes after the header", randomAfterHeader },
    };
    // Each blob goes to setStateInformation directly rather than through loadState, and must leave
    // the live text, loadEpoch and stateReplaced exactly as they were.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VX9AudioProcessor p;
        editSome (p);
        const auto before = liveStateText (p);
        p.setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        EXPECT_EQ (liveStateText (p), before);
        EXPECT_EQ (p.loadEpoch.load(), 0);
        EXPECT_FALSE (p.stateReplaced.load());
    }

    // Null data with a size, and a negative size, are ignored too.
    VX9AudioProcessor p;
    const auto before = liveStateText (p);
    // A null pointer with a positive size, then a real pointer with a negative size.
    p.setStateInformation (nullptr, 100);
    p.setStateInformation (goodBlob.getData(), -5);
    EXPECT_EQ (liveStateText (p), before);

    // The same text with a sane length loads: the cases above fail for their own reason.
    loadState (p, nested (vx9::kMaxStateXmlDepth - 1));
    // A depth of kMaxStateXmlDepth - 1 loads, so the case above with exactly kMaxStateXmlDepth
    // fails because of its depth, one level beyond the limit.
    EXPECT_EQ (p.loadEpoch.load(), 1);
    // An oversized length field loads when the text is complete, and loadEpoch reaches 2 after
    // this second accepted load.
    loadState (p, withLength (0xffffffffu));
    EXPECT_EQ (p.loadEpoch.load(), 2);
}

TEST (State, AbsurdValuesLoadAsSaneState)
{
    // Well-formed states whose numbers and types are nonsense: they load, and every parameter
    // ends up finite and inside its range, and the audio stays finite.
    using Tree = juce::ValueTree;
    struct Case
    {
        const char* name;
        std::function<void (Tree&)> change;
    };
    // Returns a change that sets the value of every child to v, so each case damages all
    // parameters at once.
    auto allParams = [] (const juce::var& v) {
        return [v] (Tree& t) {
            for (auto child : t)
                child.setProperty ("value", v, nullptr);
        };
    };
    const Case cases[] = {
        { "values 1e999", allParams ("1e999") },
        { "values -inf", allParams ("-inf") },
        { "values nan", allParams ("NaN") },
        { "values 1e30", allParams (1.0e30) },
        { "values -1e30", allParams (-1.0e30) },
        { "values as words", allParams ("loud") },
        { "values empty", allParams ("") },
        { "keys with absurd numbers", [] (Tree& t) {
              t.setProperty (vx9::keys::appliedSource, "99999999999999", nullptr);
              t.setProperty (vx9::keys::appliedNuance, -1.0e300, nullptr);
              t.setProperty (vx9::keys::baseCharacter, "nan", nullptr);
              t.setProperty (vx9::keys::baseRatio, "1e400", nullptr);
              t.setProperty (vx9::kStateVersionKey, "1e99", nullptr);
              t.setProperty (vx9::keys::targetDb, "inf", nullptr);
              t.setProperty (vx9::keys::learnId, "-0x7fffffff", nullptr);
          } },
        { "learned data that is nonsense", [] (Tree& t) {
              t.setProperty (vx9::keys::valid, "yes please", nullptr);
              t.setProperty (vx9::keys::p50, "nan", nullptr);
              t.setProperty (vx9::keys::trace, "48000.0:48:99999999:AAAA:AAAA", nullptr);
              t.setProperty (vx9::keys::makeupCurve, "||||", nullptr);
              t.setProperty (vx9::keys::makeupHist, "80:1e999:5 81:1:1 x", nullptr);
              t.setProperty (vx9::keys::driveEq, "0=1,2,3,4 0=5,6,7,8", nullptr);
          } },
        { "parameters without ids", [] (Tree& t) {
              for (auto child : t)
                  child.removeProperty ("id", nullptr);
          } },
        { "parameters nested in parameters", [] (Tree& t) {
              // A copy of the second child goes inside the first, so a parameter child now holds a
              // child of its own.
              auto first = t.getChild (0);
              first.appendChild (t.getChild (1).createCopy(), nullptr);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OfflineHost host;
        loadState (host.processor, editedFreshState (c.change));
        EXPECT_EQ (host.processor.loadEpoch.load(), 1);
        for (const auto& info : vx9::parameterTable())
        {
            SCOPED_TRACE (info.id.getParamID());
            // Every parameter must be finite and inside its normalisable range, whatever the
            // stored text was.
            auto* param = host.processor.parameters.getParameter (info.id.getParamID());
            const float v = valueOf (host.processor, info.id);
            ASSERT_TRUE (std::isfinite (v));
            EXPECT_GE (v, param->getNormalisableRange().start);
            EXPECT_LE (v, param->getNormalisableRange().end);
        }
        const int autoCharacter = host.processor.autoCharacter.load();
        // The bound on autoCharacter is loose on purpose: it only rules out a value that
        // overflowed while an absurd number was parsed.
        EXPECT_TRUE (autoCharacter >= -1000000 && autoCharacter <= 1000000);
        auto audio = noise (2, 4800, 0.9f, 5);
        host.run (audio);
        EXPECT_TRUE (allFinite (audio));
        // And it saves and loads again.
        VX9AudioProcessor again;
        // A save of the repaired state must load into another instance with the same values, so
        // the repair is not merely a live-tree artefact.
        loadState (again, savedState (host.processor));
        EXPECT_EQ (allValues (again), allValues (host.processor));
    }
}

TEST (State, StoredValuesLoadInsideTheirRanges)
{
    // TARGET, the baselines and the applied choices of a learned state, damaged: a number beyond
    // its range comes back at the nearer end, one that is no number (or names no choice) is
    // filled as a missing one would be, and one inside its range stays exactly as stored.
    struct Case
    {
        const char* name;
        const juce::Identifier& key;
        juce::var stored;
        /** The value after the load; a parameter's id when it is filled from that parameter;
            void when the key is gone. */
        juce::var expected;
    };
    // A void var marks the cases in which the key must be gone after the load.
    const juce::var gone;
    const Case cases[] = {
        { "TARGET far too deep", vx9::keys::targetDb, 1.0e308, vx9::kMostTargetDb },
        { "TARGET the lowest int", vx9::keys::targetDb, -2147483648.0, vx9::kLeastTargetDb },
        { "TARGET in words", vx9::keys::targetDb, "deep", gone },
        { "TARGET in range", vx9::keys::targetDb, 7.25, 7.25 },
        { "ratio baseline above its range", vx9::keys::baseRatio, 1.0e9, 20.0 },
        { "threshold baseline below its range", vx9::keys::baseThreshold, -1.0e308, -60.0 },
        { "attack baseline in words", vx9::keys::baseAttack, "fast", IDs::attack.getParamID() },
        { "auto makeup baseline naming no state", vx9::keys::baseAutoMakeup, 5.0, IDs::autoMakeup.getParamID() },
        { "mix baseline in range", vx9::keys::baseMix, 55.55, 55.55 },
        { "applied character naming none", vx9::keys::appliedCharacter, 3.4e38, IDs::character.getParamID() },
        { "applied source naming none", vx9::keys::appliedSource, -2147483648.0, IDs::source.getParamID() },
        { "applied source in range", vx9::keys::appliedSource, 2, 2 },
    };
    // The learned fixture supplies a complete state; each case copies it and damages a single key.
    const auto learned = treeOfBlob (fixtures::load ("learned-v1.vc2", fixtures::makeLearned));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto tree = learned.createCopy();
        tree.setProperty (c.key, c.stored, nullptr);
        VX9AudioProcessor p;
        loadState (p, blobOfTree (tree));
        ASSERT_EQ (p.loadEpoch.load(), 1);

        if (c.expected.isVoid())
        {
            EXPECT_FALSE (liveHasProperty (p, c.key));
        }
        else if (c.expected.isString())
        {
            // An applied choice is stored as a whole number, a baseline as the value itself.
            const double filled = valueOf (p, { c.expected.toString(), 1 });
            // The cases hold references to the key constants themselves, so comparing addresses
            // picks out the two applied keys, which are stored rounded to whole numbers.
            const bool applied = &c.key == &vx9::keys::appliedSource || &c.key == &vx9::keys::appliedCharacter;
            // A baseline filled from a parameter must equal that parameter exactly; an applied key
            // must equal its rounded value.
            EXPECT_EQ ((double) liveProperty (p, c.key), applied ? std::round (filled) : filled)
                << "filled from " << c.expected.toString();
        }
        else
        {
            EXPECT_EQ ((double) liveProperty (p, c.key), (double) c.expected);
        }

        // What the editor shows of TARGET is a target it could be set to.
        p.refreshTargetView();
        const float shown = p.targetView().viewDb;
        EXPECT_TRUE (std::isfinite (shown));
        if (p.targetView().available)
        {
            EXPECT_GE (shown, vx9::kLeastTargetDb);
            EXPECT_LE (shown, vx9::kMostTargetDb);
        }
    }
}

//==============================================================================
TEST (StateFixtures, FreshStateOfThisVersion)
{
    // The committed fresh state must load to exactly a fresh instance's values and baselines, and
    // saving it again must give an equivalent tree.
    const auto blob = fixtures::load ("fresh-v1.vc2", fixtures::makeFresh);
    ASSERT_GT (blob.getSize(), 0u);
    VX9AudioProcessor fresh, p;
    editSome (p);
    loadState (p, blob);
    EXPECT_EQ (allValues (p), allValues (fresh));
    EXPECT_EQ (allBaselines (p), allBaselines (fresh));
    EXPECT_EQ (p.stateVersion, 1);
    EXPECT_EQ (p.autoCharacter.load(), 0);
    // Saving again writes the same tree.
    EXPECT_TRUE (treeOfBlob (savedState (p)).isEquivalentTo (treeOfBlob (blob)));
}

TEST (StateFixtures, EditedStateOfThisVersion)
{
    const auto blob = fixtures::load ("edited-v1.vc2", fixtures::makeEdited);
    VX9AudioProcessor p;
    loadState (p, blob);
    // Host order; the 2 at each of character, source and driveType shows that kCharacterFet,
    // kSourceDrum and kDriveTape each stand at 2, and the thirteenth entry, which makeEdited
    // leaves alone, stays 0.
    const std::vector<float> expected { -31.5f, 6.5f, 3.2f, 450.0f, 40.0f, 80.0f, 2.5f,  1.0f,
                                        1.0f,   2.0f, 2.0f, 3.0f,   0.0f,  1.0f,  35.0f, 2.0f };
    const auto values = allValues (p);
    ASSERT_EQ (values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (values[i], expected[i], 1.0e-4f) << vx9::parameterTable()[i].id.getParamID();
    // The source index the processor exposes must follow the loaded source, Drum (2).
    EXPECT_EQ (p.currentSourceIndex->load(), 2);
    EXPECT_TRUE (treeOfBlob (savedState (p)).isEquivalentTo (treeOfBlob (blob)));
}

TEST (StateFixtures, LearnedStateOfThisVersion)
{
    const auto blob = fixtures::load ("learned-v1.vc2", fixtures::makeLearned);
    VX9AudioProcessor p;
    loadState (p, blob);

    vx9::LearnMeasurements m;
    {
        // The measurements are read from the live tree under stateLock, the lock makeLearned also
        // holds while it writes them.
        const juce::ScopedLock lock (p.stateLock);
        ASSERT_TRUE (vx9::loadMeasurements (p.parameters.state, m, nullptr));
    }
    const auto trace = fixtures::fixtureTrace();
    // The stored trace must decode to the same peak and mean-square codes as a trace rebuilt from
    // fixtureTrace's signal, with the 48-sample hop it was made with.
    EXPECT_EQ (m.trace.peakCodes, trace.peakCodes);
    EXPECT_EQ (m.trace.meanSquareCodes, trace.meanSquareCodes);
    EXPECT_EQ (m.trace.hopSamples, 48);
    EXPECT_FLOAT_EQ (m.p95, -13.25f);
    EXPECT_EQ (m.riseN, 14);

    // The learned profile reaches the audio thread's hand-over slot.
    const auto profile = p.profile().published();
    ASSERT_TRUE (profile.valid);
    EXPECT_TRUE (profile.makeupHist.valid);
    EXPECT_TRUE (profile.driveEq.valid);
    // makeLearned gives drive type k a last makeup point of -3 - k dB, so type 3 gives -6.
    EXPECT_FLOAT_EQ (profile.driveEq.makeupDb[3][4], -6.0f);
    for (const auto& curve : profile.makeupCurves)
        EXPECT_TRUE (curve.valid);
    // autoCharacter 1 comes from the fixture's character baseline of 1.0, not from the character
    // parameter.
    EXPECT_EQ (p.autoCharacter.load(), 1);
    EXPECT_EQ ((int) liveProperty (p, vx9::keys::learnId), 123456789);
    EXPECT_EQ ((double) liveProperty (p, vx9::keys::targetDb), 6.5);

    // A state without learned data hands over the invalid profile.
    loadState (p, fixtures::load ("fresh-v1.vc2", fixtures::makeFresh));
    EXPECT_FALSE (p.profile().published().valid);
}

TEST (StateFixtures, StateOfAnOlderVersion)
{
    // The legacy blob holds character 3 with the automatic mark, so the load moves 3 into
    // autoCharacter and the character baseline and sets the parameter to 0.
    const auto blob = fixtures::load ("legacy.vc2", fixtures::makeLegacy);
    VX9AudioProcessor p;
    loadState (p, blob);
    EXPECT_EQ (p.stateVersion, 1);
    EXPECT_EQ (valueOf (p, IDs::character), 0.0f);
    EXPECT_EQ (p.autoCharacter.load(), 3);
    EXPECT_EQ (valueOf (p, IDs::ratio), 5.0f);
    EXPECT_EQ (valueOf (p, IDs::autoMakeup), 1.0f);
    EXPECT_FALSE (liveHasProperty (p, vx9::keys::legacyCharAuto));
    EXPECT_FALSE (liveHasProperty (p, vx9::keys::legacyThrCorr));
    // With no applied keys stored, the three are filled from the legacy source 2, nuance 1 and
    // character 3.
    EXPECT_EQ ((int) liveProperty (p, vx9::keys::appliedSource), 2);
    EXPECT_EQ ((int) liveProperty (p, vx9::keys::appliedNuance), 1);
    EXPECT_EQ ((int) liveProperty (p, vx9::keys::appliedCharacter), 3);
    // Each baseline comes from a value the legacy XML holds, the final 3 being the character Learn
    // chose; the threshold correction does not shift the threshold baseline from -20.
    const std::vector<double> bases { -20.0, 5.0, 10.0, 200.0, 25.0, 100.0, 0.0, 1.0, 0.0, 0.0, 3.0 };
    EXPECT_EQ (allBaselines (p), bases);
    const auto saved = treeOfBlob (savedState (p));
    // The legacy XML holds 17 children; dropping the old learn parameter leaves 16, and the save
    // writes version "1".
    EXPECT_EQ (saved.getNumChildren(), 16);
    EXPECT_EQ (saved.getProperty (vx9::kStateVersionKey).toString(), "1");
}
