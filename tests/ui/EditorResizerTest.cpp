// The window's corner resizer, drawn from the editor's palette: its grip is quiet white strokes
// over the backdrop, brighter under the mouse, at the smallest, the design and the largest
// window size. Pictures go to the build's pictures folder.

#include "TemporaryHome.h"
#include "WidgetHosts.h"

#include "../common/Pictures.h"
#include "ui/LafGeometry.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
/** The smallest, the design and the largest window width. */
constexpr std::array<int, 3> kWidths { 720, 960, 1280 };

/** The grip's alphas: a plain chip's outline at rest, a hovered one's under the mouse. */
constexpr int kRestingAlpha = 0x38;
constexpr int kHoverAlpha = 0x66;

/** How far a grip pixel may stray from white over what lies beneath, per channel (rounding). */
constexpr int kTolerance = 2;

/** The largest channel difference between two colours' red, green and blue. */
int distance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

/** What a pixel of the grip shows: white at some alpha over what lies beneath it. */
struct Coverage
{
    bool isWhiteOver = false; ///< the pixel is beneath with white laid over it
    float alpha = 0.0f;       ///< how much white
};

/** Finds the alpha of white that turns beneath into shown, and whether that explains every
    channel. */
Coverage whiteOver (juce::Colour beneath, juce::Colour shown)
{
    // The brightest channel's room towards white says the most about the alpha.
    const auto b = std::array<int, 3> { beneath.getRed(), beneath.getGreen(), beneath.getBlue() };
    const auto s = std::array<int, 3> { shown.getRed(), shown.getGreen(), shown.getBlue() };
    const size_t widest = (size_t) std::distance (b.begin(), std::min_element (b.begin(), b.end()));
    Coverage c;
    c.alpha = (float) (s[widest] - b[widest]) / (float) (255 - b[widest]);
    const auto expected = juce::Colour ((juce::uint8) juce::roundToInt (b[0] + (255 - b[0]) * c.alpha),
                                        (juce::uint8) juce::roundToInt (b[1] + (255 - b[1]) * c.alpha),
                                        (juce::uint8) juce::roundToInt (b[2] + (255 - b[2]) * c.alpha));
    c.isWhiteOver = c.alpha >= 0.0f && distance (expected, shown) <= kTolerance;
    return c;
}
} // namespace

TEST (EditorResizer, GripIsQuietWhiteOverTheBackdropAtEverySize)
{
    for (const int width : kWidths)
    {
        SCOPED_TRACE (width);
        vx9test::TemporaryHome home;
        vx9test::WidgetHost host;
        VX9AudioProcessorEditor editor (host.processor);
        editor.setSize (width, vx9ui::EditorSize::heightFor (width));
        editor.timerCallback();

        auto* corner = editor.resizableCorner.get();
        ASSERT_NE (corner, nullptr);
        ASSERT_TRUE (corner->isVisible());
        const auto area = corner->getBounds();
        EXPECT_EQ (area.getBottomRight(), editor.getLocalBounds().getBottomRight());

        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds());
        corner->setVisible (false);
        const auto beneath = editor.createComponentSnapshot (editor.getLocalBounds());
        corner->setVisible (true);
        vx9test::writeTestPicture (picture, "editor-resizer-" + juce::String (width) + ".png");
        // The corner enlarged, for a person to look at.
        const auto zoomed = area.expanded (area.getWidth()).getIntersection (editor.getLocalBounds());
        vx9test::writeTestPicture (picture.getClippedImage (zoomed).rescaled (zoomed.getWidth() * 8,
                                                                              zoomed.getHeight() * 8,
                                                                              juce::Graphics::lowResamplingQuality),
                                   "editor-resizer-" + juce::String (width) + "-zoomed.png");

        // Every pixel the grip changes is the backdrop with white over it, never more than the
        // resting alpha (the framework's grip, light grey beside dark grey, is neither).
        int gripPixels = 0;
        float most = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto shown = picture.getPixelAt (x, y);
                const auto under = beneath.getPixelAt (x, y);
                if (distance (shown, under) <= kTolerance)
                    continue;
                ++gripPixels;
                const auto c = whiteOver (under, shown);
                EXPECT_TRUE (c.isWhiteOver) << x << ", " << y << ": " << shown.toDisplayString (false) << " over "
                                            << under.toDisplayString (false);
                most = std::max (most, c.alpha);
            }
        EXPECT_GT (gripPixels, area.getWidth()) << "the grip shows";
        EXPECT_LE (most, (float) (kRestingAlpha + kTolerance) / 255.0f);
        EXPECT_GE (most, (float) (kRestingAlpha - 2 * kTolerance) / 255.0f) << "a whole pixel of a stroke reaches it";
    }
}

TEST (EditorResizer, GripBrightensUnderTheMouse)
{
    // Drawn alone on nothing: every pixel is white, at most the alpha of its state.
    VX9LookAndFeel laf;
    constexpr int kSide = 18;
    struct Case
    {
        const char* name;
        bool over, dragging;
        int alpha;
    } cases[] { { "at rest", false, false, kRestingAlpha },
                { "under the mouse", true, false, kHoverAlpha },
                { "dragged", true, true, kHoverAlpha } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Image image (juce::Image::ARGB, kSide, kSide, true);
        {
            juce::Graphics g (image);
            laf.drawCornerResizer (g, kSide, kSide, c.over, c.dragging);
        }
        int most = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                most = std::max (most, (int) p.getAlpha());
                if (p.getAlpha() > 8) // fainter edges lose their colour to rounding
                {
                    EXPECT_LE (distance (p, juce::Colours::white), 8) << x << ", " << y;
                }
            }
        EXPECT_NEAR (most, c.alpha, kTolerance);
    }

    // The grip's strokes: parallel diagonals 0.3 of the corner apart, reaching past its edges.
    const auto grip = vx9laf::resizerGrip (18.0f, 18.0f);
    EXPECT_FLOAT_EQ (grip.thickness, 1.35f);
    for (size_t i = 0; i < grip.strokes.size(); ++i)
    {
        const auto& s = grip.strokes[i];
        EXPECT_FLOAT_EQ (s.getStartX(), 18.0f * 0.3f * (float) i);
        EXPECT_FLOAT_EQ (s.getStartY(), 19.0f);
        EXPECT_FLOAT_EQ (s.getEndX(), 19.0f);
        EXPECT_FLOAT_EQ (s.getEndY(), 18.0f * 0.3f * (float) i);
    }
}
