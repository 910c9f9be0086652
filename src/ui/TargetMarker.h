#pragma once

#include "plugin/PluginProcessor.h"
#include "ui/WidgetRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The TARGET handle on the gain-reduction meter's track: drag it to move TARGET, double-click
    it to return to the learned target. It mirrors the processor's published target view (copied
    by refreshView) and keeps no target of its own. Clicks away from the handle pass through to
    the components underneath. Message thread. */
class TargetMarker : public juce::Component, public juce::TooltipClient
{
public:
    explicit TargetMarker (VX9AudioProcessor& processor);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    /** Opens a user gesture (not for a pop-up click, nor without a target). */
    void mouseDown (const juce::MouseEvent& e) override;
    /** Past the dead zone: sends the target under the pointer to the processor. */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** Closes the gesture mouseDown opened. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Returns TARGET to the learned target of the current source and detail, as one undo step. */
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** True only on the handle, within 15 units of its point. */
    bool hitTest (int x, int y) override;
    /** tooltip while a target exists, else empty. */
    juce::String getTooltip() override;
    void paint (juce::Graphics& g) override;

    /** Copies the processor's target view and repaints when what is drawn changed. */
    void refreshView();

    VX9AudioProcessor& processor;

    // Copies of the processor's target view.
    bool targetAvailable = false;
    float targetViewDb = 0.0f;
    float targetBaseDb = 0.0f;
    float targetMaxDb = vx9ui::kTargetMaxDb;
    bool targetDetached = false;

    /** The meter centre, in the parent's coordinates. */
    juce::Point<int> centre;
    /** The radius of the handle's track. */
    float radius = 0.0f;
    juce::String tooltip;

    bool hovering = false;
    /** A drag gesture is open. */
    bool dragging = false;
    /** The drag has left its dead zone. */
    bool dragMoved = false;
    /** Handle angle minus pointer angle at the press, in degrees. */
    float angleOffsetDeg = 0.0f;
    /** The last target the processor accepted. */
    float lastSentDb = 0.0f;

private:
    /** centre in the marker's own coordinates. */
    juce::Point<float> localCentre() const;
    void setHovering (bool shouldHover);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TargetMarker)
};
