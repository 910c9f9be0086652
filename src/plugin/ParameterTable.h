#pragma once

#include "plugin/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace vx9
{
/** The host parameters by position, in the order hosts enumerate them. The audio thread reads a
    parameter's raw value through its position; everything else about it is in its row of the table. */
enum class Param
{
    threshold,
    ratio,
    attack,
    release,
    knee,
    mix,
    output,
    autoMakeup,
    autoRelease,
    character,
    source,
    nuance,
    bypass,
    driveOn,
    drive,
    driveType,
    count
};

inline constexpr int kNumParams = (int) Param::count;

/** What kind of control a parameter is to a host. */
enum class ParamKind
{
    number,  ///< continuous float
    integer, ///< counts items; hosts step it
    toggle,  ///< Off, On
    choice   ///< a list of labels
};

/** How a number shows its value (the texts themselves are defined with the layout). */
enum class ParamText
{
    none,     ///< toggles and choices: the framework's own texts
    decibels, ///< "-18.0 dB"
    ratio,    ///< "4.0 :1"
    time,     ///< "9.5 ms", "10 ms"
    knee,     ///< "HARD", "25", "SOFT"; parses the words back
    percent,  ///< "100 %"
    detail    ///< the nuance names of the current source
};

/** One host parameter, declared once: identifier, name, kind, range, default and text. Ranges
    are in the parameter's own units; a skewed range puts skewCentre at mid travel. */
struct ParameterRow
{
    Param param;
    const juce::ParameterID& id;
    const char* name;
    ParamKind kind;
    float minimum, maximum, interval;
    /** The value at mid travel, or 0 for a linear range. */
    float skewCentre;
    float defaultValue;
    ParamText text;
    /** The labels of a choice, in item order; empty for the other kinds. */
    juce::StringArray choices;

    /** The range a host sees (toggles and choices step by one item). */
    juce::NormalisableRange<float> range() const;
    /** A switch or a choice, compared as rounded integers; otherwise a continuous control. */
    bool isDiscrete() const noexcept { return kind == ParamKind::toggle || kind == ParamKind::choice; }
};

/** All host parameters, in host order (parameterTable()[i].param is Param i). Built once on
    first use; any thread. */
const std::array<ParameterRow, kNumParams>& parameterTable();

/** The row of one parameter. Any thread. */
inline const ParameterRow& infoOf (Param param)
{
    return parameterTable()[(size_t) param];
}
} // namespace vx9
