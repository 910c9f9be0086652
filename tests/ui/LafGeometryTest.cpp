/*
 * Checks the pure geometry helpers in vx9laf against numbers worked out by hand: shrunk rectangles
 * and corners, the undo and redo arrow, chevrons, ticks and switch thumbs, the knob pointer, knob
 * value text and its fitted size, the knob's text box, pop-up item sizes and tooltip placement.
 * Each test feeds fixed inputs and compares against literal expectations within kTol. Curved
 * shapes are first flattened into vertex lists by the local helper, then checked point by point
 * with a looser tolerance.
 */
#include "ui/LafGeometry.h"
#include "ui/StyleProperties.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A thousandth of a unit: loose enough for float rounding in values that are exact by hand, tight
// enough to catch a wrong formula.
constexpr float kTol = 1.0e-3f;

void expectPoint (juce::Point<float> actual, juce::Point<float> expected, float tolerance = kTol)
{
    EXPECT_NEAR (actual.x, expected.x, tolerance);
    EXPECT_NEAR (actual.y, expected.y, tolerance);
}

std::vector<juce::Point<float>> flattened (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    juce::PathFlatteningIterator it (path, {}, 0.01f);
    while (it.next())
    {
        if (points.empty())
            points.emplace_back (it.x1, it.y1);
        points.emplace_back (it.x2, it.y2);
    }
    return points;
}
} // namespace

// Shrinking stops at zero. A width of 4 reduced by 3 on each side would be -2, so it becomes 0 at
// x = 3, while the height of 10 becomes 4. A corner of 2 reduced by 3 gives 0, not -1.
TEST (LafGeometry, ReducedRectanglesAndCornersStopAtZero)
{
    EXPECT_EQ (vx9laf::reducedBy ({ 0.0f, 0.0f, 20.0f, 10.0f }, 1.5f),
               juce::Rectangle<float> (1.5f, 1.5f, 17.0f, 7.0f));
    EXPECT_EQ (vx9laf::reducedBy ({ 0.0f, 0.0f, 4.0f, 10.0f }, 3.0f), juce::Rectangle<float> (3.0f, 3.0f, 0.0f, 4.0f));
    EXPECT_FLOAT_EQ (vx9laf::reducedCorner (12.0f, 1.5f), 10.5f);
    EXPECT_FLOAT_EQ (vx9laf::reducedCorner (2.0f, 3.0f), 0.0f);
}

TEST (LafGeometry, UndoArrowOnA36UnitButton)
{
    // C = (18, 18.5), r = 9, s = 4.68; the arc starts at -95 degrees and ends at 70.
    const juce::Rectangle<float> bounds (36.0f, 36.0f);
    const auto undo = vx9laf::undoArrowShape (bounds, false);

    // Angles run clockwise from straight up. So -95 degrees gives (18 + 9 sin(-95°), 18.5 − 9
    // cos(-95°)) = (9.034, 19.284), and 70 degrees gives (26.457, 15.422). Every flattened vertex
    // must also lie 9 units from the centre.
    const auto shaft = flattened (undo.shaft);
    ASSERT_GT (shaft.size(), 10u);
    expectPoint (shaft.front(), { 9.0342477f, 19.2844013f }, 0.01f);
    expectPoint (shaft.back(), { 26.4572336f, 15.4218187f }, 0.01f);
    for (const auto& p : shaft)
        EXPECT_NEAR (p.getDistanceFrom ({ 18.0f, 18.5f }), 9.0f, 0.02f);

    expectPoint (undo.headCorners[0], { 9.5033197f, 24.6459212f });
    expectPoint (undo.headCorners[1], { 4.2496899f, 18.2936326f });
    expectPoint (undo.headCorners[2], { 13.5740723f, 17.4778553f });
    // (9, 20) lies inside the triangle of the three corners, which only passes if the head is
    // filled and not merely stroked.
    EXPECT_TRUE (undo.head.contains (9.0f, 20.0f)) << "the head is closed and filled";

    // Redo mirrors everything about x = 18.
    const auto redo = vx9laf::undoArrowShape (bounds, true);
    // The mirror about x = 18 maps x to 36 − x and keeps y, for the head and for the shaft's ends
    // alike.
    for (size_t i = 0; i < 3; ++i)
        expectPoint (redo.headCorners[i], { 36.0f - undo.headCorners[i].x, undo.headCorners[i].y });
    const auto redoShaft = flattened (redo.shaft);
    expectPoint (redoShaft.front(), { 36.0f - 9.0342477f, 19.2844013f }, 0.01f);
    expectPoint (redoShaft.back(), { 36.0f - 26.4572336f, 15.4218187f }, 0.01f);
}

TEST (LafGeometry, ChevronsTicksAndThumbs)
{
    struct Case
    {
        const char* name;
        vx9laf::Polyline3 actual, expected;
    } cases[] {
        { "drop-down closed points down",
          vx9laf::dropChevron (200.0f, 40.0f, false),
          { { { 174, 18 }, { 179, 23 }, { 184, 18 } } } },
        { "drop-down open points up",
          vx9laf::dropChevron (200.0f, 40.0f, true),
          { { { 174, 24 }, { 179, 19 }, { 184, 24 } } } },
        { "sub-menu chevron",
          vx9laf::subMenuChevron ({ 6.0f, 30.0f, 180.0f, 24.0f }),
          { { { 172, 38 }, { 176, 42 }, { 172, 46 } } } },
        { "tick", vx9laf::tickMark ({ 6.0f, 30.0f, 180.0f, 24.0f }), { { { 14, 42 }, { 18, 46 }, { 25, 38 } } } },
    };
    // Each case checks all three points, with its name in the trace so a failure says which shape
    // broke.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (size_t i = 0; i < 3; ++i)
            expectPoint (c.actual[i], c.expected[i]);
    }

    // A 44 by 24 track with a 16 unit thumb inset 4. When on, the thumb sits at x = 44 − 4 − 16 =
    // 24; when off, at x = 4. In both cases y = (24 − 16) / 2 = 4.
    EXPECT_EQ (vx9laf::switchThumb (44.0f, 24.0f, true), juce::Rectangle<float> (24.0f, 4.0f, 16.0f, 16.0f));
    EXPECT_EQ (vx9laf::switchThumb (44.0f, 24.0f, false), juce::Rectangle<float> (4.0f, 4.0f, 16.0f, 16.0f));
}

TEST (LafGeometry, KnobPointer)
{
    const juce::Point<float> c (50.0f, 50.0f);
    // The angle is clockwise from straight up: 0 points to (50, 20) and a quarter turn to (80,
    // 50). At -140 degrees the point is (50 + 30 sin(-140°), 50 − 30 cos(-140°)) = (30.716,
    // 72.981).
    expectPoint (vx9laf::knobPointer (c, 30.0f, 0.0f), { 50.0f, 20.0f });
    expectPoint (vx9laf::knobPointer (c, 30.0f, juce::MathConstants<float>::halfPi), { 80.0f, 50.0f });
    expectPoint (vx9laf::knobPointer (c, 30.0f, juce::degreesToRadians (-140.0f)), { 30.7163717f, 72.9813333f });
}

TEST (LafGeometry, KnobValueText)
{
    struct Case
    {
        const char* name;
        double value;
        int code;
        const char* text;
    } cases[] {
        { "a small negative value prints as an unsigned zero", -0.04, 1, "0.0" },
        { "negative zero", -0.0, 1, "0.0" },
        { "two decimals just under the rounding", -0.004, 2, "0.00" },
        { "negative value", -3.456, 2, "-3.46" },
        { "no decimals, negative rounding to zero", -0.4, 0, "0" },
        { "no decimals, negative", -0.6, 0, "-1" },
        { "three decimals", 1234.5678, 3, "1234.568" },
        { "code -2 below 10 rounds up to 10.0", 9.96, vx9laf::kDecimalsOneBelowTen, "10.0" },
        { "code -2 below 10", 9.94, vx9laf::kDecimalsOneBelowTen, "9.9" },
        { "code -2 at 10", 10.0, vx9laf::kDecimalsOneBelowTen, "10" },
        { "code -2 above 10", 12.6, vx9laf::kDecimalsOneBelowTen, "13" },
        { "code -2 negative", -2.25, vx9laf::kDecimalsOneBelowTen, "-2.2" },
    };
    // code is the number of decimals, and anything that rounds to zero prints without a minus
    // sign. kDecimalsOneBelowTen shows one decimal below 10 and none from 10 up. The choice is
    // made on the unrounded value: 9.96 keeps one decimal and rounds to "10.0", while 10.0 itself
    // prints "10".
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (vx9laf::knobValueText (c.value, c.code), juce::String (c.text));
    }
}

TEST (LafGeometry, KnobValueTextSizeAndTextBox)
{
    // The base size steps from 12.5 to 14 points at radius 30, where the cap's radius is 21.
    EXPECT_FLOAT_EQ (vx9laf::knobValueBasePt (29), 12.5f);
    EXPECT_FLOAT_EQ (vx9laf::knobValueBasePt (30), 14.0f);
    EXPECT_FLOAT_EQ (vx9laf::knobCapRadius (30), 21.0f);

    struct Case
    {
        const char* name;
        float basePt, width;
        int radius;
        float pt;
    } cases[] {
        { "narrow text keeps its size", 14.0f, 30.0f, 30, 14.0f },
        { "text exactly as wide as the room keeps its size", 14.0f, 34.0f, 30, 14.0f },
        { "twice the room halves the size", 14.0f, 68.0f, 30, 7.0f },
        { "small knob: room 2 x 15 - 8 = 22", 12.5f, 44.0f, 24, 6.25f },
        { "no cap: nothing to fit", 12.5f, 44.0f, 0, 12.5f },
    };
    // When the text is wider than the room, the size shrinks by room over width. The room is twice
    // the cap's radius less 8. At radius 30 that is 2 × 21 − 8 = 34, so a width of 68 halves 14 to
    // 7. At radius 24 it is 22, so 12.5 × 22 / 44 = 6.25. With radius 0 there is no cap, and the
    // base size stays.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FLOAT_EQ (vx9laf::knobValueFittedPt (c.basePt, c.width, c.radius), c.pt);
    }

    // The box is 44 wide below radius 30 and 60 wide from radius 30 up, centred in whole units. So
    // (100 − 44) / 2 = 28, (100 − 60) / 2 = 20 and (90 − 22) / 2 = 34. With 101 by 91 the halves
    // 20.5 and 34.5 drop to 20 and 34.
    EXPECT_EQ (vx9laf::knobTextBoxBounds (100, 90, 29), juce::Rectangle<int> (28, 34, 44, 22));
    EXPECT_EQ (vx9laf::knobTextBoxBounds (100, 90, 30), juce::Rectangle<int> (20, 34, 60, 22));
    EXPECT_EQ (vx9laf::knobTextBoxBounds (101, 91, 30), juce::Rectangle<int> (20, 34, 60, 22)) << "whole units";
}

TEST (LafGeometry, TextBoxWidensToTheRoomItsWidestTextNeeds)
{
    // The room is the text and 16 units of frame, indent and caret room, made even so that the
    // box stays centred in whole units; never narrower than the design's box, never wider than
    // the knob.
    struct Case
    {
        const char* name;
        int side, radius;
        float widestText;
        juce::Rectangle<int> box;
    } cases[] {
        { "no texts named: the design's 44", 76, 28, 0.0f, { 16, 27, 44, 22 } },
        { "a text that fits 44 keeps it", 76, 28, 28.0f, { 16, 27, 44, 22 } },
        { "55.8 needs 71.8: 72", 76, 28, 55.8f, { 2, 27, 72, 22 } },
        { "56.0 needs 72.0: 72", 76, 28, 56.0f, { 2, 27, 72, 22 } },
        { "57.2 needs 73.2: 74", 76, 28, 57.2f, { 1, 27, 74, 22 } },
        { "wider than the knob: the knob's width", 76, 28, 80.0f, { 0, 27, 76, 22 } },
        { "a large knob keeps 60 for a text that fits", 80, 30, 38.4f, { 10, 29, 60, 22 } },
        { "a large knob widens too", 104, 42, 56.3f, { 15, 41, 74, 22 } },
    };
    // Worked through: 55.8 + 16 = 71.8 becomes the even 72, at x = (76 − 72) / 2 = 2. Then 57.2 +
    // 16 = 73.2 becomes 74 at x = 1. And 80 + 16 = 96 is wider than the knob, so the box takes the
    // full 76 at x = 0. In every case y = (76 − 22) / 2 = 27.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (vx9laf::knobTextBoxBounds (c.side, c.side, c.radius, c.widestText), c.box);
    }
    // The same 16 units of room added to a text width: 50 + 16 = 66.
    EXPECT_FLOAT_EQ (vx9laf::valueEditorRoom (50.0f), 66.0f);
}

TEST (LafGeometry, PopupItemSizes)
{
    // A separator is 50 by 8. A text item is its width rounded, but at least 32, plus 64, at
    // height 24. So 10.4 counts as 32 and gives 96, while 100.6 rounds to 101 and gives 165.
    EXPECT_EQ (vx9laf::popupItemSize (0.0f, true), juce::Point<int> (50, 8));
    EXPECT_EQ (vx9laf::popupItemSize (10.4f, false), juce::Point<int> (96, 24)) << "text narrower than 32";
    EXPECT_EQ (vx9laf::popupItemSize (100.6f, false), juce::Point<int> (165, 24));
}

TEST (LafGeometry, TooltipPlacement)
{
    const juce::Rectangle<int> screen (0, 0, 1000, 600);
    struct Case
    {
        const char* name;
        int tw, th;
        juce::Point<int> pointer;
        juce::Rectangle<int> area, bounds;
    } cases[] {
        { "right half, upper half: left of and below the pointer",
          200,
          40,
          { 700, 100 },
          screen,
          { 470, 118, 218, 58 } },
        { "left half, lower half: right of and above the pointer",
          200,
          40,
          { 100, 500 },
          screen,
          { 116, 434, 218, 58 } },
        { "on the middle counts as the left and upper half", 200, 40, { 500, 300 }, screen, { 516, 318, 218, 58 } },
        { "moved into the area", 200, 40, { 100, 10 }, { 0, 0, 300, 200 }, { 82, 28, 218, 58 } },
        { "cut to the area", 400, 40, { 100, 10 }, { 0, 0, 300, 200 }, { 0, 28, 300, 58 } },
        { "area away from the origin", 100, 20, { 1600, 900 }, { 1000, 0, 1000, 1000 }, { 1470, 854, 118, 38 } },
    };
    // The box is the text plus 18 each way (218 by 58). Right of the area's middle it opens at
    // pointer x − tw − 30, as in 700 − 200 − 30 = 470; otherwise at x + 16. In the upper half it
    // opens at y + 18; in the lower half at y − th − 26, as in 500 − 40 − 26 = 434. A box running
    // past the area is moved back (300 − 218 = 82) or, if still too wide, cut to the area.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (vx9laf::tooltipBounds (c.tw, c.th, c.pointer, c.area), c.bounds);
    }
}
