#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The editor's drawing functions. Each takes the juce::Graphics to draw into first and leaves
    its state (colour, fill, font, clip, transform) as it found it. Units are the component's;
    angles are JUCE's. Message thread, inside paint calls. */
namespace vx9laf
{
/** One layer of a soft shadow: the shape moved down by offsetY, grown by growth and filled
    black at alpha (a fraction). */
struct ShadowLayer
{
    float offsetY;
    float growth;
    float alpha;
};

/** Under the glass panels. */
inline const std::vector<ShadowLayer> kPanelShadow { { 8.0f, 0.0f, 0.18f },
                                                     { 18.0f, 4.0f, 0.12f },
                                                     { 30.0f, 8.0f, 0.08f } };
/** Under round things: knob caps and the meter face. */
inline const std::vector<ShadowLayer> kDiscShadow { { 3.0f, 1.0f, 0.20f },
                                                    { 6.0f, 3.0f, 0.12f },
                                                    { 10.0f, 5.0f, 0.06f } };

/** The corner size every glass panel has. */
inline constexpr float kGlassCorner = 22.0f;

/** One line of text in the colour, without width limit, its baseline at baselineY. x is where the
    line starts, or its middle when the justification is horizontally centred, or its end when it
    is right-aligned. */
void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour, float x,
               float baselineY, juce::Justification justification);

/** A soft shadow under a shape: each layer in order, its alpha scaled by opacityScale (at most 1).
    With clipOutside no shadow paints inside the shape. */
void dropShadow (juce::Graphics& g, const juce::Path& shape, float opacityScale, const std::vector<ShadowLayer>& layers,
                 bool clipOutside);

/** A frosted glass panel over r with its shadow; every caller passes kGlassCorner. */
void drawGlassRect (juce::Graphics& g, juce::Rectangle<float> r, float corner);

/** A metallic rim: the rounded rectangle filled with a bright-dark-bright gradient leaning 8 degrees. */
void fillRim (juce::Graphics& g, juce::Rectangle<float> r, float corner);

/** A dark glossy cap: a violet radial fill from the middle of the top edge, finished by finishFace. */
void fillCap (juce::Graphics& g, juce::Rectangle<float> r, float corner);

/** Gloss, inner ring, light line and shading over a face (alphas are fractions; ringWidth in units). */
void finishFace (juce::Graphics& g, juce::Rectangle<float> r, float corner, float glossAlpha, float ringWidth,
                 float ringAlpha, float lineAlpha, float shadeAlpha);

/** A button body over a component's local bounds: rim and cap, a light wash when hover, a light
    ring when active. */
void drawBezel (juce::Graphics& g, juce::Rectangle<float> bounds, float corner, bool hover, bool active);

/** A pill chip over r with its text centred: lit chips wear the accent gradient. textPt is the
    text size in points; textColour overrides the text's colour when not null. */
void drawChip (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool lit, bool hover,
               float textPt, const juce::Colour* textColour);

/** A path stroked with the gradient and a soft glow of it (two wider, fainter strokes). */
void strokeGlowPath (juce::Graphics& g, const juce::Path& path, float width, const juce::ColourGradient& gradient);

/** The curved undo arrow, or the redo arrow, for a button's local bounds, in the colour. */
void drawUndoArrow (juce::Graphics& g, juce::Rectangle<float> bounds, bool redo, juce::Colour colour);
} // namespace vx9laf
