#pragma once

#include <juce_core/juce_core.h>

/** Component properties (juce::Component::getProperties) through which the editor and the
    feedback dialog tell VX9LookAndFeel how to draw a control. An absent property reads as false,
    0 or the empty string. */
namespace vx9laf
{
/** bool: a text button drawn as the LEARN pill. */
inline const juce::Identifier kLearnProp { "vx9Learn" };
/** bool: a text button drawn as the round help button showing "?". */
inline const juce::Identifier kHelpProp { "vx9Help" };
/** int: a text button drawn as a chip (see ChipStyle); 0 is not a chip. */
inline const juce::Identifier kPillProp { "vx9Pill" };
/** double: text size in points of chip buttons and chip toggle buttons; kDefaultChipTextPt when absent. */
inline const juce::Identifier kChipProp { "vx9Chip" };
/** int: a text button drawn as a round arrow button (see ArrowStyle). */
inline const juce::Identifier kArrowProp { "vx9Arrow" };
/** bool: a text button drawn as a drop-down selector (the source button). */
inline const juce::Identifier kDropProp { "vx9Drop" };
/** bool: the drop-down selector's menu is open. */
inline const juce::Identifier kOpenProp { "vx9Open" };
/** bool: a toggle button drawn as a slide switch. */
inline const juce::Identifier kSwitchProp { "vx9Switch" };
/** int: radius of a knob's track in units. */
inline const juce::Identifier kKnobRProp { "vx9R" };
/** string: unit text drawn under a knob's value. */
inline const juce::Identifier kKnobUnitProp { "vx9Unit" };
/** int: decimals of a knob's value text (see KnobDecimals). */
inline const juce::Identifier kKnobDecProp { "vx9Dec" };
/** array of strings: the value texts a knob's value editor must have room for (its parameter's
    widest texts); absent, the value text box keeps its design width. */
inline const juce::Identifier kKnobTextsProp { "vx9Texts" };

/** Values of kPillProp. */
enum ChipStyle
{
    kNotAChip = 0,
    kChipPlain = 1,
    kChipLit = 2,
    kChipAmberText = 3
};

/** Values of kArrowProp. */
enum ArrowStyle
{
    kNoArrow = 0,
    kArrowUndo = 1,
    kArrowRedo = 2
};

/** Values of kKnobDecProp below 0; n >= 0 prints exactly n decimals. */
enum KnobDecimals
{
    /** The slider's own text for the value (a parameter attachment's parameter text). */
    kDecimalsSliderText = -1,
    /** One decimal below 10, none from 10. */
    kDecimalsOneBelowTen = -2
};

/** Chip text size in points when kChipProp is absent. */
inline constexpr double kDefaultChipTextPt = 11.0;
} // namespace vx9laf
