#include "ui/LafGeometry.h"

#include "ui/StyleProperties.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vx9laf
{
namespace
{
// Undo arrow, in parts of the button's height H.
constexpr float kArrowCentreDrop = 0.5f; // the arc's centre sits half a unit below the middle
constexpr float kArrowRadius = 0.25f;    // of H
constexpr float kArrowHeadSize = 0.13f;  // s, of H
constexpr float kArrowStartDeg = -95.0f;
constexpr float kArrowEndDeg = 70.0f;
// The arc's start direction and its normal: sin and cos of 95 degrees.
constexpr float kSin95 = 0.9961947f;
constexpr float kCos95 = 0.0871557f;
constexpr float kHeadBack = 0.3f;   // the barbs' base sits 0.3 s behind the arc's start
constexpr float kHeadAhead = 1.15f; // the tip 1.15 s ahead of it

// Drop-down chevron: three points 5 units apart, 16 units in from the right edge.
constexpr float kDropChevronRight = 16.0f;
constexpr float kDropChevronHalfWidth = 5.0f;
constexpr float kDropChevronClosedTop = -2.0f, kDropChevronClosedTip = 3.0f; // from H / 2
constexpr float kDropChevronOpenBase = 4.0f, kDropChevronOpenTip = -1.0f;

// Pop-up menu item marks, from the item's area.
constexpr float kSubChevronRight = 14.0f, kSubChevronTipRight = 10.0f;
constexpr float kSubChevronTop = 8.0f, kSubChevronMiddle = 12.0f, kSubChevronBottom = 16.0f;
constexpr float kTickStartX = 8.0f, kTickStartY = 12.0f;
constexpr float kTickBottomX = 12.0f, kTickBottomY = 16.0f;
constexpr float kTickEndX = 19.0f, kTickEndY = 8.0f;

// The switch thumb is 8 units shorter than the switch: 4 units of track round it.
constexpr float kThumbShrink = 8.0f;

// Knobs.
constexpr int kLargeKnobRadius = 29; // radii above this are large knobs
constexpr float kCapInset = 9.0f;    // cap radius = track radius - 9
constexpr float kTextMargin = 8.0f;  // the value text fits within the cap's width less 8
constexpr float kLargeValuePt = 14.0f;
constexpr float kSmallValuePt = 12.5f;
constexpr int kLargeTextBoxWidth = 60;
constexpr int kSmallTextBoxWidth = 44;
constexpr int kTextBoxHeight = 22;
constexpr int kMaxDecimals = 9;

// The corner resizer's grip: strokes 0.3 of the corner apart, 0.075 of its side thick, each
// reaching one unit past the corner's edges, where the corner cuts its square ends off.
constexpr float kGripStep = 0.3f;
constexpr float kGripThickness = 0.075f;
constexpr float kGripOverhang = 1.0f;

// Pop-up menu items.
constexpr int kSeparatorWidth = 50, kSeparatorHeight = 8;
constexpr int kItemHeight = 24;
constexpr int kItemMinTextWidth = 32;
constexpr int kItemPadding = 64; // the tick column on the left, the chevron column on the right

// Tooltips: offsets from the pointer and the margin round the text.
constexpr int kTipLeftGap = 30, kTipRightGap = 16;
constexpr int kTipAboveGap = 26, kTipBelowGap = 18;
constexpr int kTipMargins = 18; // 9 units on each side

juce::Point<float> mirrored (juce::Point<float> p, float axisX)
{
    return { 2.0f * axisX - p.x, p.y };
}
} // namespace

juce::Rectangle<float> reducedBy (juce::Rectangle<float> r, float d)
{
    return r.reduced (d);
}

float reducedCorner (float corner, float d)
{
    return std::max (0.0f, corner - d);
}

UndoArrowShape undoArrowShape (juce::Rectangle<float> bounds, bool redo)
{
    const auto h = bounds.getHeight();
    const juce::Point<float> c { bounds.getCentreX(), bounds.getCentreY() + kArrowCentreDrop };
    const auto r = kArrowRadius * h;
    const auto s = kArrowHeadSize * h;

    UndoArrowShape shape;
    shape.shaft.addCentredArc (c.x, c.y, r, r, 0.0f, juce::degreesToRadians (kArrowStartDeg),
                               juce::degreesToRadians (kArrowEndDeg), true);

    // The head at the arc's start E, along d (the start's tangent) with n across it.
    const juce::Point<float> e { c.x - kSin95 * r, c.y + kCos95 * r };
    const juce::Point<float> d { kCos95, kSin95 };
    const juce::Point<float> n { -kSin95, kCos95 };
    const auto base = e - d * (kHeadBack * s);
    shape.headCorners = { e + d * (kHeadAhead * s), base + n * s, base - n * s };

    if (redo)
    {
        shape.shaft.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, c.x, c.y));
        for (auto& p : shape.headCorners)
            p = mirrored (p, c.x);
    }

    shape.head.addTriangle (shape.headCorners[0], shape.headCorners[1], shape.headCorners[2]);
    return shape;
}

Polyline3 dropChevron (float width, float height, bool open)
{
    const auto tipX = width - kDropChevronRight - kDropChevronHalfWidth;
    const auto middle = height / 2.0f;
    const auto ends = middle + (open ? kDropChevronOpenBase : kDropChevronClosedTop);
    const auto tip = middle + (open ? kDropChevronOpenTip : kDropChevronClosedTip);
    return { juce::Point<float> { tipX - kDropChevronHalfWidth, ends }, juce::Point<float> { tipX, tip },
             juce::Point<float> { tipX + kDropChevronHalfWidth, ends } };
}

float dropTextWidth (float width, float height)
{
    return std::max (0.0f, dropChevron (width, height, false)[0].x - kDropTextGap - kDropTextX);
}

Polyline3 subMenuChevron (juce::Rectangle<float> area)
{
    const auto x = area.getRight() - kSubChevronRight;
    return { juce::Point<float> { x, area.getY() + kSubChevronTop },
             juce::Point<float> { area.getRight() - kSubChevronTipRight, area.getY() + kSubChevronMiddle },
             juce::Point<float> { x, area.getY() + kSubChevronBottom } };
}

Polyline3 tickMark (juce::Rectangle<float> area)
{
    const auto o = area.getTopLeft();
    return { o + juce::Point<float> { kTickStartX, kTickStartY }, o + juce::Point<float> { kTickBottomX, kTickBottomY },
             o + juce::Point<float> { kTickEndX, kTickEndY } };
}

juce::Rectangle<float> switchThumb (float width, float height, bool on)
{
    const auto diameter = height - kThumbShrink;
    const auto cx = on ? width - height / 2.0f : height / 2.0f;
    return juce::Rectangle<float> (diameter, diameter).withCentre ({ cx, height / 2.0f });
}

juce::Point<float> knobPointer (juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

juce::String knobValueText (double value, int decimalsCode)
{
    int decimals = decimalsCode;
    if (decimalsCode == kDecimalsOneBelowTen)
        decimals = value < 10.0 ? 1 : 0;
    decimals = std::clamp (decimals, 0, kMaxDecimals);

    // What would print as zero prints as an unsigned zero: no "-0.0".
    if (std::abs (value) < 0.5 * std::pow (10.0, -decimals))
        value = 0.0;

    char text[400] {}; // room for the largest double with the most decimals
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    return juce::String (text);
}

float knobValueBasePt (int radius)
{
    return radius > kLargeKnobRadius ? kLargeValuePt : kSmallValuePt;
}

float knobCapRadius (int radius)
{
    return (float) radius - kCapInset;
}

float knobValueFittedPt (float basePt, float widthAtBase, int radius)
{
    const auto room = 2.0f * knobCapRadius (radius) - kTextMargin;
    if (room <= 0.0f || widthAtBase <= room)
        return basePt;
    return basePt * room / widthAtBase;
}

float valueEditorRoom (float textWidth)
{
    return textWidth + kValueEditorMargins;
}

juce::Rectangle<int> knobTextBoxBounds (int width, int height, int radius, float widestText)
{
    int boxWidth = radius > kLargeKnobRadius ? kLargeTextBoxWidth : kSmallTextBoxWidth;
    const int room = 2 * (int) std::ceil (valueEditorRoom (widestText) / 2.0f);
    if (widestText > 0.0f && room > boxWidth)
        boxWidth = std::max (boxWidth, std::min (room, width));
    return { width / 2 - boxWidth / 2, height / 2 - kTextBoxHeight / 2, boxWidth, kTextBoxHeight };
}

ResizerGrip resizerGrip (float width, float height)
{
    ResizerGrip grip {};
    for (size_t i = 0; i < grip.strokes.size(); ++i)
    {
        const float f = kGripStep * (float) i;
        grip.strokes[i] = { width * f, height + kGripOverhang, width + kGripOverhang, height * f };
    }
    grip.thickness = kGripThickness * std::min (width, height);
    return grip;
}

juce::Point<int> popupItemSize (float textWidth, bool isSeparator)
{
    if (isSeparator)
        return { kSeparatorWidth, kSeparatorHeight };
    return { std::max (juce::roundToInt (textWidth), kItemMinTextWidth) + kItemPadding, kItemHeight };
}

juce::Rectangle<int> tooltipBounds (int textWidth, int textHeight, juce::Point<int> pointer, juce::Rectangle<int> area)
{
    const bool rightHalf = (float) pointer.x > (float) area.getX() + (float) area.getWidth() / 2.0f;
    const bool lowerHalf = (float) pointer.y > (float) area.getY() + (float) area.getHeight() / 2.0f;
    const int x = rightHalf ? pointer.x - textWidth - kTipLeftGap : pointer.x + kTipRightGap;
    const int y = lowerHalf ? pointer.y - textHeight - kTipAboveGap : pointer.y + kTipBelowGap;
    return juce::Rectangle<int> (x, y, textWidth + kTipMargins, textHeight + kTipMargins).constrainedWithin (area);
}
} // namespace vx9laf
