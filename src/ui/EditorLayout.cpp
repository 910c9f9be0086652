/*
 * Fixes where every part of the editor sits, in design units. It also maps those units to the
 * window's pixels. makeEditorLayout fills constant positions, except that the help button follows
 * the measured brand width. Knob geometry comes from a static table through helpers that square
 * off the bounds around each centre. designMappingFor scales the design uniformly and centres it.
 * toPixels maps design rectangles back out, widened for partial repaints.
 */
#include "ui/EditorLayout.h"

#include "plugin/ParameterIds.h"
#include "ui/UiSettings.h"

#include <cmath>

namespace vx9ui
{
namespace
{
/** The help button follows the maker's name after this gap. */
constexpr int kHelpGap = 14;
constexpr int kHelpSize = 16;
/** The meter ring repainted each tick reaches 3 units beyond the face. */
constexpr int kMeterRingMargin = 3;
/** Knob bounds reach 10 units beyond the track for the glow and the pointer. */
constexpr int kKnobMargin = 10;
/** Captions sit 24 units below a knob's rim. */
constexpr int kKnobCaptionGap = 24;
/** The marker's handle reaches 28 units beyond its track. */
constexpr int kMarkerMargin = 28;
/** Partial repaints reach 2 pixels beyond a mapped rectangle (antialiased edges, glows). */
constexpr int kRepaintMargin = 2;

juce::Rectangle<int> square (juce::Point<int> centre, int halfSide) noexcept
{
    // The side is 2 * halfSide, so an odd side cannot occur.
    return { centre.x - halfSide, centre.y - halfSide, 2 * halfSide, 2 * halfSide };
}
} // namespace

EditorLayout makeEditorLayout (int brandWidth)
{
    EditorLayout l;
    l.brandPos = { 32, 42 };
    l.titleCentre = { 480, 43 };
    // For a brand 100 units wide the button starts at 32 + 100 + 14 = 146.
    l.helpButton = { l.brandPos.x + brandWidth + kHelpGap, 30, kHelpSize, kHelpSize };
    l.undoButton = { 800, 24, 28, 28 };
    l.redoButton = { 836, 24, 28, 28 };
    l.bypassButton = { 872, 26, 64, 24 };
    l.leftPanel = { 24, 72, 300, 330 };
    l.rightPanel = { 636, 72, 300, 330 };
    l.bottomPanel = { 24, 414, 912, 106 };
    l.compressorTitlePos = { 44, 102 };
    l.driveTitlePos = { 656, 102 };
    l.outputTitlePos = { 656, 270 };
    l.driveDividerStart = { 656, 242 };
    l.driveDividerEnd = { 916, 242 };
    l.meterCentre = { 480, 206 };
    l.meterFaceRadius = 120;
    l.markerRadius = 106;
    l.scaleRadius = 88;
    l.learnButton = { 415, 221, 130, 48 };
    l.targetReadoutPos = { 480, 215 };
    l.hintRect = { 380, 278, 200, 40 };
    l.hintBaseline = 290;
    l.hintLineStep = 14;
    // A centre of (480, 206) with a half side of 123 gives {357, 83, 246, 246}.
    l.meterRing = square (l.meterCentre, l.meterFaceRadius + kMeterRingMargin);
    l.bypassBadge = { 422, 133, 116, 22 };
    l.sourceButton = { 372, 334, 216, 40 };
    // Four cells 51 wide with 4-unit gaps span 372 to 588, the same span as the source button.
    l.characterCells = { { { 372, 382, 51, 22 }, { 427, 382, 51, 22 }, { 482, 382, 51, 22 }, { 537, 382, 51, 22 } } };
    l.autoReleaseButton = { 168, 332, 64, 24 };
    l.driveSwitch = { 870, 84, 46, 24 };
    l.driveTypeCells = { { { 758, 132, 80, 26 }, { 844, 132, 80, 26 }, { 758, 164, 80, 26 }, { 844, 164, 80, 26 } } };
    l.autoGainButton = { 841, 314, 84, 24 };

    // The bottom panel: the history plot with its range badge, then the two meter bars with
    // their clip indicators above and captions below.
    const auto& b = l.bottomPanel;
    // With the panel at {24, 414, 912, 106}, the plot is {44, 428, 802, 78}. Its right edge at 846
    // leaves the last 70 units of width to the meters. The max calls keep the size from going
    // negative on a small panel.
    l.historyPlot = { b.getX() + 20, b.getY() + 14, std::max (b.getWidth() - 40, 70) - 70,
                      std::max (b.getHeight() - 28, 0) };
    l.rangeBadge = { b.getX() + 26, b.getY() + 20, 52, 20 };
    // The bars sit at x 878 and 906, from y 428 and 60 tall, 28 units apart.
    l.inMeterBar = { b.getRight() - 58, b.getY() + 14, 10, b.getHeight() - 46 };
    l.outMeterBar = { b.getRight() - 30, b.getY() + 14, 10, b.getHeight() - 46 };
    // The indicators span y 419 to 423, 5 units above the bars.
    l.inClipLed = { l.inMeterBar.getX(), b.getY() + 5, 10, 4 };
    l.outClipLed = { l.outMeterBar.getX(), b.getY() + 5, 10, 4 };
    // x 883 and 911 are the bars' centres, and the baseline is 12 units above the panel's bottom.
    l.inLabelPos = { b.getRight() - 53, b.getBottom() - 12 };
    l.outLabelPos = { b.getRight() - 25, b.getBottom() - 12 };
    return l;
}

const std::array<KnobSpec, 8>& knobTable()
{
    // This is built once on first use; the returned reference stays valid for the rest of the
    // program.
    static const std::array<KnobSpec, 8> table { {
        { &IDs::threshold, "THRESHOLD", "dB", 1, false, { 88, 196 }, 42 },
        { &IDs::ratio, "RATIO", ": 1", 1, false, { 200, 160 }, 28 },
        { &IDs::attack, "ATTACK", "ms", -2, false, { 280, 160 }, 28 },
        { &IDs::release, "RELEASE", "ms", 0, false, { 200, 268 }, 28 },
        { &IDs::knee, "KNEE", "", -1, false, { 280, 268 }, 28 },
        { &IDs::mix, "MIX", "%", 0, false, { 706, 326 }, 28 },
        { &IDs::output, "OUTPUT", "dB", 1, false, { 800, 326 }, 28 },
        { &IDs::drive, "AMOUNT", "%", 0, true, { 700, 170 }, 30 },
    } };
    return table;
}

juce::Rectangle<int> knobBounds (juce::Point<int> centre, int radius) noexcept
{
    // A knob of radius 28 gets bounds 76 units square.
    return square (centre, radius + kKnobMargin);
}

juce::Point<int> knobLabelPos (juce::Point<int> centre, int radius) noexcept
{
    // For the threshold, with centre (88, 196) and radius 42, the caption sits at (88, 262).
    return { centre.x, centre.y + radius + kKnobCaptionGap };
}

juce::Rectangle<int> targetMarkerBounds (juce::Point<int> centre, int radius) noexcept
{
    // The marker radius of 106 gives a square with sides of 268.
    return square (centre, radius + kMarkerMargin);
}

DesignMapping designMappingFor (int width, int height) noexcept
{
    constexpr float designW = (float) EditorSize::kDesignWidth;
    constexpr float designH = (float) EditorSize::kDesignHeight;
    DesignMapping m;
    // The smaller ratio lets the whole design fit. Along the other axis the space left over is
    // split evenly on both sides by the translation.
    m.scale = std::min ((float) width / designW, (float) height / designH);
    // The translation is applied after scaling, so its offsets are in window pixels.
    m.transform = juce::AffineTransform::scale (m.scale).translated (((float) width - designW * m.scale) / 2.0f,
                                                                     ((float) height - designH * m.scale) / 2.0f);
    return m;
}

juce::Rectangle<int> toPixels (const juce::AffineTransform& designTransform, juce::Rectangle<int> design) noexcept
{
    const auto mapped = design.toFloat().transformedBy (designTransform);
    // Edges are rounded outward and then widened by 2. A mapped x span of 10.4 to 20.6 becomes
    // left 8 and right 23.
    const int left = (int) std::floor (mapped.getX()) - kRepaintMargin;
    const int top = (int) std::floor (mapped.getY()) - kRepaintMargin;
    const int right = (int) std::ceil (mapped.getRight()) + kRepaintMargin;
    const int bottom = (int) std::ceil (mapped.getBottom()) + kRepaintMargin;
    // The max keeps an inverted rectangle from getting a negative size.
    return { left, top, std::max (0, right - left), std::max (0, bottom - top) };
}
} // namespace vx9ui
