#pragma once

// The contracts every layer is held to, written once. The parameters with hosts and saved
// projects: the processor's layout, the LV2 and VST3 hosts and the vx9 tool's parameter table are
// checked against one table (changing an id, a range or a default breaks saved projects and
// automation). The static law of the compressor: the core, the hosts and the tool render the
// same sines and expect the same drop.

#include <juce_core/juce_core.h>

#include <vector>

namespace vx9test
{
struct ParameterContract
{
    enum class Kind
    {
        number,  ///< continuous, shown through its own text
        integer, ///< counts items (Detail: the current source's nuances)
        toggle,  ///< Off, On
        choice   ///< a list of labels
    };

    const char* id;
    const char* name;
    Kind kind;
    float minimum, maximum, interval, defaultValue;
    /** Numbers and integers: the texts at the minimum, the maximum and the default (Detail's
        name the nuances of the default source). Toggles and choices: the labels in item order. */
    std::vector<juce::String> texts;

    bool isList() const noexcept { return kind == Kind::toggle || kind == Kind::choice; }
    /** The values a host steps through: the items of a list or an integer, 0 for a number. */
    int steps() const noexcept { return kind == Kind::number ? 0 : (int) (maximum - minimum) + 1; }
    /** What a fresh instance shows. */
    juce::String defaultText() const { return isList() ? texts[(size_t) defaultValue] : texts[2]; }
};

/** The sixteen parameters in the order hosts enumerate them. */
inline const std::vector<ParameterContract>& parameterContract()
{
    using K = ParameterContract::Kind;
    static const std::vector<ParameterContract> contract {
        { "threshold", "Threshold", K::number, -60.0f, 0.0f, 0.1f, -18.0f, { "-60.0 dB", "0.0 dB", "-18.0 dB" } },
        { "ratio", "Ratio", K::number, 1.0f, 20.0f, 0.01f, 4.0f, { "1.0 :1", "20.0 :1", "4.0 :1" } },
        { "attack", "Attack", K::number, 0.1f, 200.0f, 0.01f, 10.0f, { "0.1 ms", "200 ms", "10 ms" } },
        { "release", "Release", K::number, 10.0f, 2000.0f, 0.1f, 200.0f, { "10 ms", "2000 ms", "200 ms" } },
        { "knee", "Knee", K::number, 0.0f, 100.0f, 1.0f, 25.0f, { "HARD", "SOFT", "25" } },
        { "mix", "Mix", K::number, 0.0f, 100.0f, 0.1f, 100.0f, { "0 %", "100 %", "100 %" } },
        { "output", "Output", K::number, -24.0f, 24.0f, 0.1f, 0.0f, { "-24.0 dB", "24.0 dB", "0.0 dB" } },
        { "autoMakeup", "Auto Makeup", K::toggle, 0.0f, 1.0f, 1.0f, 0.0f, { "Off", "On" } },
        { "autoRelease", "Auto Release", K::toggle, 0.0f, 1.0f, 1.0f, 0.0f, { "Off", "On" } },
        { "character", "Character", K::choice, 0.0f, 3.0f, 1.0f, 0.0f, { "AUTO", "OPTO", "FET", "VCA" } },
        { "source",
          "Source",
          K::choice,
          0.0f,
          12.0f,
          1.0f,
          0.0f,
          { "Universal", "Vocal", "Drum", "Percussion", "Bass", "Guitar", "Piano", "Keys", "Synth", "Strings", "Brass",
            "Woodwind", "MIX" } },
        // Universal has three nuances; values above the last name it.
        { "nuance", "Detail", K::integer, 0.0f, 7.0f, 1.0f, 0.0f, { "Gentle", "Strong", "Gentle" } },
        { "bypass", "Bypass", K::toggle, 0.0f, 1.0f, 1.0f, 0.0f, { "Off", "On" } },
        { "driveOn", "Drive On", K::toggle, 0.0f, 1.0f, 1.0f, 0.0f, { "Off", "On" } },
        { "drive", "Drive", K::number, 0.0f, 100.0f, 0.1f, 0.0f, { "0 %", "100 %", "0 %" } },
        { "driveType", "Drive Type", K::choice, 0.0f, 3.0f, 1.0f, 0.0f, { "TUBE", "TRANSFORMER", "TAPE", "FET" } },
    };
    return contract;
}

/** The static law on a steady sine, as every layer renders it: VCA, hard knee, no makeup. The
    detector reads the mean of the sine's peak and RMS levels in dB (half of 10 log10 2 under the
    peak), and above the threshold the output drops by (1 - 1/ratio) of the detector's excess. */
struct StaticLawCase
{
    double peakDb, thresholdDb, ratio;

    static constexpr double sineDetectorOffsetDb = 1.505;
    static constexpr double toleranceDb = 0.3;

    /** How far the output lies below the sine once the detector has settled. */
    double dropDb() const { return (1.0 - 1.0 / ratio) * (peakDb - sineDetectorOffsetDb - thresholdDb); }

    juce::String name() const
    {
        return "sine at " + juce::String (peakDb) + " dBFS, threshold " + juce::String (thresholdDb) + ", ratio "
               + juce::String (ratio);
    }
};

/** Sines above the threshold, from just over it to near full scale. */
inline const std::vector<StaticLawCase>& staticLawCases()
{
    static const std::vector<StaticLawCase> cases {
        { -34.0, -40.0, 4.0 }, { -30.0, -40.0, 4.0 }, { -28.0, -40.0, 4.0 }, { -20.0, -40.0, 4.0 },
        { -10.0, -40.0, 4.0 }, { -3.0, -40.0, 4.0 },  { -6.0, -30.0, 2.0 },
    };
    return cases;
}
} // namespace vx9test
