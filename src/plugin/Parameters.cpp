/*
 * Builds the host parameter layout from the table and supplies the texts each parameter shows and
 * parses. Numbers become float parameters whose text function follows their ParamText, and the
 * knee alone also parses words back. Detail reads a shared atomic source index whenever it makes
 * or parses text, so its names follow whichever source is current. Toggles and choices keep the
 * framework's own texts.
 */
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
    // Below 10 ms the time shows one decimal ("9.5 ms"); from 10 ms on it shows whole milliseconds
    // ("200 ms").
    if (valueMs < 10.0f)
        return juce::String (valueMs, 1) + " ms";
    return juce::String (roundToInt (valueMs)) + " ms";
}

juce::String kneeText (float percent)
{
    // The bounds 0.5 and 99.5 follow the rounding below: any value that would show 0 reads HARD,
    // any that would show 100 reads SOFT, so numbers run from 1 to 99.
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
    // Any other text is read as a number, so "25 %" gives 25.
    return trimmed.getFloatValue();
}

juce::String detailText (int source, int value)
{
    const auto names = nuanceNames (source);
    if (names.isEmpty())
        return {};
    // The value is clamped into the current source's list. With five names, a value of 7 shows the
    // fifth name.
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
/** The text function of a number's text style. */
juce::String (*textFunction (ParamText text)) (float)
{
    switch (text)
    {
        case ParamText::decibels: return decibelText;
        case ParamText::ratio: return ratioText;
        case ParamText::time: return timeText;
        case ParamText::knee: return kneeText;
        case ParamText::percent: return percentText;
        case ParamText::none:
        case ParamText::detail: break;
    }
    // Reached only for none and detail, which have no number text; debug builds stop here, and
    // other builds fall back to the percent text.
    jassertfalse;
    return percentText;
}

std::unique_ptr<juce::AudioParameterFloat> numberParam (const ParameterRow& info)
{
    const auto toText = textFunction (info.text);
    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
        [toText] (float value, int) { return toText (value); });
    // Only the knee needs its own parser, since its words are not numbers; the other numbers keep
    // the framework's default parsing.
    if (info.text == ParamText::knee)
        attributes = attributes.withValueFromStringFunction (
            [] (const juce::String& text) { return kneeFromText (text); });
    return std::make_unique<juce::AudioParameterFloat> (info.id, info.name, info.range(), info.defaultValue,
                                                        attributes);
}

/** Detail counts items (a source's nuances), so hosts step it: the framework's integer parameter
    calls itself continuous, and a host would offer 4.9 and automate it as a ramp. */
class DetailParameter final : public juce::AudioParameterInt
{
public:
    using juce::AudioParameterInt::AudioParameterInt;
    bool isDiscrete() const override { return true; }
};

/** Detail names the nuance of whichever source is current; the audio block (and a state load)
    keeps the shared source index up to date. */
std::unique_ptr<juce::AudioParameterInt> detailParam (const ParameterRow& info,
                                                      std::shared_ptr<std::atomic<int>> currentSourceIndex)
{
    jassert (info.text == ParamText::detail);
    // Each lambda keeps its own copy of the shared pointer, so both hold the index alive. A null
    // pointer reads as source 0.
    auto sourceForText = currentSourceIndex;
    auto sourceForParse = currentSourceIndex;
    return std::make_unique<DetailParameter> (
        info.id, info.name, (int) info.minimum, (int) info.maximum, (int) info.defaultValue,
        juce::AudioParameterIntAttributes()
            .withStringFromValueFunction ([sourceForText] (int value, int) {
                // The source is loaded each time text is made, so the same value can show a
                // different name after the source changes.
                return detailText (sourceForText != nullptr ? sourceForText->load() : 0, value);
            })
            .withValueFromStringFunction ([sourceForParse] (const juce::String& text) {
                return detailFromText (sourceForParse != nullptr ? sourceForParse->load() : 0, text);
            }));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout (std::shared_ptr<std::atomic<int>> currentSourceIndex)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& info : parameterTable())
    {
        switch (info.kind)
        {
            case ParamKind::number: layout.add (numberParam (info)); break;
            case ParamKind::integer: layout.add (detailParam (info, currentSourceIndex)); break;
            case ParamKind::toggle:
                // A default above 0.5 makes the toggle start on.
                layout.add (std::make_unique<juce::AudioParameterBool> (info.id, info.name, info.defaultValue > 0.5f));
                break;
            case ParamKind::choice:
                // Example: Source has maximum 12 and needs 13 labels, item 0 to item 12.
                jassert ((float) (info.choices.size() - 1) == info.maximum);
                layout.add (std::make_unique<juce::AudioParameterChoice> (info.id, info.name, info.choices,
                                                                          (int) info.defaultValue));
                break;
        }
    }
    return layout;
}
} // namespace vx9::params
