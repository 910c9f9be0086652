#include "ui/EditorConstrainer.h"

#include "ui/UiSettings.h"

EditorConstrainer::EditorConstrainer()
{
    using Size = vx9ui::EditorSize;
    setSizeLimits (Size::kMinWidth, Size::heightFor (Size::kMinWidth), Size::kMaxWidth,
                   Size::heightFor (Size::kMaxWidth));
    setFixedAspectRatio (kAspectRatio);
}

void EditorConstrainer::resizeStart()
{
    userDragging = true;
}

void EditorConstrainer::resizeEnd()
{
    userDragging = false;
}

void EditorConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                     bool isStretchingBottom, bool isStretchingRight)
{
    asked = bounds;
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);
    checked = bounds;
}

void EditorConstrainer::applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds)
{
    // The editor's own bounds always pass the check just before they are applied. For a window
    // with a frame the check sees the frame around them and the frame comes off again here: the
    // same frame comes off the bounds asked for.
    if (! userDragging)
    {
        const juce::BorderSize<int> frame { bounds.getY() - checked.getY(), bounds.getX() - checked.getX(),
                                            checked.getBottom() - bounds.getBottom(),
                                            checked.getRight() - bounds.getRight() };
        bounds = frame.subtractedFrom (asked);
    }
    juce::ComponentBoundsConstrainer::applyBoundsToComponent (component, bounds);
}
