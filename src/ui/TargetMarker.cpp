/*
 * Draws and drives the TARGET handle over the meter. refreshView copies the processor's target
 * view into the marker's fields and repaints only when something drawn changed; paint, hitTest and
 * the mouse handlers all work from those copies. A drag runs mouseDown, mouseDrag, then mouseUp:
 * mouseDown opens a processor user gesture and records the angle offset, mouseDrag turns the
 * pointer's angle into a target and sends it, and mouseUp closes the gesture. A double-click sets
 * the learned target of the current source and nuance inside its own gesture. Geometry and hit
 * testing come from the vx9ui marker helpers.
 */
#include "ui/TargetMarker.h"

#include "learn/NuanceNames.h"
#include "learn/SourceProfile.h"
#include "plugin/ParameterIds.h"
#include "ui/ColourRules.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
/** The view moves the marker when it changes by more than this (dB). */
constexpr float kViewChangeDb = 1e-4f;
/** A target differing by no more than this (dB) from the last one sent is not sent again. */
constexpr float kResendDb = 1e-4f;

// Stroke widths of the handle, in units.
constexpr float kLimitTickWidth = 2.0f;
// The limit tick's alpha; like every alpha here it is multiplied by the detached fade.
constexpr float kLimitTickAlpha = 0.6f;
// Two glow passes drawn under a highlighted handle: the outer one wide and faint, then the inner
// one narrower and stronger. Each pass strokes the stem and the triangle's outline.
constexpr float kOuterGlowAlpha = 0.1f, kOuterGlowStem = 9.0f, kOuterGlowOutline = 4.5f;
constexpr float kInnerGlowAlpha = 0.2f, kInnerGlowStem = 5.0f, kInnerGlowOutline = 2.5f;
constexpr float kStemWidth = 2.4f, kStemWidthHighlighted = 3.2f;

// Rebuilt on each paint from the geometry's three points, and used both for the glow outline and
// for the solid fill.
juce::Path trianglePath (const vx9ui::MarkerGeometry& m)
{
    juce::Path p;
    p.addTriangle (m.triangle[0], m.triangle[1], m.triangle[2]);
    return p;
}
} // namespace

TargetMarker::TargetMarker (VX9AudioProcessor& p) : processor (p)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::Point<float> TargetMarker::localCentre() const
{
    return (centre - getPosition()).toFloat();
}

// Repaints only on a real change, so the repeated calls from mouseMove cost nothing.
void TargetMarker::setHovering (bool shouldHover)
{
    if (hovering == shouldHover)
        return;
    hovering = shouldHover;
    repaint();
}

void TargetMarker::mouseEnter (const juce::MouseEvent&)
{
    setHovering (true);
}

void TargetMarker::mouseMove (const juce::MouseEvent&)
{
    setHovering (true);
}

void TargetMarker::mouseExit (const juce::MouseEvent&)
{
    setHovering (false);
}

void TargetMarker::mouseDown (const juce::MouseEvent& e)
{
    // A pop-up click or a missing target leaves dragging false, so the matching mouseUp ends no
    // gesture that was never begun.
    if (vx9ui::isPopupClick (e.mods) || ! targetAvailable)
        return;
    processor.beginUserGesture();
    dragging = true;
    dragMoved = false;
    // The offset keeps the handle from jumping to the pointer. Example: with the handle at 30
    // degrees and the press at 25, the offset is 5, so a pointer at 40 puts the handle at 45.
    angleOffsetDeg = vx9ui::targetAngleDeg (targetViewDb) - vx9ui::pointerAngleDeg (localCentre(), e.position);
    // Seeded with the shown target so that the first step past the dead zone is compared against
    // it.
    lastSentDb = targetViewDb;
}

void TargetMarker::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || ! targetAvailable)
        return;
    if (! dragMoved)
    {
        // Nothing is sent until the pointer leaves the dead zone, so a plain click on the handle
        // leaves the target as it is.
        if (! vx9ui::leftMarkerDeadZone (e.getDistanceFromDragStart()))
            return;
        dragMoved = true;
    }

    // The handle keeps the offset from the pointer it had at the press.
    const float angle = vx9ui::pointerAngleDeg (localCentre(), e.position) + angleOffsetDeg;
    // The angle becomes a target, which markerTargetDb then limits against the current maximum.
    const float q = vx9ui::markerTargetDb (vx9ui::targetAtAngle (angle), targetMaxDb);
    // A detached target is sent even unchanged: applying it re-attaches the controls.
    if (std::abs (q - lastSentDb) > kResendDb || targetDetached)
        if (processor.setTarget (q))
            lastSentDb = q;
    // Reads the processor's view back rather than using q, so the handle shows the target the
    // processor holds.
    refreshView();
}

void TargetMarker::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;
    dragging = false;
    processor.endUserGesture();
}

void TargetMarker::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (vx9ui::isPopupClick (e.mods) || ! targetAvailable)
        return;
    processor.beginUserGesture();
    // Both parameters are rounded to whole indices, and the nuance is clamped for the source
    // before the profile is looked up.
    const int source = (int) std::lround (processor.plainValue (IDs::source));
    const int nuance = vx9::clampNuance (source, (int) std::lround (processor.plainValue (IDs::nuance)));
    processor.setTarget (vx9::profileFor (source, nuance).targetDb);
    processor.endUserGesture();
    refreshView();
}

bool TargetMarker::hitTest (int x, int y)
{
    // Tests the same copied view that paint draws from, so the clickable handle and the drawn one
    // move together.
    return targetAvailable && vx9ui::onMarkerHandle (localCentre(), radius, targetViewDb, { (float) x, (float) y });
}

juce::String TargetMarker::getTooltip()
{
    return targetAvailable ? tooltip : juce::String();
}

void TargetMarker::refreshView()
{
    const auto target = processor.targetView();
    const bool available = target.available;
    const float view = target.viewDb;
    const float base = target.baseDb;
    const float max = target.maxDb;
    const bool detached = target.detached;

    // Changes of view or maximum no larger than kViewChangeDb do not repaint. The base target is
    // copied but not compared, because paint does not read it.
    const bool changed = available != targetAvailable || detached != targetDetached
                         || std::abs (view - targetViewDb) > kViewChangeDb
                         || std::abs (max - targetMaxDb) > kViewChangeDb;
    targetAvailable = available;
    targetViewDb = view;
    targetBaseDb = base;
    targetMaxDb = max;
    targetDetached = detached;
    if (changed)
        repaint();
}

void TargetMarker::paint (juce::Graphics& g)
{
    // Nothing is drawn without a target, or while the radius is not yet positive.
    if (! targetAvailable || radius <= 0.0f)
        return;

    // Every colour below is multiplied by this fade, so a detached target is drawn dimmer as a
    // whole.
    const float fade = targetDetached ? vx9ui::kDetachedFade : 1.0f;
    const bool highlighted = hovering;
    const auto m = vx9ui::markerGeometry (localCentre(), radius, targetViewDb, targetMaxDb, highlighted);
    const auto triangle = trianglePath (m);
    const auto amber = vx9laf::amber;

    if (m.hasLimitTick)
    {
        g.setColour (vx9laf::withAlphaOf (juce::Colours::white, kLimitTickAlpha * fade));
        g.drawLine (m.limitTick, kLimitTickWidth);
    }

    if (highlighted)
    {
        auto glow = [&] (float alpha, float stemWidth, float outlineWidth) {
            g.setColour (vx9laf::withAlphaOf (amber, alpha * fade));
            g.drawLine (m.stem, stemWidth);
            g.strokePath (triangle, juce::PathStrokeType (outlineWidth, juce::PathStrokeType::curved));
        };
        glow (kOuterGlowAlpha, kOuterGlowStem, kOuterGlowOutline);
        glow (kInnerGlowAlpha, kInnerGlowStem, kInnerGlowOutline);
    }

    // Drawn last, so the solid stem and the filled triangle sit over the glow.
    g.setColour (vx9laf::withAlphaOf (vx9ui::markerHandleColour (highlighted), fade));
    g.drawLine (m.stem, highlighted ? kStemWidthHighlighted : kStemWidth);
    g.fillPath (triangle);
}
