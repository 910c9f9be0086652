#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** What the look and feel draws, computed apart from the drawing so that tests can check it.
    Units are the component's; angles are JUCE's (radians clockwise from 12 o'clock). */
namespace vx9laf
{
/** r reduced by d on every side, width and height never below 0. Pure. */
juce::Rectangle<float> reducedBy (juce::Rectangle<float> r, float d);

/** A corner size reduced along with its rectangle: c - d, never below 0. Pure. */
float reducedCorner (float corner, float d);

/** The curved arrow of the undo and redo buttons: an open shaft arc and a closed head. */
struct UndoArrowShape
{
    juce::Path shaft;
    juce::Path head;
    /** The head's three corners: the tip ahead of the shaft's start, then the two barbs. */
    std::array<juce::Point<float>, 3> headCorners;
};

/** The arrow for a button of the size of bounds (local bounds, at the origin): an arc about
    (W / 2, H / 2 + 0.5) of radius 0.25 H from -95 to 70 degrees with its head at the arc's start,
    mirrored about the vertical line through the centre for redo. Pure. */
UndoArrowShape undoArrowShape (juce::Rectangle<float> bounds, bool redo);

/** Three points of a chevron or tick, stroked as one open path. */
using Polyline3 = std::array<juce::Point<float>, 3>;

/** The drop-down selector's chevron in a W x H button: pointing down while closed, up while open. Pure. */
Polyline3 dropChevron (float width, float height, bool open);

/** The drop-down selector's text starts this far in from its left edge (units). */
inline constexpr float kDropTextX = 16.0f;
/** ... and ends at least this far before the chevron's leftmost point (units). */
inline constexpr float kDropTextGap = 4.0f;
/** The width the drop-down selector's text may take in a W x H button, from kDropTextX to
    kDropTextGap short of its chevron. Pure. */
float dropTextWidth (float width, float height);

/** The chevron of a pop-up menu item with a sub-menu, at the right of the item's area. Pure. */
Polyline3 subMenuChevron (juce::Rectangle<float> area);

/** The tick of a ticked pop-up menu item, at the left of the item's area. Pure. */
Polyline3 tickMark (juce::Rectangle<float> area);

/** The slide switch's thumb: the square holding a disc of diameter H - 8, centred at
    (W - H / 2, H / 2) when on, (H / 2, H / 2) when off. Pure. */
juce::Rectangle<float> switchThumb (float width, float height, bool on);

/** Where a knob's pointer sits: on its track of radius r about centre, at the angle. Pure. */
juce::Point<float> knobPointer (juce::Point<float> centre, float radius, float angle);

/** The knob's value as text for a decimal code n >= 0 (exactly n decimals) or
    kDecimalsOneBelowTen (one decimal below 10, none from 10). A value that rounds to zero
    prints as zero without a sign. Other codes print with no decimals. Pure. */
juce::String knobValueText (double value, int decimalsCode);

/** The value text's size before fitting: 14 pt for a knob radius above 29, else 12.5 pt. Pure. */
float knobValueBasePt (int radius);

/** The value text's size once fitted under the cap: basePt, or basePt shrunk in proportion when
    the text, widthAtBase wide at basePt, is wider than 2 (r - 9) - 8. Pure. */
float knobValueFittedPt (float basePt, float widthAtBase, int radius);

/** The radius of a knob's cap: 9 units inside its track. Pure. */
float knobCapRadius (int radius);

/** The value text box of a rotary knob in a W x H slider: 60 x 22 for a radius above 29, else
    44 x 22, centred over the cap in whole units. When the value editor needs more room for
    the widest text it must hold (widestText wide in the text box's font), the box widens to
    that room (even, so that it stays centred), but never beyond the slider. Pure. */
juce::Rectangle<int> knobTextBoxBounds (int width, int height, int radius, float widestText = 0.0f);

/** The width a knob's value editor needs to show a text textWidth wide whole, its caret after
    the last letter included, without scrolling: kValueEditorMargins more than the text. Pure. */
float valueEditorRoom (float textWidth);

/** What a value editor takes from its width besides the text: its 1-unit frame on either side,
    the text's 4-unit indent and the 10 units it keeps between the caret and its right edge. */
inline constexpr float kValueEditorMargins = 2.0f + 4.0f + 10.0f;

/** The corner resizer's grip in a W x H corner: four parallel diagonal strokes, the first from
    (0, H + 1) to (W + 1, 0), each next one 0.3 of the way closer to the corner, all
    0.075 x min (W, H) wide. */
struct ResizerGrip
{
    std::array<juce::Line<float>, 4> strokes;
    float thickness;
};

/** The grip for a corner resizer of the size. Pure. */
ResizerGrip resizerGrip (float width, float height);

/** Ideal size of a pop-up menu item whose text measures textWidth in bold 13 pt. Pure. */
juce::Point<int> popupItemSize (float textWidth, bool isSeparator);

/** Where a tooltip tw x th (its text layout, rounded up) opens for the pointer p inside area:
    left of the pointer in the right half, above it in the lower half, grown by the 9-unit
    margins, moved into area and cut to its size. Pure. */
juce::Rectangle<int> tooltipBounds (int textWidth, int textHeight, juce::Point<int> pointer, juce::Rectangle<int> area);
} // namespace vx9laf
