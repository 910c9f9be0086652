/*
 * Holds the one table of host parameter rows and turns a row's numeric columns into the range a
 * host sees. The table is a function-local static, so it is built on the first call and shared by
 * every later one. In debug builds it is checked that each row sits at the position of its Param.
 */
#include "plugin/ParameterTable.h"

namespace vx9
{
juce::NormalisableRange<float> ParameterRow::range() const
{
    // The interval is the step. Toggles and choices use 1, so they move by whole items.
    juce::NormalisableRange<float> r (minimum, maximum, interval);
    // A centre of 0 marks a linear range, so 0 itself can never be asked for as a centre. For
    // attack, 0.1 to 200 with centre 10 puts 10 ms at half travel.
    if (skewCentre != 0.0f)
        r.setSkewForCentre (skewCentre);
    return r;
}

// Columns: Param, identifier, name, kind, minimum, maximum, interval, skew centre, default, text
// style, labels. A choice's maximum must equal its label count minus one, as with Source 0 to 12
// and its 13 labels, which createLayout asserts. Threshold defaults to -18 dB, and Knee defaults
// to 25 inside 0 to 100.
const std::array<ParameterRow, kNumParams>& parameterTable()
{
    using K = ParamKind;
    using T = ParamText;
    // clang-format off
    static const std::array<ParameterRow, kNumParams> infos { {
        { Param::threshold,   IDs::threshold,   "Threshold",    K::number,  -60.0f,    0.0f, 0.1f,    0.0f,  -18.0f, T::decibels, {} },
        { Param::ratio,       IDs::ratio,       "Ratio",        K::number,    1.0f,   20.0f, 0.01f,   4.0f,    4.0f, T::ratio,    {} },
        { Param::attack,      IDs::attack,      "Attack",       K::number,    0.1f,  200.0f, 0.01f,  10.0f,   10.0f, T::time,     {} },
        { Param::release,     IDs::release,     "Release",      K::number,   10.0f, 2000.0f, 0.1f,  200.0f,  200.0f, T::time,     {} },
        { Param::knee,        IDs::knee,        "Knee",         K::number,    0.0f,  100.0f, 1.0f,    0.0f,   25.0f, T::knee,     {} },
        { Param::mix,         IDs::mix,         "Mix",          K::number,    0.0f,  100.0f, 0.1f,    0.0f,  100.0f, T::percent,  {} },
        { Param::output,      IDs::output,      "Output",       K::number,  -24.0f,   24.0f, 0.1f,    0.0f,    0.0f, T::decibels, {} },
        { Param::autoMakeup,  IDs::autoMakeup,  "Auto Makeup",  K::toggle,    0.0f,    1.0f, 1.0f,    0.0f,    0.0f, T::none,     {} },
        { Param::autoRelease, IDs::autoRelease, "Auto Release", K::toggle,    0.0f,    1.0f, 1.0f,    0.0f,    0.0f, T::none,     {} },
        { Param::character,   IDs::character,   "Character",    K::choice,    0.0f,    3.0f, 1.0f,    0.0f,    0.0f, T::none,
          { "AUTO", "OPTO", "FET", "VCA" } },
        { Param::source,      IDs::source,      "Source",       K::choice,    0.0f,   12.0f, 1.0f,    0.0f,    0.0f, T::none,
          { "Universal", "Vocal", "Drum", "Percussion", "Bass", "Guitar", "Piano", "Keys", "Synth", "Strings", "Brass",
            "Woodwind", "MIX" } },
        // Detail names the nuance of whichever source is current; eight is the longest list.
        { Param::nuance,      IDs::nuance,      "Detail",       K::integer,   0.0f,    7.0f, 1.0f,    0.0f,    0.0f, T::detail,   {} },
        { Param::bypass,      IDs::bypass,      "Bypass",       K::toggle,    0.0f,    1.0f, 1.0f,    0.0f,    0.0f, T::none,     {} },
        { Param::driveOn,     IDs::driveOn,     "Drive On",     K::toggle,    0.0f,    1.0f, 1.0f,    0.0f,    0.0f, T::none,     {} },
        { Param::drive,       IDs::drive,       "Drive",        K::number,    0.0f,  100.0f, 0.1f,    0.0f,    0.0f, T::percent,  {} },
        { Param::driveType,   IDs::driveType,   "Drive Type",   K::choice,    0.0f,    3.0f, 1.0f,    0.0f,    0.0f, T::none,
          { "TUBE", "TRANSFORMER", "TAPE", "FET" } },
    } };
    // clang-format on
    for (size_t i = 0; i < infos.size(); ++i)
        jassert (infos[i].param == (Param) i);
    // The order check runs only in debug builds. infoOf indexes by Param, so a row out of place
    // would answer for the wrong parameter.
    return infos;
}
} // namespace vx9
