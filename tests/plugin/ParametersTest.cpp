/*
 * Checks the processor's parameter set against a contract list and the plug-in's own parameter
 * table, then checks value texts, text parsing, the choice lists and the source-dependent detail
 * names. The helpers find a parameter by its ID and convert plain values through that parameter's
 * normalisable range, so each case is written in the parameter's own units. The detail ("nuance")
 * names depend on the source that the audio thread publishes. A test that changes the source
 * therefore runs one block with runBlock before it reads texts. A loaded state updates those names
 * without a block.
 */
#include "common/ParameterContract.h"
#include "plugin/ParameterIds.h"
#include "plugin/ParameterTable.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace vx9test;

namespace
{
// Looks the parameter up by its ID string; if it is missing, the failure message names the ID.
juce::RangedAudioParameter& param (VX9AudioProcessor& p, const juce::ParameterID& id)
{
    auto* parameter = p.parameters.getParameter (id.getParamID());
    EXPECT_NE (parameter, nullptr) << id.getParamID();
    return *parameter;
}

// Converts the plain value to 0..1 with the parameter's own range before asking for text, so the
// result is what a host would show. For example, attack at 9.99 reads "10.0 ms".
juce::String textAt (VX9AudioProcessor& p, const juce::ParameterID& id, float value)
{
    auto& parameter = param (p, id);
    return parameter.getText (parameter.convertTo0to1 (value), 64);
}

// setValueNotifyingHost takes a normalised value, so the plain value (a source index, say) is
// converted first.
void setValue (VX9AudioProcessor& p, const juce::ParameterID& id, float value)
{
    auto& parameter = param (p, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

// Returns an empty list for any parameter that is not a choice, so a comparison with a table's
// choices fails visibly.
juce::StringArray parameterChoicesOf (const juce::RangedAudioParameter& parameter)
{
    const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter);
    return choice != nullptr ? choice->choices : juce::StringArray();
}

/** Runs one block so that the audio thread publishes the current source. */
void runBlock (VX9AudioProcessor& p)
{
    // Only the block's side effect matters (the source being published), so silent input is
    // enough.
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace

// Compares every parameter with its contract entry: ID, name, range ends and interval, the default
// in plain units, version hint 1, and whether it is automatable. The parameter at index 12 must
// also be the one the processor reports to the host as its bypass.
TEST (Parameters, LayoutMatchesTheHostContract)
{
    VX9AudioProcessor p;
    const auto& contract = parameterContract();
    const auto& params = p.getParameters();
    // Both sizes are asserted first so the indexed loop cannot run past either list.
    ASSERT_EQ (params.size(), 16);
    ASSERT_EQ (contract.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        const auto& e = contract[(size_t) i];
        SCOPED_TRACE (e.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), e.id);
        EXPECT_EQ (vx9::parameterTable()[(size_t) i].id.getParamID(), e.id);
        EXPECT_EQ (vx9::parameterTable()[(size_t) i].id.getVersionHint(), 1);
        EXPECT_EQ (ranged->getName (64), e.name);
        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.minimum);
        EXPECT_FLOAT_EQ (range.end, e.maximum);
        EXPECT_FLOAT_EQ (range.interval, e.interval);
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), e.defaultValue);
        EXPECT_TRUE (ranged->isAutomatable());
    }
    EXPECT_EQ (p.getBypassParameter(), params[12]);
}

// Each table entry's enum value must equal its position. Its kind fixes the parameter's flavour: a
// number is continuous, a toggle is both boolean and discrete, and a choice is discrete and
// carries the table's choice list.
TEST (Parameters, EachSpecSitsAtItsPositionAndBuildsItsParameter)
{
    VX9AudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), vx9::kNumParams);
    for (int i = 0; i < vx9::kNumParams; ++i)
    {
        const auto& info = vx9::parameterTable()[(size_t) i];
        SCOPED_TRACE (info.id.getParamID());
        EXPECT_EQ ((int) info.param, i);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), info.id.getParamID());
        EXPECT_EQ (ranged->isDiscrete(), info.kind != vx9::ParamKind::number);
        EXPECT_EQ (ranged->isBoolean(), info.kind == vx9::ParamKind::toggle);
        if (info.kind == vx9::ParamKind::choice)
        {
            EXPECT_EQ (parameterChoicesOf (*ranged), info.choices);
        }
    }
}

// On each skewed range the listed centre maps to 0.5 normalised. The skew factors themselves are
// pinned to 1e-6, so any change to these ranges shows up here.
TEST (Parameters, SkewedControlsSitMidTravelAtTheirCentre)
{
    VX9AudioProcessor p;
    const std::pair<const juce::ParameterID*, float> centres[] = { { &IDs::ratio, 4.0f },
                                                                   { &IDs::attack, 10.0f },
                                                                   { &IDs::release, 200.0f } };
    for (const auto& [id, centre] : centres)
    {
        SCOPED_TRACE (id->getParamID());
        EXPECT_NEAR (param (p, *id).convertTo0to1 (centre), 0.5f, 1.0e-4f);
    }
    EXPECT_NEAR (param (p, IDs::ratio).getNormalisableRange().skew, 0.3755213f, 1.0e-6f);
    EXPECT_NEAR (param (p, IDs::attack).getNormalisableRange().skew, 0.2306429f, 1.0e-6f);
    EXPECT_NEAR (param (p, IDs::release).getNormalisableRange().skew, 0.2950987f, 1.0e-6f);
}

// A fresh instance must show each contract entry's default text.
TEST (Parameters, FreshInstanceTexts)
{
    VX9AudioProcessor p;
    for (const auto& c : parameterContract())
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (p.parameters.getParameter (c.id)->getCurrentValueAsText(), c.defaultText());
    }
}

TEST (Parameters, ValueTexts)
{
    using namespace vx9::params;
    struct Case
    {
        // A plain function pointer, so each case can name any of the free text functions.
        juce::String (*text) (float);
        float value;
        const char* expected;
    };
    // The text functions themselves, so that values between the parameters' steps show as they are.
    const Case cases[] = {
        { decibelText, -60.0f, "-60.0 dB" }, { decibelText, 24.0f, "24.0 dB" }, { decibelText, -3.5f, "-3.5 dB" },
        { ratioText, 1.0f, "1.0 :1" },       { ratioText, 20.0f, "20.0 :1" },   { timeText, 0.1f, "0.1 ms" },
        { timeText, 9.5f, "9.5 ms" },        { timeText, 9.99f, "10.0 ms" },    { timeText, 10.0f, "10 ms" },
        { timeText, 2000.0f, "2000 ms" },    { timeText, 12.5f, "12 ms" },      { kneeText, 0.0f, "HARD" },
        { kneeText, 0.5f, "HARD" },          { kneeText, 0.6f, "1" },           { kneeText, 99.4f, "99" },
        { kneeText, 99.5f, "SOFT" },         { percentText, 50.5f, "50 %" },    { percentText, 51.5f, "52 %" },
        { percentText, 100.0f, "100 %" },
    };
    // From the cases: timeText shows one decimal below 10 ms, so 9.99 reads "10.0 ms", and whole
    // milliseconds from 10 up. kneeText reads "HARD" up to 0.5 and "SOFT" from 99.5, with whole
    // numbers in between. percentText rounds 50.5 down to 50 but 51.5 up to 52.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " -> " + c.expected);
        EXPECT_EQ (c.text (c.value), c.expected);
    }

    // And the parameters use them.
    VX9AudioProcessor p;
    // Knee at 100 shows the word, not the number. The last three calls read choice names by index.
    EXPECT_EQ (textAt (p, IDs::attack, 9.99f), "10.0 ms");
    EXPECT_EQ (textAt (p, IDs::knee, 100.0f), "SOFT");
    EXPECT_EQ (textAt (p, IDs::character, 2.0f), "FET");
    EXPECT_EQ (textAt (p, IDs::source, 12.0f), "MIX");
    EXPECT_EQ (textAt (p, IDs::driveType, 1.0f), "TRANSFORMER");
}

// The knee accepts its words in any case and with surrounding spaces, and numbers with or without
// a unit. Choice parameters parse their names regardless of case, for example "Drum" and "strong".
TEST (Parameters, TextParsing)
{
    VX9AudioProcessor p;
    struct Case
    {
        const juce::ParameterID* id;
        const char* text;
        float value;
    };
    const Case cases[] = {
        { &IDs::knee, "soft", 100.0f }, { &IDs::knee, "  HARD ", 0.0f },   { &IDs::knee, "hard", 0.0f },
        { &IDs::knee, "40", 40.0f },    { &IDs::knee, "40 dB", 40.0f },    { &IDs::threshold, "-24", -24.0f },
        { &IDs::ratio, "8", 8.0f },     { &IDs::character, "FET", 2.0f },  { &IDs::driveType, "TAPE", 2.0f },
        { &IDs::source, "Drum", 2.0f }, { &IDs::nuance, "Natural", 1.0f }, { &IDs::nuance, "strong", 2.0f },
        { &IDs::nuance, "Kick", 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id->getParamID() + " '" + c.text + "'");
        auto& parameter = param (p, *c.id);
        // Compared in plain units after converting the parsed value back, with a tolerance of
        // 1e-4.
        EXPECT_NEAR (parameter.convertFrom0to1 (parameter.getValueForText (c.text)), c.value, 1.0e-4f);
    }
}

// Each named constant must index its own name in its list. The size checks make sure no list
// carries extra entries; for characters, VCA must be last.
TEST (Parameters, NamedValuesAreTheChoicesOfTheirLists)
{
    // The code's names of characters, sources and drive types stand for these choices.
    struct Case
    {
        const juce::StringArray& choices;
        int value;
        const char* name;
    };
    using namespace vx9;
    const auto& characters = params::characterChoices;
    const auto& driveTypes = params::driveTypeChoices;
    const auto& sources = params::sourceChoices;
    const Case cases[] = {
        { characters, kCharacterAuto, "AUTO" },
        { characters, kCharacterOpto, "OPTO" },
        { characters, kCharacterFet, "FET" },
        { characters, kCharacterVca, "VCA" },
        { driveTypes, kDriveTube, "TUBE" },
        { driveTypes, kDriveTransformer, "TRANSFORMER" },
        { driveTypes, kDriveTape, "TAPE" },
        { driveTypes, kDriveFet, "FET" },
        { sources, kSourceUniversal, "Universal" },
        { sources, kSourceVocal, "Vocal" },
        { sources, kSourceDrum, "Drum" },
        { sources, kSourcePercussion, "Percussion" },
        { sources, kSourceBass, "Bass" },
        { sources, kSourceGuitar, "Guitar" },
        { sources, kSourcePiano, "Piano" },
        { sources, kSourceKeys, "Keys" },
        { sources, kSourceSynth, "Synth" },
        { sources, kSourceStrings, "Strings" },
        { sources, kSourceBrass, "Brass" },
        { sources, kSourceWoodwind, "Woodwind" },
        { sources, kSourceMix, "MIX" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.choices[c.value], c.name) << c.value;
    EXPECT_EQ (characters.size(), kCharacterVca + 1);
    EXPECT_EQ (driveTypes.size(), kDriveTypes);
    EXPECT_EQ (sources.size(), kSources);
}

// Setting the source to Vocal changes nothing until a block runs: value 1 still reads "Natural".
// After the block, 0 is "Lead", and 1 to 7 all read "Backing", so values past the end of a list
// show its last name. "Gentle" is not a Vocal name and parses to 0. With Drum's seven names, 6 and
// 7 both read "Loop".
TEST (Parameters, DetailNamesFollowTheSource)
{
    VX9AudioProcessor p;
    setValue (p, IDs::source, (float) vx9::kSourceVocal); // "Lead", "Backing"
    // The audio block publishes the source: texts change from the next block on.
    EXPECT_EQ (textAt (p, IDs::nuance, 1.0f), "Natural");
    runBlock (p);
    EXPECT_EQ (textAt (p, IDs::nuance, 0.0f), "Lead");
    for (int v = 1; v <= 7; ++v)
        EXPECT_EQ (textAt (p, IDs::nuance, (float) v), "Backing") << v;
    auto& detail = param (p, IDs::nuance);
    EXPECT_EQ (detail.convertFrom0to1 (detail.getValueForText ("backing")), 1.0f);
    EXPECT_EQ (detail.convertFrom0to1 (detail.getValueForText ("Gentle")), 0.0f);

    setValue (p, IDs::source, (float) vx9::kSourceDrum); // seven names
    runBlock (p);
    EXPECT_EQ (textAt (p, IDs::nuance, 6.0f), "Loop");
    EXPECT_EQ (textAt (p, IDs::nuance, 7.0f), "Loop");
    EXPECT_EQ (detail.convertFrom0to1 (detail.getValueForText ("hi-hat")), 2.0f);
}

// b never runs a block, yet after setStateInformation its nuance value 1 already reads the Bass
// name "Slap".
TEST (Parameters, DetailNamesFollowALoadedStateAtOnce)
{
    VX9AudioProcessor a, b;
    setValue (a, IDs::source, (float) vx9::kSourceBass);
    setValue (a, IDs::nuance, 1.0f);
    juce::MemoryBlock state;
    a.getStateInformation (state);
    b.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (param (b, IDs::nuance).getCurrentValueAsText(), "Slap");
}
