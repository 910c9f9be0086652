#include "plugin/Parameters.h"

#include "learn/NuanceNames.h"
#include "plugin/ParameterIds.h"

namespace vx9::params
{
int roundToInt (float value) noexcept
{
    return juce::roundToInt (value);
}

juce::String decibelText (float valueDb)
{
    return juce::String (valueDb, 1) + " dB";
}

juce::String ratioText (float ratio)
{
    return juce::String (ratio, 1) + " :1";
}

juce::String timeText (float valueMs)
{
    if (valueMs < 10.0f)
        return juce::String (valueMs, 1) + " ms";
    return juce::String (roundToInt (valueMs)) + " ms";
}

juce::String kneeText (float percent)
{
    if (percent <= 0.5f)
        return "HARD";
    if (percent >= 99.5f)
        return "SOFT";
    return juce::String (roundToInt (percent));
}

juce::String percentText (float percent)
{
    return juce::String (roundToInt (percent)) + " %";
}

float kneeFromText (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.equalsIgnoreCase ("HARD"))
        return 0.0f;
    if (trimmed.equalsIgnoreCase ("SOFT"))
        return 100.0f;
    return trimmed.getFloatValue();
}

juce::String detailText (int source, int value)
{
    const auto names = nuanceNames (source);
    if (names.isEmpty())
        return {};
    const int last = names.size() < 2 ? 0 : names.size() - 1;
    return names[juce::jlimit (0, last, value)];
}

int detailFromText (int source, const juce::String& text)
{
    const auto names = nuanceNames (source);
    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase (text))
            return i;
    return 0;
}

namespace
{
juce::NormalisableRange<float> rangeWithCentre (float start, float end, float interval, float centre)
{
    juce::NormalisableRange<float> range (start, end, interval);
    range.setSkewForCentre (centre);
    return range;
}

using FloatText = juce::String (*) (float);

std::unique_ptr<juce::AudioParameterFloat> floatParam (const juce::ParameterID& id, const juce::String& name,
                                                       juce::NormalisableRange<float> range, float defaultValue,
                                                       FloatText toText)
{
    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
        [toText] (float value, int) { return toText (value); });
    return std::make_unique<juce::AudioParameterFloat> (id, name, range, defaultValue, attributes);
}

/** Detail counts items (a source's nuances), so hosts step it: the framework's integer parameter
    calls itself continuous, and a host would offer 4.9 and automate it as a ramp. */
class DetailParameter final : public juce::AudioParameterInt
{
public:
    using juce::AudioParameterInt::AudioParameterInt;
    bool isDiscrete() const override { return true; }
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout (std::shared_ptr<std::atomic<int>> currentSourceIndex)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (floatParam (IDs::threshold, "Threshold", { -60.0f, 0.0f, 0.1f }, -18.0f, decibelText));
    layout.add (floatParam (IDs::ratio, "Ratio", rangeWithCentre (1.0f, 20.0f, 0.01f, 4.0f), 4.0f, ratioText));
    layout.add (floatParam (IDs::attack, "Attack", rangeWithCentre (0.1f, 200.0f, 0.01f, 10.0f), 10.0f, timeText));
    layout.add (floatParam (IDs::release, "Release", rangeWithCentre (10.0f, 2000.0f, 0.1f, 200.0f), 200.0f, timeText));

    layout.add (std::make_unique<juce::AudioParameterFloat> (
        IDs::knee, "Knee", juce::NormalisableRange<float> { 0.0f, 100.0f, 1.0f }, 25.0f,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([] (float value, int) { return kneeText (value); })
            .withValueFromStringFunction ([] (const juce::String& text) { return kneeFromText (text); })));

    layout.add (floatParam (IDs::mix, "Mix", { 0.0f, 100.0f, 0.1f }, 100.0f, percentText));
    layout.add (floatParam (IDs::output, "Output", { -24.0f, 24.0f, 0.1f }, 0.0f, decibelText));
    layout.add (std::make_unique<juce::AudioParameterBool> (IDs::autoMakeup, "Auto Makeup", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (IDs::autoRelease, "Auto Release", false));
    layout.add (std::make_unique<juce::AudioParameterChoice> (IDs::character, "Character", characterChoices, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (IDs::source, "Source", sourceChoices, 0));

    // Detail names the nuance of whichever source is current; the audio block (and a state
    // load) keeps the shared source index up to date.
    auto sourceForText = currentSourceIndex;
    auto sourceForParse = currentSourceIndex;
    layout.add (std::make_unique<DetailParameter> (
        IDs::nuance, "Detail", 0, 7, 0,
        juce::AudioParameterIntAttributes()
            .withStringFromValueFunction ([sourceForText] (int value, int) {
                return detailText (sourceForText != nullptr ? sourceForText->load() : 0, value);
            })
            .withValueFromStringFunction ([sourceForParse] (const juce::String& text) {
                return detailFromText (sourceForParse != nullptr ? sourceForParse->load() : 0, text);
            })));

    layout.add (std::make_unique<juce::AudioParameterBool> (IDs::bypass, "Bypass", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (IDs::driveOn, "Drive On", false));
    layout.add (floatParam (IDs::drive, "Drive", { 0.0f, 100.0f, 0.1f }, 0.0f, percentText));
    layout.add (std::make_unique<juce::AudioParameterChoice> (IDs::driveType, "Drive Type", driveTypeChoices, 0));

    return layout;
}
} // namespace vx9::params
