// What the editor draws of its own, back to front: the cached backdrop, the maker's name and the
// title, the drive glow, the glass panels, the meter face with its captions, the gain-reduction
// ring and readouts, the level history with its range badge, the meters, and over the children
// Learn's progress and hint.

#include "ui/PluginEditor.h"

#include "plugin/ParameterIds.h"
#include "plugin/VX9Fonts.h"
#include "ui/ColourRules.h"
#include "ui/Drawing.h"
#include "ui/EditorDisplay.h"
#include "ui/EditorDrawing.h"
#include "ui/MeterOpening.h"
#include "ui/Palette.h"

namespace
{
using vx9laf::whiteA;

const juce::String kBrand { "SOLVANE" };
constexpr float kBrandPt = 13.0f;
constexpr float kBrandKerning = 5.0f / 13.0f;
constexpr juce::uint8 kBrandAlpha = 0xBD;

const juce::String kTitleName { "VX-9" };
const juce::String kTitleRest { "Adaptive Compressor" };
constexpr float kTitlePt = 18.0f;
constexpr float kTitleGap = 10.0f; ///< between the name and the rest
constexpr juce::uint8 kTitleRestAlpha = 0xB2;

/** Captions, scale numbers and hints share this faint white. */
constexpr juce::uint8 kCaptionAlpha = 0x85;
constexpr float kSectionPt = 12.0f;
constexpr float kSectionKerning = 0.25f;
constexpr float kKnobCaptionKerning = 0.125f;
/** Captions of controls that do nothing at present (drive off, release under auto release). */
constexpr juce::uint8 kInactiveCaptionAlpha = 0x42;
constexpr juce::uint8 kDividerAlpha = 0x26;
constexpr float kSmallPt = 11.0f;

// Bypass: the backdrop dims under a veil and everything below the title fades.
constexpr float kBypassBackdropOpacity = 0.45f;
constexpr juce::uint8 kBypassVeilAlpha = 0x59;
constexpr float kBypassOpacity = 0.4f;
/** The BYPASSED badge: amber capitals on a pill of the pop-up colour, its baseline placed as a
    chip's (0.36 of the text size below the middle). */
const juce::String kBypassedText { "BYPASSED" };
constexpr float kBypassBadgePt = 12.0f;
constexpr float kBypassBadgeKerning = 0.2f;
constexpr float kBypassBadgeFillAlpha = 0.9f, kBypassBadgeOutlineAlpha = 0.55f;
constexpr float kBypassBadgeBaselineDrop = 0.36f;

/** A badge's pill: filled, then outlined one unit wide, the outline inset by outlineInset. */
void paintBadgePill (juce::Graphics& g, juce::Rectangle<float> badge, juce::Colour fill, juce::Colour outline,
                     float outlineInset)
{
    const float corner = badge.getHeight() / 2.0f;
    g.setColour (fill);
    g.fillRoundedRectangle (badge, corner);
    g.setColour (outline);
    g.drawRoundedRectangle (badge.reduced (outlineInset), corner - outlineInset, 1.0f);
}

// The drive glow: three outlines around the right panel, widest and faintest first.
constexpr float kDriveGlowGrowth = 2.0f;
constexpr float kDriveGlowCorner = 23.0f;
struct GlowStroke
{
    juce::uint8 alpha;
    float width;
};
constexpr std::array<GlowStroke, 3> kDriveGlowStrokes { { { 0x12, 9.0f }, { 0x1F, 6.0f }, { 0x8C, 3.0f } } };

// The meter face: a rimmed disc with a violet radial fill.
constexpr float kFaceShadowScale = 1.5f;
constexpr float kFaceInset = 5.0f;
const juce::Colour kFaceInner { juce::Colour::fromRGBA (70, 46, 126, 245) };
const juce::Colour kFaceOuter { juce::Colour::fromRGBA (18, 10, 36, 250) };
constexpr double kFaceOuterStop = 0.74;
/** The fill's edge point, as fractions of kFaceGradientReach from the disc's centre. */
constexpr float kFaceGradientX = 0.7f, kFaceGradientY = 0.3f, kFaceGradientReach = 230.0f;
constexpr float kFaceGloss = 0.12f, kFaceRingWidth = 3.0f, kFaceRingAlpha = 0.6f, kFaceLineAlpha = 0.12f,
                kFaceShadeAlpha = 0.6f;

// The gain-reduction ring.
constexpr float kRingWidth = 8.0f;
constexpr juce::uint8 kRingTrackAlpha = 0x24;
constexpr std::array<int, 5> kScaleMarksDb { 0, 5, 10, 15, 20 };
constexpr float kScaleDropY = 4.0f; ///< the scale numbers sit this far below their angle's point

// The readouts under the ring.
constexpr float kReadoutPt = 46.0f;
constexpr float kReadoutUnitPt = 12.0f;
constexpr float kReadoutUnitKerning = 1.0f / 6.0f;
constexpr juce::uint8 kReadoutUnitAlpha = 0x99;
constexpr float kReadoutUnitGap = 8.0f;
constexpr float kReadoutRise = 4.0f; ///< the readout's baseline above the meter centre
/** The number's glow: four copies at each offset, the far ones fainter. */
struct GlowCopy
{
    float offset;
    juce::uint8 alpha;
};
constexpr std::array<GlowCopy, 2> kReadoutGlow { { { 2.4f, 26 }, { 1.2f, 41 } } };
const juce::Colour kReadoutGlowColour { juce::Colour::fromRGB (236, 72, 153) };

constexpr float kTargetKerning = 1.2f / 11.0f;
constexpr float kTargetLabelAlpha = 0.52f;
constexpr float kTargetValueAlpha = 0.95f;
constexpr float kTargetDetachedFade = 0.55f;
constexpr float kTargetGap = 6.0f;

// Learn's percentage over the ring.
constexpr float kPercentUnitPt = 16.0f;
constexpr float kPercentGap = 4.0f;
constexpr float kPercentRise = 2.0f;
constexpr juce::uint8 kLearnHintAlpha = 0xBD;

// The level history.
constexpr juce::uint8 kOutputFillTopAlpha = 0x9E;
constexpr juce::uint8 kOutputFillBottomAlpha = 0x1F;
constexpr juce::uint8 kReductionBandAlpha = 0x73;
constexpr juce::uint8 kGainBandAlpha = 0x8C;
constexpr juce::uint8 kInputLineAlpha = 0x52;
constexpr float kInputLineWidth = 1.0f;
constexpr float kReductionLineGlowWidth = 6.0f, kReductionLineGlowAlpha = 0.2f, kReductionLineWidth = 2.4f;
constexpr float kReductionLineHeadroom = 6.0f; ///< the line may rise this far above the plot
constexpr juce::uint8 kThresholdAlpha = 0x66;
constexpr float kThresholdWidth = 1.0f;
constexpr float kThresholdDash = 4.0f, kThresholdGap = 6.0f;
constexpr float kThresholdCaptionKerning = 1.5f / 11.0f;
constexpr float kThresholdCaptionRise = 6.0f;
/** Where the threshold's dashes and letters lie on the light output fill, a dark edge this wide
    round them keeps them readable: dark enough that the letters keep a contrast of 3:1 or more
    with it where the fill is lightest. */
constexpr float kThresholdEdge = 1.0f;
constexpr juce::uint8 kThresholdEdgeAlpha = 0xD9;

// The range badge.
constexpr float kBadgeFillAlpha = 0.9f, kBadgeOutlineAlpha = 0.2f, kBadgeTextAlpha = 0.74f;
constexpr float kBadgeKerning = 0.5f / 11.0f;
constexpr float kBadgeTextDrop = 4.0f; ///< baseline below the badge's middle

// The meters.
constexpr float kMeterCorner = 5.0f;
constexpr juce::uint8 kMeterTopAlpha = 0x73, kMeterBottomAlpha = 0x33, kMeterHighlightAlpha = 0x1F;
constexpr float kMeterHighlightInset = 4.0f;
constexpr float kMinLitHeight = 0.5f;
constexpr double kMeterPinkStop = 0.8;
struct LitLayer
{
    float growth, corner, alphaScale;
};
constexpr std::array<LitLayer, 3> kMeterLitLayers {
    { { 3.0f, 8.0f, 0.21f }, { 1.5f, 6.5f, 0.35f }, { 0.0f, 5.0f, 1.0f } }
};
constexpr float kClipCorner = 2.0f;
constexpr juce::uint8 kClipOffAlpha = 0x29;
constexpr float kClipOutlineLightening = 1.0f / 3.0f;

// The backdrop: five soft glows under a vignette.
struct Glow
{
    juce::Point<float> centre;
    float radius;
    juce::uint32 argb;
    float alpha;
};
const std::array<Glow, 5> kBackdropGlows { {
    { { 480.0f, -10.0f }, 260.0f, 0xFFFFD6F0, 0.16f },
    { { 170.0f, 130.0f }, 230.0f, 0xFF5A35C8, 0.8f },
    { { 900.0f, 560.0f }, 190.0f, 0xFF9C2E63, 0.42f },
    { { 660.0f, 30.0f }, 130.0f, 0xFFC9792F, 0.42f },
    { { 420.0f, 580.0f }, 200.0f, 0xFF2D2290, 0.7f },
} };
constexpr float kVignetteRadius = 720.0f;
constexpr double kVignetteClearStop = 0.55;
constexpr juce::uint8 kVignetteAlpha = 0x73;
/** The vignette's circle squeezed into an ellipse about this point. */
constexpr float kVignetteCentreX = 432.0f, kVignetteCentreY = 216.0f, kVignetteSquash = 0.5625f;

juce::Font brandFont()
{
    return VX9Fonts::boldPt (kBrandPt).withExtraKerningFactor (kBrandKerning);
}

juce::Rectangle<float> designArea()
{
    return { 0.0f, 0.0f, (float) vx9ui::EditorSize::kDesignWidth, (float) vx9ui::EditorSize::kDesignHeight };
}

/** The point at a ring angle (degrees clockwise from straight up) and radius about a centre. */
juce::Point<float> onRing (juce::Point<float> centre, float radius, float degrees)
{
    return centre.getPointOnCircumference (radius, juce::degreesToRadians (degrees));
}

/** Where a scale number stands: centred on its angle's point at the scale's radius, its
    baseline kScaleDropY lower. */
juce::Point<float> scaleMarkAnchor (juce::Point<float> centre, float scaleRadius, int db)
{
    return onRing (centre, scaleRadius, vx9ui::ringDegrees ((float) db / vx9ui::kRingFullScaleDb))
        .translated (0.0f, kScaleDropY);
}

juce::Font scaleFont()
{
    return VX9Fonts::boldPt (kSmallPt);
}

juce::Path ringArc (juce::Point<float> centre, float radius, float fromDegrees, float toDegrees)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, juce::degreesToRadians (fromDegrees),
                       juce::degreesToRadians (toDegrees), true);
    return arc;
}

/** An arc of the ring from its start to the fraction of its sweep, in the accent's glow. */
void paintRingValue (juce::Graphics& g, juce::Point<float> centre, float radius, float fraction)
{
    const auto arc = ringArc (centre, radius, vx9ui::kRingStartDegrees, vx9ui::ringDegrees (fraction));
    vx9laf::strokeGlowPath (g, arc, kRingWidth, vx9laf::accentDiagonal (arc.getBounds()));
}

/** Two texts side by side, gap apart, centred as a pair on x; returns where the first starts. */
float pairStart (const juce::Font& first, const juce::String& a, const juce::Font& second, const juce::String& b,
                 float gap, float centreX)
{
    return centreX - (first.getStringWidthFloat (a) + gap + second.getStringWidthFloat (b)) / 2.0f;
}

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

/** A dark edge round the threshold's letters and dashes where they lie on the output's light
    fill, outside the marks only: there they stand in a dark outline, and elsewhere (and the marks
    themselves) look as they do on the bare panel. */
void paintDarkEdge (juce::Graphics& g, const juce::Path& fill, const juce::Path& letters, juce::Line<float> line,
                    const float (&dashes)[2])
{
    if (fill.isEmpty())
        return;

    juce::Path marks;
    juce::Path guide;
    guide.startNewSubPath (line.getStart());
    guide.lineTo (line.getEnd());
    juce::PathStrokeType (kThresholdWidth).createDashedStroke (marks, guide, dashes, 2);
    marks.addPath (letters);

    // Everything round the marks: their surroundings grown by the edge, with the marks cut out.
    juce::Path outside (marks);
    outside.addRectangle (marks.getBounds().expanded (2.0f * kThresholdEdge));
    outside.setUsingNonZeroWinding (false);

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (fill);
    g.reduceClipRegion (outside);
    g.setColour (vx9laf::blackA (kThresholdEdgeAlpha));
    g.strokePath (marks, roundStroke (2.0f * kThresholdEdge));
}

/** The level shapes of the history: a line through every slot (silent slots at the bottom),
    closed to the plot's top and to its bottom. */
struct LevelShapes
{
    juce::Path above, below;
};

LevelShapes levelShapes (const vx9ui::HistoryView& view, const std::vector<vx9::HistoryEntry>& slots, bool output)
{
    const auto& p = view.plot;
    juce::Path line;
    for (int k = 0; k < view.count; ++k)
    {
        const int age = view.count - 1 - k;
        const float level = output ? slots[(size_t) k].outputDb : slots[(size_t) k].inputDb;
        const float y = vx9ui::HistoryView::hasSignal (level) ? view.y (level) : p.getBottom();
        if (k == 0)
            line.startNewSubPath (view.x (age), y);
        else
            line.lineTo (view.x (age), y);
    }
    const float left = view.x (view.count - 1), right = view.x (0);
    LevelShapes shapes { line, line };
    shapes.above.lineTo (right, p.getY());
    shapes.above.lineTo (left, p.getY());
    shapes.above.closeSubPath();
    shapes.below.lineTo (right, p.getBottom());
    shapes.below.lineTo (left, p.getBottom());
    shapes.below.closeSubPath();
    return shapes;
}

/** The history's slots that the view shows, oldest first; the gap's slots are silence. */
std::vector<vx9::HistoryEntry> historySlots (const vx9ui::HistoryView& view, const vx9::LevelHistory& history)
{
    std::vector<vx9::HistoryEntry> slots ((size_t) view.count);
    for (int k = 0; k < view.count; ++k)
    {
        const int ring = view.ringSlot (view.count - 1 - k);
        if (ring >= 0)
            slots[(size_t) k] = history.read (ring);
    }
    return slots;
}

/** Whether slot k (oldest first) holds a signal at the output or at the input. */
bool hasSignalAt (const std::vector<vx9::HistoryEntry>& slots, int k, bool output)
{
    const auto& slot = slots[(size_t) k];
    return vx9ui::HistoryView::hasSignal (output ? slot.outputDb : slot.inputDb);
}

/** The output as steps, one per slot with a signal, each run of them closed down to the plot's
    bottom. */
juce::Path outputSteps (const vx9ui::HistoryView& view, const std::vector<vx9::HistoryEntry>& slots)
{
    juce::Path area;
    const float bottom = view.plot.getBottom();
    const float half = view.halfStep();
    for (int k = 0; k < view.count; ++k)
    {
        if (! hasSignalAt (slots, k, true))
            continue;
        const float x = view.x (view.count - 1 - k);
        const float y = view.y (slots[(size_t) k].outputDb);
        if (k == 0 || ! hasSignalAt (slots, k - 1, true))
        {
            area.startNewSubPath (x - half, bottom);
            area.lineTo (x - half, y);
        }
        else
        {
            area.lineTo (x - half, y);
        }
        area.lineTo (x + half, y);
        if (k == view.count - 1 || ! hasSignalAt (slots, k + 1, true))
        {
            area.lineTo (x + half, bottom);
            area.closeSubPath();
        }
    }
    return area;
}

/** The input line and the gain-reduction line of the history. */
struct HistoryLines
{
    juce::Path input, reduction;
};

/** Both lines through the slots, broken where the input is silent. */
HistoryLines historyLines (const vx9ui::HistoryView& view, const std::vector<vx9::HistoryEntry>& slots)
{
    HistoryLines lines;
    for (int k = 0; k < view.count; ++k)
    {
        if (! hasSignalAt (slots, k, false))
            continue;
        const float x = view.x (view.count - 1 - k);
        const juce::Point<float> in { x, view.y (slots[(size_t) k].inputDb) };
        const juce::Point<float> gr { x, view.gainReductionY (slots[(size_t) k].gainReductionDb) };
        const bool starts = k == 0 || ! hasSignalAt (slots, k - 1, false);
        if (starts)
        {
            lines.input.startNewSubPath (in);
            lines.reduction.startNewSubPath (gr);
        }
        else
        {
            lines.input.lineTo (in);
            lines.reduction.lineTo (gr);
        }
    }
    return lines;
}
} // namespace

int VX9AudioProcessorEditor::brandWidth()
{
    return juce::roundToInt (brandFont().getStringWidthFloat (kBrand));
}

const juce::Image& VX9AudioProcessorEditor::background (juce::Graphics& g)
{
    const float pixelScale = designScale * g.getInternalContext().getPhysicalPixelScaleFactor();
    const int width = juce::roundToInt ((float) vx9ui::EditorSize::kDesignWidth * pixelScale);
    const int height = juce::roundToInt ((float) vx9ui::EditorSize::kDesignHeight * pixelScale);
    if (backgroundImage.isValid() && backgroundImage.getWidth() == width && backgroundImage.getHeight() == height)
        return backgroundImage;

    backgroundImage = juce::Image (juce::Image::ARGB, std::max (width, 1), std::max (height, 1), true);
    juce::Graphics ig (backgroundImage);
    ig.addTransform (juce::AffineTransform::scale ((float) width / designArea().getWidth(),
                                                   (float) height / designArea().getHeight()));
    ig.setColour (vx9laf::bgBase);
    ig.fillRect (designArea());
    for (const auto& glow : kBackdropGlows)
        paintGlow (ig, glow.centre, glow.radius, juce::Colour (glow.argb), glow.alpha);

    juce::ColourGradient vignette (juce::Colours::transparentBlack, 0.0f, 0.0f, vx9laf::blackA (kVignetteAlpha),
                                   kVignetteRadius, 0.0f, true);
    vignette.addColour (kVignetteClearStop, juce::Colours::transparentBlack);
    juce::FillType vignetteFill (vignette);
    vignetteFill.transform =
        juce::AffineTransform::scale (1.0f, kVignetteSquash).translated (kVignetteCentreX, kVignetteCentreY);
    ig.setFillType (vignetteFill);
    ig.fillRect (designArea());
    return backgroundImage;
}

void VX9AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (vx9laf::bgBase);
    // The backdrop's size follows the context's own pixel scale, before the design transform.
    const auto& backdrop = background (g);

    g.saveState();
    // Shadows and glows stay on the pixels the design covers: a window of another proportion
    // shows plain bars beside it.
    g.reduceClipRegion (designArea().transformedBy (designTransform).getSmallestIntegerContainer());
    g.addTransform (designTransform);
    paintBackdrop (g, backdrop);
    paintTitleRow (g);

    // While bypassed, everything below the title shows faded.
    if (bypassShown)
        g.beginTransparencyLayer (kBypassOpacity);

    if (driveOnShown)
        paintDriveGlow (g);
    vx9laf::drawGlassRect (g, layout.leftPanel.toFloat(), vx9laf::kGlassCorner);
    vx9laf::drawGlassRect (g, layout.rightPanel.toFloat(), vx9laf::kGlassCorner);
    paintMeterFace (g);
    paintCaptions (g);
    paintGainReductionRing (g);
    paintReadouts (g);

    vx9laf::drawGlassRect (g, layout.bottomPanel.toFloat(), vx9laf::kGlassCorner);
    paintLevelHistory (g);
    paintRangeBadge (g);
    paintMeter (g, layout.inMeterBar, layout.inClipLed, layout.inLabelPos, vx9ui::meterFraction (inputPeakShown),
                inputClipShown, "IN");
    paintMeter (g, layout.outMeterBar, layout.outClipLed, layout.outLabelPos, vx9ui::meterFraction (outputPeakShown),
                outputClipShown, "OUT");

    if (bypassShown)
    {
        g.endTransparencyLayer();
        paintBypassBadge (g);
    }
    g.restoreState();
}

void VX9AudioProcessorEditor::paintBackdrop (juce::Graphics& g, const juce::Image& backdrop)
{
    // While bypassed, the backdrop dims under a veil.
    if (bypassShown)
    {
        g.setOpacity (kBypassBackdropOpacity);
        g.drawImage (backdrop, designArea());
        g.setOpacity (1.0f);
        g.setColour (vx9laf::bgBase.withAlpha (kBypassVeilAlpha));
        g.fillRect (designArea());
    }
    else
    {
        g.drawImage (backdrop, designArea());
    }
}

void VX9AudioProcessorEditor::paintTitleRow (juce::Graphics& g)
{
    vx9laf::drawText (g, kBrand, brandFont(), whiteA (kBrandAlpha), (float) layout.brandPos.x,
                      (float) layout.brandPos.y, juce::Justification::left);

    // The title: the name and the rest, centred as a pair.
    const auto nameFont = VX9Fonts::boldPt (kTitlePt);
    const auto restFont = VX9Fonts::regularPt (kTitlePt);
    const float titleX = pairStart (nameFont, kTitleName, restFont, kTitleRest, kTitleGap,
                                    (float) layout.titleCentre.x);
    const auto titleBaseline = (float) layout.titleCentre.y;
    vx9laf::drawText (g, kTitleName, nameFont, juce::Colours::white, titleX, titleBaseline, juce::Justification::left);
    vx9laf::drawText (g, kTitleRest, restFont, whiteA (kTitleRestAlpha),
                      titleX + nameFont.getStringWidthFloat (kTitleName) + kTitleGap, titleBaseline,
                      juce::Justification::left);
}

void VX9AudioProcessorEditor::paintDriveGlow (juce::Graphics& g)
{
    const auto glowRect = layout.rightPanel.toFloat().expanded (kDriveGlowGrowth);
    for (const auto& stroke : kDriveGlowStrokes)
    {
        g.setColour (vx9laf::driveGlow.withAlpha (stroke.alpha));
        g.drawRoundedRectangle (glowRect, kDriveGlowCorner, stroke.width);
    }
}

void VX9AudioProcessorEditor::paintMeterFace (juce::Graphics& g)
{
    // A rimmed disc with its shadow, the violet radial fill, and the face's gloss and rings.
    const auto centre = layout.meterCentre.toFloat();
    const auto faceRadius = (float) layout.meterFaceRadius;
    const auto face = juce::Rectangle<float> (2.0f * faceRadius, 2.0f * faceRadius).withCentre (centre);
    juce::Path faceOutline;
    faceOutline.addEllipse (face);
    vx9laf::dropShadow (g, faceOutline, kFaceShadowScale, vx9laf::kDiscShadow, false);
    vx9laf::fillRim (g, face, faceRadius);
    const auto inner = face.reduced (kFaceInset);
    {
        juce::ColourGradient fill (kFaceInner, centre, kFaceOuter,
                                   centre + juce::Point<float> (kFaceGradientX, kFaceGradientY) * kFaceGradientReach,
                                   true);
        fill.addColour (kFaceOuterStop, kFaceOuter);
        g.setGradientFill (fill);
        g.fillEllipse (inner);
    }
    vx9laf::finishFace (g, inner, inner.getWidth() / 2.0f, kFaceGloss, kFaceRingWidth, kFaceRingAlpha, kFaceLineAlpha,
                        kFaceShadeAlpha);
}

void VX9AudioProcessorEditor::paintCaptions (juce::Graphics& g)
{
    // The section titles, the drive's divider, and each knob's caption (dimmed while the knob
    // does nothing).
    const auto sectionFont = VX9Fonts::boldPt (kSectionPt).withExtraKerningFactor (kSectionKerning);
    for (const auto& [text, at] :
         { std::pair { "COMPRESSOR", layout.compressorTitlePos }, std::pair { "DRIVE", layout.driveTitlePos },
           std::pair { "OUTPUT", layout.outputTitlePos } })
        vx9laf::drawText (g, text, sectionFont, whiteA (kCaptionAlpha), (float) at.x, (float) at.y,
                          juce::Justification::left);
    g.setColour (whiteA (kDividerAlpha));
    g.drawLine (juce::Line<int> (layout.driveDividerStart, layout.driveDividerEnd).toFloat(), 1.0f);

    const auto captionFont = VX9Fonts::boldPt (kSectionPt).withExtraKerningFactor (kKnobCaptionKerning);
    for (const auto& row : rows)
    {
        const bool inactive = (&row == &driveRow && ! driveOnShown)
                              || (&row == &releaseRow && ! releaseRow.knob.isEnabled());
        vx9laf::drawText (g, row.name, captionFont, whiteA (inactive ? kInactiveCaptionAlpha : kCaptionAlpha),
                          (float) row.labelPos.x, (float) row.labelPos.y, juce::Justification::horizontallyCentred);
    }
}

void VX9AudioProcessorEditor::paintGainReductionRing (juce::Graphics& g)
{
    const auto centre = layout.meterCentre.toFloat();
    const auto radius = (float) layout.markerRadius;

    g.setColour (whiteA (kRingTrackAlpha));
    g.strokePath (ringArc (centre, radius, vx9ui::kRingStartDegrees, vx9ui::ringDegrees (1.0f)),
                  juce::PathStrokeType (kRingWidth, juce::PathStrokeType::curved));

    if (const float fraction = vx9ui::ringFraction (grShown, vx9ui::kRingFullScaleDb); fraction > 0.0f)
        paintRingValue (g, centre, radius, fraction);

    for (const int db : kScaleMarksDb)
    {
        const auto at = scaleMarkAnchor (centre, (float) layout.scaleRadius, db);
        vx9laf::drawText (g, juce::String (db), scaleFont(), whiteA (kCaptionAlpha), at.x, at.y,
                          juce::Justification::horizontallyCentred);
    }
}

void VX9AudioProcessorEditor::paintReadouts (juce::Graphics& g)
{
    const auto centre = layout.meterCentre.toFloat();
    const bool learning = learnButton.getToggleState();

    // Learn's percentage takes the gain-reduction readout's place while it runs.
    if (! learning)
    {
        const juce::String value (grShown, 1);
        const juce::String unit ("dB GR");
        const auto valueFont = VX9Fonts::regularPt (kReadoutPt);
        const auto unitFont = VX9Fonts::boldPt (kReadoutUnitPt).withExtraKerningFactor (kReadoutUnitKerning);
        const float x = pairStart (valueFont, value, unitFont, unit, kReadoutUnitGap, centre.x);
        const float baseline = centre.y - kReadoutRise;
        for (const auto& glow : kReadoutGlow)
            for (const auto offset :
                 { juce::Point<float> (-glow.offset, 0.0f), juce::Point<float> (glow.offset, 0.0f),
                   juce::Point<float> (0.0f, -glow.offset), juce::Point<float> (0.0f, glow.offset) })
                vx9laf::drawText (g, value, valueFont, kReadoutGlowColour.withAlpha (glow.alpha), x + offset.x,
                                  baseline + offset.y, juce::Justification::left);
        vx9laf::drawText (g, value, valueFont, juce::Colours::white, x, baseline, juce::Justification::left);
        vx9laf::drawText (g, unit, unitFont, whiteA (kReadoutUnitAlpha),
                          x + valueFont.getStringWidthFloat (value) + kReadoutUnitGap, baseline,
                          juce::Justification::left);
    }

    if (const auto target = processor.targetView(); target.available)
    {
        const float k = target.detached ? kTargetDetachedFade : 1.0f;
        const juce::String label ("TARGET");
        const auto value = juce::String (target.viewDb, 1) + " dB";
        const auto font = VX9Fonts::boldPt (kSmallPt).withExtraKerningFactor (kTargetKerning);
        const float x = pairStart (font, label, font, value, kTargetGap, (float) layout.targetReadoutPos.x);
        const auto baseline = (float) layout.targetReadoutPos.y;
        vx9laf::drawText (g, label, font, juce::Colours::white.withAlpha (kTargetLabelAlpha * k), x, baseline,
                          juce::Justification::left);
        vx9laf::drawText (g, value, font, vx9laf::amber.withAlpha (kTargetValueAlpha * k),
                          x + font.getStringWidthFloat (label) + kTargetGap, baseline, juce::Justification::left);
    }

    // The source caption; Learn's hint takes its place while it runs.
    if (! learning)
        drawHint (g,
                  captionLayout.layout (
                      [this] { return hintRoom(); }, (float) layout.hintBaseline, (float) layout.hintLineStep,
                      vx9ui::nameForms (sourceButton.getButtonText().replace ("  ", " ")), hintFont()),
                  whiteA (kCaptionAlpha));
}

vx9ui::HintRoom VX9AudioProcessorEditor::hintRoom() const
{
    vx9ui::MeterOpening opening;
    opening.centre = layout.meterCentre.toFloat();
    opening.faceRadius = (float) layout.meterFaceRadius - kFaceInset - kFaceRingWidth;
    opening.ringRadius = (float) layout.markerRadius;
    opening.ringHalfWidth = kRingWidth / 2.0f;
    opening.ringEndDegrees = vx9ui::ringDegrees (1.0f);
    const auto font = scaleFont();
    for (const int db : kScaleMarksDb)
    {
        const juce::String text (db);
        const auto at = scaleMarkAnchor (opening.centre, (float) layout.scaleRadius, db);
        opening.marks.push_back (
            vx9ui::inkBounds (font, text).translated (at.x - font.getStringWidthFloat (text) / 2.0f, at.y));
    }
    opening.top = (float) layout.learnButton.getBottom();
    return { opening.centre.x, [opening] (float top, float bottom) { return opening.halfWidth (top, bottom); } };
}

void VX9AudioProcessorEditor::paintLevelHistory (juce::Graphics& g)
{
    const auto plot = layout.historyPlot.toFloat();
    const auto& meters = processor.meters();
    const auto& history = meters.history();
    const auto view = vx9ui::makeHistoryView (plot, historyRangeDb, vx9ui::historyGap (meters.resumeTimeMs(), nowMs()),
                                              history.written());
    juce::Path outputFill;
    if (view.drawable())
    {
        const auto slots = historySlots (view, history);
        outputFill = outputSteps (view, slots);
        {
            // Nothing of the history leaves the plot (only the gain-reduction line may rise a
            // little above it, see paintHistoryLines).
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (layout.historyPlot);
            paintOutputArea (g, view, slots);
            paintLevelBands (g, view, slots);
        }
        paintHistoryLines (g, view, slots);
    }
    paintThresholdLine (g, view, outputFill);
}

void VX9AudioProcessorEditor::paintOutputArea (juce::Graphics& g, const vx9ui::HistoryView& view,
                                               const std::vector<vx9::HistoryEntry>& slots)
{
    // The output's steps, filled with a white that fades towards the bottom.
    const auto& plot = view.plot;
    g.setGradientFill (juce::ColourGradient::vertical (whiteA (kOutputFillTopAlpha), plot.getY(),
                                                       whiteA (kOutputFillBottomAlpha), plot.getBottom()));
    g.fillPath (outputSteps (view, slots));
}

void VX9AudioProcessorEditor::paintLevelBands (juce::Graphics& g, const vx9ui::HistoryView& view,
                                               const std::vector<vx9::HistoryEntry>& slots)
{
    // Between the lines: reduction (input above output) in pink, gain (output above input) in violet.
    const auto input = levelShapes (view, slots, false);
    const auto output = levelShapes (view, slots, true);
    for (const auto& [clip, fill, colour] :
         { std::tuple { &output.above, &input.below, vx9laf::pink.withAlpha (kReductionBandAlpha) },
           std::tuple { &input.above, &output.below, vx9laf::violet.withAlpha (kGainBandAlpha) } })
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (*clip);
        g.setColour (colour);
        g.fillPath (*fill);
    }
}

void VX9AudioProcessorEditor::paintHistoryLines (juce::Graphics& g, const vx9ui::HistoryView& view,
                                                 const std::vector<vx9::HistoryEntry>& slots)
{
    // The input line faint and thin; the gain-reduction line in the accent with a glow, free to
    // rise a little above the plot.
    const auto& plot = view.plot;
    const auto lines = historyLines (view, slots);
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (layout.historyPlot);
        g.setColour (whiteA (kInputLineAlpha));
        g.strokePath (lines.input, roundStroke (kInputLineWidth));
    }

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (plot.withTop (plot.getY() - kReductionLineHeadroom).getSmallestIntegerContainer());
    const auto gradient = vx9laf::accentGradient (plot.getTopLeft(), plot.getTopRight());
    g.setGradientFill (vx9laf::withScaledAlphas (gradient, kReductionLineGlowAlpha));
    g.strokePath (lines.reduction, roundStroke (kReductionLineGlowWidth));
    g.setGradientFill (gradient);
    g.strokePath (lines.reduction, roundStroke (kReductionLineWidth));
}

void VX9AudioProcessorEditor::paintThresholdLine (juce::Graphics& g, const vx9ui::HistoryView& view,
                                                  const juce::Path& outputFill)
{
    // The threshold across the plot, with its caption at the right, above the line where it
    // fits, else below it; all of it in the plot.
    const auto& plot = view.plot;
    if (plot.getWidth() <= 0.0f)
        return;

    const float threshold = processor.plainValue (IDs::threshold);
    const juce::String caption = "THRESHOLD " + juce::String (threshold, 1) + " dB";
    const auto font = VX9Fonts::boldPt (kSmallPt).withExtraKerningFactor (kThresholdCaptionKerning);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, caption, plot.getRight() - font.getStringWidthFloat (caption), 0.0f);
    juce::Path letters;
    glyphs.createPath (letters);
    const auto marks = vx9ui::thresholdMarks (view, threshold, kThresholdWidth, kThresholdCaptionRise,
                                              letters.getBounds().expanded (kThresholdEdge));
    letters.applyTransform (juce::AffineTransform::translation (0.0f, marks.captionBaseline));

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (layout.historyPlot);
    const juce::Line<float> line { plot.getX(), marks.lineY, plot.getRight(), marks.lineY };
    const float dashes[] = { kThresholdDash, kThresholdGap };
    paintDarkEdge (g, outputFill, letters, line, dashes);

    g.setColour (whiteA (kThresholdAlpha));
    g.drawDashedLine (line, dashes, 2, kThresholdWidth);
    vx9laf::drawText (g, caption, font, whiteA (kCaptionAlpha), plot.getRight(), marks.captionBaseline,
                      juce::Justification::right);
}

void VX9AudioProcessorEditor::paintRangeBadge (juce::Graphics& g)
{
    const float k = vx9ui::rangeBadgeStrength (nowMs() - rangeChangedMs);
    if (k <= 0.0f)
        return;
    const auto badge = layout.rangeBadge.toFloat();
    paintBadgePill (g, badge, vx9laf::popupBase.withAlpha (kBadgeFillAlpha * k),
                    juce::Colours::white.withAlpha (kBadgeOutlineAlpha * k), 0.0f);
    vx9laf::drawText (g, juce::String (historyRangeDb) + " dB",
                      VX9Fonts::boldPt (kSmallPt).withExtraKerningFactor (kBadgeKerning),
                      juce::Colours::white.withAlpha (kBadgeTextAlpha * k), badge.getCentreX(),
                      badge.getCentreY() + kBadgeTextDrop, juce::Justification::horizontallyCentred);
}

void VX9AudioProcessorEditor::paintBypassBadge (juce::Graphics& g)
{
    const auto badge = layout.bypassBadge.toFloat();
    // Its outline lies half a unit inside, so that the whole line stays within the badge.
    paintBadgePill (g, badge, vx9laf::popupBase.withAlpha (kBypassBadgeFillAlpha),
                    vx9laf::amber.withAlpha (kBypassBadgeOutlineAlpha), 0.5f);
    // The spacing also follows the last letter: half of it moves the text right, so that the
    // letters themselves sit in the middle.
    const auto font = VX9Fonts::boldPt (kBypassBadgePt).withExtraKerningFactor (kBypassBadgeKerning);
    const float trailingSpace = font.getExtraKerningFactor() * font.getHeight();
    vx9laf::drawText (g, kBypassedText, font, vx9laf::amber, badge.getCentreX() + trailingSpace / 2.0f,
                      badge.getCentreY() + kBypassBadgeBaselineDrop * kBypassBadgePt,
                      juce::Justification::horizontallyCentred);
}

void VX9AudioProcessorEditor::paintMeter (juce::Graphics& g, juce::Rectangle<int> barBounds,
                                          juce::Rectangle<int> clipBounds, juce::Point<int> captionPos, float fraction,
                                          bool clipped, const juce::String& caption)
{
    const auto bar = barBounds.toFloat();
    if (! bar.isEmpty())
    {
        g.setGradientFill (juce::ColourGradient::vertical (vx9laf::blackA (kMeterTopAlpha), bar.getY(),
                                                           vx9laf::blackA (kMeterBottomAlpha), bar.getBottom()));
        g.fillRoundedRectangle (bar, kMeterCorner);
        g.setColour (whiteA (kMeterHighlightAlpha));
        g.drawLine (bar.getX() + kMeterHighlightInset, bar.getY() + 0.5f, bar.getRight() - kMeterHighlightInset,
                    bar.getY() + 0.5f, 1.0f);

        const float lit = juce::jlimit (0.0f, 1.0f, fraction) * bar.getHeight();
        if (lit > kMinLitHeight)
        {
            const auto litBar = bar.withTop (bar.getBottom() - lit);
            juce::ColourGradient gradient (vx9laf::violet, 0.0f, litBar.getBottom(), vx9laf::amber, 0.0f, litBar.getY(),
                                           false);
            gradient.addColour (kMeterPinkStop, vx9laf::pink);
            for (const auto& layer : kMeterLitLayers)
            {
                g.setGradientFill (vx9laf::withScaledAlphas (gradient, layer.alphaScale));
                g.fillRoundedRectangle (litBar.expanded (layer.growth), layer.corner);
            }
        }
    }

    const auto led = clipBounds.toFloat();
    g.setColour (clipped ? vx9laf::clip : vx9laf::clip.withAlpha (kClipOffAlpha));
    g.fillRoundedRectangle (led, kClipCorner);
    if (clipped)
    {
        g.setColour (vx9laf::clip.interpolatedWith (juce::Colours::white, kClipOutlineLightening));
        g.drawRoundedRectangle (led, kClipCorner, 1.0f);
    }

    vx9laf::drawText (g, caption, VX9Fonts::boldPt (kSmallPt), whiteA (kCaptionAlpha), (float) captionPos.x,
                      (float) captionPos.y, juce::Justification::horizontallyCentred);
}

void VX9AudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (! learnButton.getToggleState() || layout.leftPanel.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (designTransform);

    const auto centre = layout.meterCentre.toFloat();
    const float progress = juce::jlimit (0.0f, 1.0f, learnProgressShown);
    if (const float fraction = vx9ui::ringFraction (progress, 1.0f); fraction > 0.0f)
        paintRingValue (g, centre, (float) layout.markerRadius, fraction);

    const juce::String number (juce::roundToInt (progress * 100.0f));
    const juce::String percent ("%");
    const auto numberFont = VX9Fonts::regularPt (kReadoutPt);
    const auto percentFont = VX9Fonts::regularPt (kPercentUnitPt);
    const float x = pairStart (numberFont, number, percentFont, percent, kPercentGap, centre.x);
    const float baseline = centre.y - kPercentRise;
    vx9laf::drawText (g, number, numberFont, juce::Colours::white, x, baseline, juce::Justification::left);
    vx9laf::drawText (g, percent, percentFont, juce::Colours::white,
                      x + numberFont.getStringWidthFloat (number) + kPercentGap, baseline, juce::Justification::left);

    if (learnHint.isNotEmpty())
        drawHint (g,
                  learnHintLayout.layout ([this] { return hintRoom(); }, (float) layout.hintBaseline,
                                          (float) layout.hintLineStep, juce::StringArray { learnHint }, hintFont()),
                  learnHintIsWarning ? vx9laf::amber : whiteA (kLearnHintAlpha));
}
