#pragma once

// What a picture of the editor's window shows at any size: the whole 960 x 540 design, scaled and
// centred as the editor maps it, with bars of the backdrop colour on the long sides. The editor's
// own snapshots and the screenshots of hosts' windows are checked with it.

#include "ui/EditorLayout.h"
#include "ui/Palette.h"
#include "ui/UiSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

namespace vx9test
{
/** A part of the design that the window must show, by name (design units). */
struct DesignPart
{
    juce::String name;
    juce::Rectangle<int> design;
};

/** The parts that a window cut short or too narrow loses first: both side panels, the meter face
    between them, and at the bottom the level history and the IN and OUT meters with their
    captions. */
inline std::vector<DesignPart> partsAtTheEdges()
{
    // The meters' captions hang below their bars, centred on them; this much either side and
    // below the baseline holds them.
    constexpr int kCaptionMargin = 12, kCaptionDescent = 3;
    const auto l = vx9ui::makeEditorLayout (0);
    const auto meters = juce::Rectangle<int>::leftTopRightBottom (
        l.inMeterBar.getX() - kCaptionMargin, l.inClipLed.getY(), l.outMeterBar.getRight() + kCaptionMargin,
        std::max (l.inLabelPos.y, l.outLabelPos.y) + kCaptionDescent);
    return { { "left panel", l.leftPanel },
             { "right panel", l.rightPanel },
             { "meter face", l.meterRing },
             { "level history", l.historyPlot },
             { "IN and OUT meters", meters } };
}

/** The design drawn at its own size, one pixel per unit: what a window scales. */
inline juce::Rectangle<int> designBounds()
{
    return { vx9ui::EditorSize::kDesignWidth, vx9ui::EditorSize::kDesignHeight };
}

namespace detail
{
/** The mean colour of the pixels whose centres lie in an area (pixels); black for none. */
inline juce::Colour meanColour (const juce::Image& image, juce::Rectangle<float> area)
{
    const auto pixels = area.getSmallestIntegerContainer().getIntersection (image.getBounds());
    double r = 0.0, g = 0.0, b = 0.0;
    int n = 0;
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            if (area.contains ((float) x + 0.5f, (float) y + 0.5f))
            {
                const auto c = image.getPixelAt (x, y);
                r += c.getRed();
                g += c.getGreen();
                b += c.getBlue();
                ++n;
            }
    if (n == 0)
        return juce::Colours::black;
    return juce::Colour ((juce::uint8) juce::roundToInt (r / n), (juce::uint8) juce::roundToInt (g / n),
                         (juce::uint8) juce::roundToInt (b / n));
}

/** The largest channel difference of two colours. */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}
} // namespace detail

/** How a picture of the editor's window, of any size, differs from the design (a picture of the
    editor at 960 x 540), one line per problem; none when the window shows the design whole.
    - Each part is cut into cells of kCellUnits design units; the mean colour of a cell where the
      editor maps it into the window must be the design's, within kCellTolerance per channel.
      A part cut off or shifted shows other colours there (text, edges, knobs, the backdrop).
    - Every pixel outside the mapped design must be the backdrop colour (the bars), but in the
      window's bottom right corner, where the framework draws the resize grip. */
inline juce::StringArray differencesFromDesign (const juce::Image& window, const juce::Image& design,
                                                const std::vector<DesignPart>& parts)
{
    constexpr float kCellUnits = 20.0f;
    // Text and edges fall on other pixels at another scale: a cell's mean moves by a few levels.
    constexpr int kCellTolerance = 12;
    constexpr int kBarTolerance = 2;
    // JUCE's corner resizer: a square of 18 pixels in the editor's bottom right corner.
    constexpr int kResizeGripPixels = 18;

    juce::StringArray problems;
    if (! window.isValid() || ! design.isValid() || design.getBounds() != designBounds())
        return { "no picture to compare" };

    const auto mapping = vx9ui::designMappingFor (window.getWidth(), window.getHeight());
    for (const auto& part : parts)
    {
        // Equal cells of about kCellUnits: no thin strip at the part's edge, where a pixel more
        // or less would weigh much.
        const auto area = part.design.toFloat();
        const int columns = std::max (1, juce::roundToInt (area.getWidth() / kCellUnits));
        const int rows = std::max (1, juce::roundToInt (area.getHeight() / kCellUnits));
        const float cellWidth = area.getWidth() / (float) columns, cellHeight = area.getHeight() / (float) rows;
        int off = 0, cells = 0, worst = 0;
        juce::Rectangle<float> worstCell;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
            {
                const juce::Rectangle<float> cell { area.getX() + (float) column * cellWidth,
                                                    area.getY() + (float) row * cellHeight, cellWidth, cellHeight };
                const auto expected = detail::meanColour (design, cell);
                const auto shown = detail::meanColour (window, cell.transformedBy (mapping.transform));
                const int distance = detail::channelDistance (expected, shown);
                ++cells;
                if (distance > kCellTolerance)
                    ++off;
                if (distance > worst)
                {
                    worst = distance;
                    worstCell = cell;
                }
            }
        if (off > 0)
            problems.add (part.name + ": " + juce::String (off) + " of " + juce::String (cells)
                          + " cells differ from the design (worst by " + juce::String (worst) + " at design "
                          + worstCell.toNearestInt().toString() + ")");
    }

    const auto shownDesign = designBounds().toFloat().transformedBy (mapping.transform);
    const auto grip = window.getBounds().removeFromBottom (kResizeGripPixels).removeFromRight (kResizeGripPixels);
    int notBackdrop = 0, bar = 0;
    juce::Point<int> first;
    for (int y = 0; y < window.getHeight(); ++y)
        for (int x = 0; x < window.getWidth(); ++x)
        {
            const bool outside = (float) x + 1.0f <= shownDesign.getX() || (float) x >= shownDesign.getRight()
                                 || (float) y + 1.0f <= shownDesign.getY() || (float) y >= shownDesign.getBottom();
            if (! outside || grip.contains (x, y))
                continue;
            ++bar;
            if (detail::channelDistance (window.getPixelAt (x, y), vx9laf::bgBase) > kBarTolerance
                && notBackdrop++ == 0)
                first = { x, y };
        }
    if (notBackdrop > 0)
        problems.add (juce::String (notBackdrop) + " of " + juce::String (bar)
                      + " pixels beside the design are not the backdrop colour (first at " + first.toString() + ", "
                      + window.getPixelAt (first.x, first.y).toDisplayString (false) + ")");
    return problems;
}
} // namespace vx9test
