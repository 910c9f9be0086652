// The editor's design-space layout and its mapping onto windows of any size.

#include "ui/EditorLayout.h"

#include <gtest/gtest.h>

// Design-space numbers for one layout argument, so any change to the layout's arithmetic fails
// here and not only on screen.
TEST (EditorLayout, DerivedRectanglesHaveTheirDesignValues)
{
    const auto l = vx9ui::makeEditorLayout (70);
    EXPECT_EQ (l.helpButton, juce::Rectangle<int> (116, 30, 16, 16)); // 32 + 70 + 14
    // The ring and the target marker share a centre at 480, 206: 357 + 246 / 2 and 346 + 268 / 2.
    EXPECT_EQ (l.meterRing, juce::Rectangle<int> (357, 83, 246, 246));
    EXPECT_EQ (l.bypassButton, juce::Rectangle<int> (872, 26, 64, 24));
    EXPECT_EQ (l.bypassBadge, juce::Rectangle<int> (422, 133, 116, 22));
    EXPECT_EQ (l.historyPlot, juce::Rectangle<int> (44, 428, 802, 78));
    EXPECT_EQ (l.rangeBadge, juce::Rectangle<int> (50, 434, 52, 20));
    EXPECT_EQ (l.inMeterBar, juce::Rectangle<int> (878, 428, 10, 60));
    EXPECT_EQ (l.outMeterBar, juce::Rectangle<int> (906, 428, 10, 60));
    // The clip indicators keep the bars' x and width and sit 5 units above them: 419 + 4 = 423,
    // and the bars begin at 428.
    EXPECT_EQ (l.inClipLed, juce::Rectangle<int> (878, 419, 10, 4));
    EXPECT_EQ (l.outClipLed, juce::Rectangle<int> (906, 419, 10, 4));
    // Each label sits on its bar's horizontal centre (878 + 10 / 2 = 883), 20 units below the
    // bar's bottom at 488.
    EXPECT_EQ (l.inLabelPos, juce::Point<int> (883, 508));
    EXPECT_EQ (l.outLabelPos, juce::Point<int> (911, 508));
    EXPECT_EQ (vx9ui::targetMarkerBounds (l.meterCentre, l.markerRadius), juce::Rectangle<int> (346, 72, 268, 268));

    // Knobs: the threshold's square of side 2 x 42 + 20, its caption 24 units below the rim.
    const auto& threshold = vx9ui::knobTable().front();
    // Side 104 = 2 x 42 + 20 gives a radius of 42 and a centre at 88, 196. The caption's y of 262
    // is 196 + 42 + 24.
    EXPECT_EQ (vx9ui::knobBounds (threshold.centre, threshold.radius), juce::Rectangle<int> (36, 144, 104, 104));
    EXPECT_EQ (vx9ui::knobLabelPos (threshold.centre, threshold.radius), juce::Point<int> (88, 262));
}

// 16:9 windows scale by width / 960 with no offset. 1280 x 600 is wider than 16:9, so it scales by
// 600 / 540 ≈ 1.111: the design is then about 1066.7 wide, which leaves about 106.7 on each side.
TEST (EditorLayout, DesignMapsOntoEveryWindowSizeScaledAndCentred)
{
    struct Case
    {
        int width, height;
        float scale, offsetX, offsetY;
    };
    const Case cases[] = {
        { 720, 405, 0.75f, 0.0f, 0.0f },
        { 960, 540, 1.0f, 0.0f, 0.0f },
        { 1280, 720, 4.0f / 3.0f, 0.0f, 0.0f },
        // Not 16:9 (a host forced it): scaled by the height, bars left and right.
        { 1280, 600, 600.0f / 540.0f, (1280.0f - 960.0f * 600.0f / 540.0f) / 2.0f, 0.0f },
    };
    const auto layout = vx9ui::makeEditorLayout (70);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        const auto m = vx9ui::designMappingFor (c.width, c.height);
        EXPECT_FLOAT_EQ (m.scale, c.scale);

        // A control's pixels are its design rectangle scaled and moved by the centring offset.
        for (const auto& r : { layout.learnButton, layout.sourceButton, layout.undoButton, layout.bottomPanel })
        {
            // Checking position and size apart tests the scale and the centring offset on their
            // own; the 1e-3 tolerance allows for float rounding.
            const auto mapped = r.toFloat().transformedBy (m.transform);
            EXPECT_NEAR (mapped.getX(), c.offsetX + (float) r.getX() * c.scale, 1.0e-3f);
            EXPECT_NEAR (mapped.getY(), c.offsetY + (float) r.getY() * c.scale, 1.0e-3f);
            EXPECT_NEAR (mapped.getWidth(), (float) r.getWidth() * c.scale, 1.0e-3f);
            EXPECT_NEAR (mapped.getHeight(), (float) r.getHeight() * c.scale, 1.0e-3f);
        }
        // The whole design fits the window, centred.
        const auto design = juce::Rectangle<float> (0.0f, 0.0f, 960.0f, 540.0f).transformedBy (m.transform);
        // Centring holds on both axes, and in the non-16:9 case the design fills the height
        // exactly with no vertical offset.
        EXPECT_NEAR (design.getCentreX(), c.width / 2.0f, 1.0e-3f);
        EXPECT_NEAR (design.getCentreY(), c.height / 2.0f, 1.0e-3f);
    }
}

TEST (EditorLayout, RepaintAreasEncloseTheMappedRectangleWithTwoPixelsToSpare)
{
    const auto m = vx9ui::designMappingFor (720, 405); // scale 0.75
    // {357, 83, 246, 246} maps to x 267.75..452.25, y 62.25..246.75: pixels 265..455, 60..249.
    EXPECT_EQ (vx9ui::toPixels (m.transform, { 357, 83, 246, 246 }), juce::Rectangle<int> (265, 60, 190, 189));
    // An empty rectangle still gets a repaint area: with an identity mapping, a 4-pixel square 2
    // pixels either side of the point 10, 10.
    EXPECT_EQ (vx9ui::toPixels (juce::AffineTransform(), { 10, 10, 0, 0 }), juce::Rectangle<int> (8, 8, 4, 4));
}
