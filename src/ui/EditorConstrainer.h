#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor window's size rule. A drag of the editor's corner keeps the design's 16:9
    proportion within the limits of vx9ui::EditorSize, and so does every window that asks the
    rule: a VST3 host reads the limits and the proportion, the standalone application's window
    checks the drags of its edges here. A size that the window holding the editor imposes on it
    outside such a drag is taken as it is: a host's window resized by the host or its user, which
    JUCE's LV2 wrapper fits the editor to. The editor then draws its whole design scaled to fit,
    with bars of its backdrop on the long sides, where the rule would have made it larger or wider
    than the window it cannot leave, and cut it. Message thread. */
class EditorConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    /** The window keeps the design's proportion, 16:9. */
    static constexpr double kAspectRatio = 16.0 / 9.0;

    /** The size limits and the proportion of the editor's window. */
    EditorConstrainer();

    /** A drag of the editor's own corner begins or ends. */
    void resizeStart() override;
    void resizeEnd() override;

    /** The rule itself, for every asker: the limits and the proportion. */
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    /** Applies the checked bounds while the user drags the corner, else the bounds asked for. */
    void applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds) override;

private:
    bool userDragging = false;
    /** The bounds of the last check, as asked for and as checked. */
    juce::Rectangle<int> asked, checked;
};
