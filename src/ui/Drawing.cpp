/*
 * Paints the editor's shared visual pieces with juce::Graphics: text lines, layered drop shadows,
 * glass panels, metallic bezels with glossy caps, pill chips, glowing strokes and undo arrows.
 * Each drawing function undoes its colour, fill and clip changes on return through a
 * ScopedSaveState, held by itself or by the functions it calls. Larger pieces are built from
 * smaller ones: drawGlassRect starts with dropShadow, drawBezel paints fillRim and then fillCap,
 * and fillCap ends with finishFace. Gradients come from ColourRules; reducedBy, reducedCorner and
 * undoArrowShape supply the geometry.
 */
#include "ui/Drawing.h"

#include "plugin/VX9Fonts.h"
#include "ui/ColourRules.h"
#include "ui/LafGeometry.h"

#include <algorithm>
#include <array>

namespace vx9laf
{
namespace
{
/** How far beyond a shape its shadow may reach: the clip round a shape that keeps the shadow
    outside it spans the shape's bounds grown by this much. */
constexpr float kShadowReach = 200.0f;

/** The region between the shape and its bounds grown by margin: one even-odd path of that
    rectangle and the shape. */
juce::Path outsideOf (const juce::Path& shape, float margin)
{
    // Under even-odd filling the rectangle counts once and the shape inside it twice, so the
    // shape's interior drops out and only the band around it remains; used as a clip, this region
    // masks the shape itself.
    juce::Path region;
    region.addRectangle (shape.getBounds().expanded (margin));
    region.addPath (shape);
    region.setUsingNonZeroWinding (false);
    return region;
}

juce::Path roundedRect (juce::Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

juce::PathStrokeType curvedRounded (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

/** One stop of a fixed gradient. */
struct Stop
{
    double position;
    juce::uint32 argb;
};

/** The metallic rim: bright top, dark waist, warm bottom edge. */
constexpr std::array<Stop, 7> kRimStops { { { 0.0, 0xFFFFFFFF },
                                            { 0.14, 0xFFE4DCFF },
                                            { 0.34, 0xFF8A78C4 },
                                            { 0.58, 0xFF2A1B52 },
                                            { 0.76, 0xFF120A26 },
                                            { 0.9, 0xFF6B4A7A },
                                            { 1.0, 0xFFFFD6C2 } } };
/** The rim gradient's direction: top to bottom leaning 8 degrees (82 degrees below the x axis). */
const juce::Point<float> kRimDirection { 0.13917318f, 0.99026805f };
} // namespace

void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour, float x,
               float baselineY, juce::Justification justification)
{
    const juce::Graphics::ScopedSaveState saved (g);
    const auto width = font.getStringWidthFloat (text);
    auto startX = x;
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        startX -= width / 2.0f;
    else if (justification.testFlags (juce::Justification::right))
        startX -= width;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, startX, baselineY);
    g.setColour (colour);
    glyphs.draw (g);
}

void dropShadow (juce::Graphics& g, const juce::Path& shape, float opacityScale, const std::vector<ShadowLayer>& layers,
                 bool clipOutside)
{
    const juce::Graphics::ScopedSaveState saved (g);
    // The clip is set once for all the layers, so no layer or grown band paints inside the shape;
    // shadow that would lie more than 200 units beyond the shape's bounds is cut off.
    if (clipOutside)
        g.reduceClipRegion (outsideOf (shape, kShadowReach));

    for (const auto& layer : layers)
    {
        const auto down = juce::AffineTransform::translation (0.0f, layer.offsetY);
        // With opacityScale 1 the panel layers get the fractions 0.18, 0.12 and 0.08, which
        // alphaByte turns into 46, 31 and 20.
        g.setColour (withAlphaOf (juce::Colours::black, std::min (1.0f, layer.alpha * opacityScale)));

        // Each layer moves its own copy, so every offset is measured from the unmoved shape.
        auto copy = shape;
        copy.applyTransform (down);
        g.fillPath (copy);

        if (layer.growth > 0.0f)
        {
            // The shape grown by g is the shape together with its outline stroked 2 g wide. The
            // stroke's inner half lies on the shape, and how its winding adds to the shape's
            // depends on the shape's direction; so the stroke is filled only outside the shape,
            // which paints the union once whatever the direction.
            juce::Path band;
            juce::PathStrokeType (2.0f * layer.growth, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
                .createStrokedPath (band, shape);
            band.applyTransform (down);

            const juce::Graphics::ScopedSaveState outside (g);
            // The clip margin is growth + 1, one unit more than the band's outer edge reaches, so
            // the band is not cut at the clip's border; the nested save state drops this clip
            // before the next layer.
            g.reduceClipRegion (outsideOf (copy, layer.growth + 1.0f));
            g.fillPath (band);
        }
    }
}

void drawGlassRect (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    constexpr juce::uint8 kFillTop = 0x1A, kFillBottom = 0x09;
    constexpr float kOutlineWidth = 1.2f;
    constexpr juce::uint8 kOutlineTopLeft = 0x73, kOutlineMiddle = 0x14, kOutlineBottomRight = 0x38;
    constexpr double kOutlineMiddlePosition = 0.5;
    // Light along the top edge, dark along the bottom, over the straight part between the corners.
    constexpr float kEdgeLineWidth = 1.5f;
    constexpr float kTopLineDown = 1.0f, kBottomLineUp = 1.5f;
    constexpr juce::uint8 kTopLine = 0x57, kBottomLine = 0x66;

    const juce::Graphics::ScopedSaveState saved (g);
    const auto panel = roundedRect (r, corner);
    // The shadow is painted first, so the translucent fill lies over it, and clipOutside keeps the
    // shadow from showing through that fill.
    dropShadow (g, panel, 1.0f, kPanelShadow, true);

    g.setGradientFill (
        juce::ColourGradient::vertical (whiteA (kFillTop), r.getY(), whiteA (kFillBottom), r.getBottom()));
    g.fillPath (panel);

    // The outline runs corner to corner, brightest at the top-left, faintest in the middle and in
    // between at the bottom-right; a 1.2 stroke on the path lies 0.6 inside and 0.6 outside r.
    juce::ColourGradient outline (whiteA (kOutlineTopLeft), r.getTopLeft(), whiteA (kOutlineBottomRight),
                                  r.getBottomRight(), false);
    outline.addColour (kOutlineMiddlePosition, whiteA (kOutlineMiddle));
    g.setGradientFill (outline);
    g.strokePath (panel, juce::PathStrokeType (kOutlineWidth));

    g.setColour (whiteA (kTopLine));
    g.drawLine (r.getX() + corner, r.getY() + kTopLineDown, r.getRight() - corner, r.getY() + kTopLineDown,
                kEdgeLineWidth);
    g.setColour (blackA (kBottomLine));
    g.drawLine (r.getX() + corner, r.getBottom() - kBottomLineUp, r.getRight() - corner, r.getBottom() - kBottomLineUp,
                kEdgeLineWidth);
}

void fillRim (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    // The gradient spans r's extent along the direction, through r's centre.
    const auto c = r.getCentre();
    // halfSpan is half of r's extent along the direction: a 100 x 40 rectangle gives 0.5 x (13.9 +
    // 39.6), about 26.8, so the gradient spans about 53.5 units through the centre.
    const auto halfSpan = 0.5f
                          * (std::abs (r.getWidth() * kRimDirection.x) + std::abs (r.getHeight() * kRimDirection.y));
    // The constructor already places the first and last stops at 0 and 1, so the loop adds only
    // the five inner ones.
    juce::ColourGradient rim (juce::Colour (kRimStops.front().argb), c - kRimDirection * halfSpan,
                              juce::Colour (kRimStops.back().argb), c + kRimDirection * halfSpan, false);
    for (size_t i = 1; i + 1 < kRimStops.size(); ++i)
        rim.addColour (kRimStops[i].position, juce::Colour (kRimStops[i].argb));

    const juce::Graphics::ScopedSaveState saved (g);
    g.setGradientFill (rim);
    g.fillPath (roundedRect (r, corner));
}

void fillCap (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    constexpr float kRadiusPerHeight = 1.3f;
    const juce::Colour kCentre { 0xFF5A4794 }, kMiddle { 0xFF2D2054 }, kEdge { 0xFF160E2C };
    constexpr double kMiddlePosition = 0.55;
    // The cap's finish: gloss, ring width, ring, line and shade alphas.
    constexpr float kGloss = 0.28f, kRingWidth = 2.0f, kRing = 0.65f, kLine = 0.14f, kShade = 0.5f;

    const juce::Point<float> topMiddle { r.getCentreX(), r.getY() };
    // A radial fill centred on the middle of the top edge, its radius 1.3 times the cap's height:
    // a cap 40 high reaches the edge colour 52 units from that point.
    juce::ColourGradient cap (kCentre, topMiddle, kEdge, topMiddle.translated (kRadiusPerHeight * r.getHeight(), 0.0f),
                              true);
    cap.addColour (kMiddlePosition, kMiddle);
    {
        // The inner scope ends before finishFace, so the cap gradient is dropped and finishFace
        // starts from the caller's state.
        const juce::Graphics::ScopedSaveState saved (g);
        g.setGradientFill (cap);
        g.fillPath (roundedRect (r, corner));
    }
    finishFace (g, r, corner, kGloss, kRingWidth, kRing, kLine, kShade);
}

void finishFace (juce::Graphics& g, juce::Rectangle<float> r, float corner, float glossAlpha, float ringWidth,
                 float ringAlpha, float lineAlpha, float shadeAlpha)
{
    // The gloss: an ellipse centred 12 % down the face, 0.7 W across and 0.55 H down (radii).
    constexpr float kGlossCentreY = 0.12f, kGlossRadiusX = 0.7f, kGlossRadiusY = 0.55f;
    const juce::Colour kRingColour { 0xFF080412 };
    constexpr float kLineGap = 0.5f, kLineWidth = 1.0f;
    constexpr float kShadeStart = 0.55f; // of H from the top

    const juce::Graphics::ScopedSaveState saved (g);
    const auto face = roundedRect (r, corner);
    // All four layers are clipped to the face, so the gloss ellipse and the shade cannot spill
    // past the rounded edges.
    g.reduceClipRegion (face);

    // The gloss is built on a unit circle, white at the centre fading to clear at radius 1, and
    // the transform maps it: scaling makes it an ellipse, translating centres it. A 60 x 40 face
    // gets radii 42 and 22, centred 4.8 below the top.
    const juce::ColourGradient unitGloss (withAlphaOf (juce::Colours::white, glossAlpha), 0.0f, 0.0f,
                                          juce::Colours::white.withAlpha ((juce::uint8) 0), 1.0f, 0.0f, true);
    const auto glossPlace = juce::AffineTransform::scale (kGlossRadiusX * r.getWidth(), kGlossRadiusY * r.getHeight())
                                .translated (r.getCentreX(), r.getY() + kGlossCentreY * r.getHeight());
    g.setFillType (juce::FillType (unitGloss).transformed (glossPlace));
    g.fillPath (face);

    g.setColour (withAlphaOf (kRingColour, ringAlpha));
    // Stroked on r reduced by half its width, with the corner reduced to match, so the whole ring
    // lies inside r.
    g.strokePath (roundedRect (reducedBy (r, ringWidth / 2.0f), reducedCorner (corner, ringWidth / 2.0f)),
                  juce::PathStrokeType (ringWidth));

    g.setColour (withAlphaOf (juce::Colours::white, lineAlpha));
    // The light line's centre lies ringWidth + 0.5 inside r: 2.5 for the cap's ring width of 2.
    g.strokePath (roundedRect (reducedBy (r, ringWidth + kLineGap), reducedCorner (corner, ringWidth + kLineGap)),
                  juce::PathStrokeType (kLineWidth));

    g.setGradientFill (juce::ColourGradient::vertical (blackA (0), r.getY() + kShadeStart * r.getHeight(),
                                                       withAlphaOf (juce::Colours::black, shadeAlpha), r.getBottom()));
    g.fillPath (face);
}

void drawBezel (juce::Graphics& g, juce::Rectangle<float> bounds, float corner, bool hover, bool active)
{
    constexpr float kRimWidth = 1.5f;
    constexpr juce::uint8 kHoverWash = 0x1A;
    constexpr float kActiveWidth = 1.5f;
    constexpr juce::uint8 kActiveRing = 0x59;

    const juce::Graphics::ScopedSaveState saved (g);
    fillRim (g, bounds, corner);
    // The cap is inset by the rim width, so a 1.5 band of rim stays visible around it; the wash
    // below covers only the cap.
    const auto cap = reducedBy (bounds, kRimWidth);
    const auto capCorner = reducedCorner (corner, kRimWidth);
    fillCap (g, cap, capCorner);
    if (hover)
    {
        g.setColour (whiteA (kHoverWash));
        g.fillPath (roundedRect (cap, capCorner));
    }
    if (active)
    {
        // Stroked on its centre line, so that the ring lies within the bounds.
        g.setColour (whiteA (kActiveRing));
        // Reduced by 0.75 with a 1.5 stroke, the ring covers exactly the outermost 1.5 units of
        // the bounds.
        g.strokePath (
            roundedRect (reducedBy (bounds, kActiveWidth / 2.0f), reducedCorner (corner, kActiveWidth / 2.0f)),
            juce::PathStrokeType (kActiveWidth));
    }
}

void drawChip (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool lit, bool hover,
               float textPt, const juce::Colour* textColour)
{
    constexpr float kEdgeLineInset = 0.4f; // of H: the edge lines stop short of the round ends
    constexpr float kShadeStart = 0.55f;   // of H
    constexpr juce::uint8 kLitHoverWash = 0x24, kLitShade = 0x40, kLitTopLine = 0x8C;
    constexpr float kPlainTop = 0.16f, kPlainMiddle = 0.02f, kHoverBoost = 1.5f;
    constexpr double kPlainMiddlePosition = 0.55;
    constexpr juce::uint8 kPlainBottom = 0x2E;
    constexpr juce::uint8 kPlainOutline = 0x38, kHoverOutline = 0x66;
    constexpr juce::uint8 kPlainTopLine = 0x80, kPlainBottomLine = 0x66;
    constexpr float kBaselineDrop = 0.36f; // of the text size, below the middle

    const juce::Graphics::ScopedSaveState saved (g);
    const auto pill = roundedRect (r, r.getHeight() / 2.0f);
    // The edge lines stop 0.4 H short of each end: a chip 24 high runs them from x + 9.6 to right
    // - 9.6, clear of the semicircular ends.
    const auto x1 = r.getX() + kEdgeLineInset * r.getHeight();
    const auto x2 = r.getRight() - kEdgeLineInset * r.getHeight();
    const auto topLineY = r.getY() + 1.0f;
    const auto bottomLineY = r.getBottom() - 1.0f;

    // A lit chip gets the accent fill, an optional hover wash, a dark shade over its lower part
    // and a top line, but no outline or bottom line.
    if (lit)
    {
        g.setGradientFill (accentHorizontal (r));
        g.fillPath (pill);
        if (hover)
        {
            g.setColour (whiteA (kLitHoverWash));
            g.fillPath (pill);
        }
        g.setGradientFill (juce::ColourGradient::vertical (blackA (0), r.getY() + kShadeStart * r.getHeight(),
                                                           blackA (kLitShade), r.getBottom()));
        g.fillPath (pill);
        g.setColour (whiteA (kLitTopLine));
        g.drawLine (x1, topLineY, x2, topLineY, 1.0f);
    }
    else
    {
        // Hover multiplies the white stops' alphas by 1.5, so 0.16 becomes 0.24 (byte 61) and 0.02
        // becomes 0.03 (byte 8); the black bottom stop is unchanged.
        const float k = hover ? kHoverBoost : 1.0f;
        juce::ColourGradient body (withAlphaOf (juce::Colours::white, kPlainTop * k), 0.0f, r.getY(),
                                   blackA (kPlainBottom), 0.0f, r.getBottom(), false);
        body.addColour (kPlainMiddlePosition, withAlphaOf (juce::Colours::white, kPlainMiddle * k));
        g.setGradientFill (body);
        g.fillPath (pill);

        g.setColour (whiteA (hover ? kHoverOutline : kPlainOutline));
        // Reduced by 0.5, the 1-unit outline stays within r.
        g.drawRoundedRectangle (r.reduced (0.5f), r.getHeight() / 2.0f, 1.0f);
        g.setColour (whiteA (kPlainTopLine));
        g.drawLine (x1, topLineY, x2, topLineY, 1.0f);
        g.setColour (blackA (kPlainBottomLine));
        g.drawLine (x1, bottomLineY, x2, bottomLineY, 1.0f);
    }

    const auto colour = textColour != nullptr
                            ? *textColour
                            : (lit ? juce::Colours::white : withAlphaOf (juce::Colours::white, kDimAlpha));
    // A text size of 0 or below gets no extra kerning, which avoids dividing by zero.
    const auto font = VX9Fonts::boldPt (textPt).withExtraKerningFactor (textPt > 0.0f ? 1.0f / textPt : 0.0f);
    drawText (g, text, font, colour, r.getCentreX(), r.getCentreY() + kBaselineDrop * textPt,
              juce::Justification::horizontallyCentred);
}

void strokeGlowPath (juce::Graphics& g, const juce::Path& path, float width, const juce::ColourGradient& gradient)
{
    struct Pass
    {
        float extraWidth;
        float alphaScale;
    };
    // The wide, faint strokes go first and the sharp stroke on top: a path of width 2 gets strokes
    // 10, 6 and 2 wide, and a fully opaque stop is drawn at alpha 26 and then 46 under the full
    // stroke.
    constexpr std::array<Pass, 2> kGlow { { { 8.0f, 0.1f }, { 4.0f, 0.18f } } };

    const juce::Graphics::ScopedSaveState saved (g);
    for (const auto& pass : kGlow)
    {
        g.setGradientFill (withScaledAlphas (gradient, pass.alphaScale));
        g.strokePath (path, curvedRounded (width + pass.extraWidth));
    }
    g.setGradientFill (gradient);
    g.strokePath (path, curvedRounded (width));
}

void drawUndoArrow (juce::Graphics& g, juce::Rectangle<float> bounds, bool redo, juce::Colour colour)
{
    constexpr float kShaftWidth = 1.8f;

    const juce::Graphics::ScopedSaveState saved (g);
    const auto arrow = undoArrowShape (bounds, redo);
    g.setColour (colour);
    // Butt caps end the shaft exactly at its path's ends; the head is filled as its own path.
    g.strokePath (arrow.shaft,
                  juce::PathStrokeType (kShaftWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.fillPath (arrow.head);
}
} // namespace vx9laf
