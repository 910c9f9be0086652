#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vx9test
{
/** A mouse event on component at position (its own coordinates), from the desktop's main mouse
    source, as the framework builds it for a press at downPosition. */
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                      juce::Point<float> downPosition, int clicks, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now,
                             clicks, dragged);
}

/** A user's pointer over one component: delivers the events the framework would send it for
    presses, drags, releases and double-clicks, in the framework's order (a double-click is
    reported after the second release). */
class Pointer
{
public:
    explicit Pointer (juce::Component& c, juce::ModifierKeys buttonAndKeys = juce::ModifierKeys::leftButtonModifier)
        : component (c), mods (buttonAndKeys)
    {
    }

    void enter (juce::Point<float> p) { component.mouseEnter (event (p, {}, 0, false)); }
    void move (juce::Point<float> p) { component.mouseMove (event (p, {}, 0, false)); }
    void exit (juce::Point<float> p) { component.mouseExit (event (p, {}, 0, false)); }

    void press (juce::Point<float> p, int clicks = 1)
    {
        down = p;
        last = p;
        clickCount = clicks;
        dragged = false;
        component.mouseDown (event (p, mods, clicks, false));
    }

    void dragTo (juce::Point<float> p)
    {
        last = p;
        dragged = dragged || p != down;
        component.mouseDrag (event (p, mods, clickCount, dragged));
    }

    void release()
    {
        const auto e = event (last, mods, clickCount, dragged);
        component.mouseUp (e);
        if (clickCount >= 2)
            component.mouseDoubleClick (e);
    }

    void click (juce::Point<float> p)
    {
        press (p);
        release();
    }

    void doubleClick (juce::Point<float> p)
    {
        click (p);
        press (p, 2);
        release();
    }

private:
    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys m, int clicks, bool wasDragged)
    {
        return mouseEventOn (component, p, m, down, clicks, wasDragged);
    }

    juce::Component& component;
    juce::ModifierKeys mods;
    juce::Point<float> down, last;
    int clickCount = 1;
    bool dragged = false;
};
} // namespace vx9test
