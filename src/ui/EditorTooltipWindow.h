#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The editor's tooltips: the tip of the control under the pointer, shown once the pointer has
    rested on it for the delay, beside the pointer, drawn by the look and feel.

    Where the pointer is comes from the mouse events the editor's own components receive, in the
    editor's coordinates; a screen position read back from the system is never used. (The
    framework's juce::TooltipWindow reads the system's pointer and maps it through the window's
    remembered screen position, which for a window inside a host's window can be stale; its tips
    then land away from the pointer, pinned to the editor's top-left corner.)

    A press, a drag, a release and the wheel hide the tip, and after them the pointer must rest
    the whole delay again: no tip shows while a button is down nor returns at once after a drag.
    Lives as a child of the editor, above everything, and lets every click through. Message
    thread. */
class EditorTooltipWindow : public juce::Component, private juce::Timer
{
public:
    /** A child of owner, listening to the mouse events of owner and everything inside it. */
    EditorTooltipWindow (juce::Component& owner, int delayMs);
    ~EditorTooltipWindow() override;

    /** The tip showing, empty while none shows. */
    const juce::String& getTipShowing() const noexcept { return tipShowing; }
    /** Where the pointer is, in the owner's coordinates, as its last mouse event put it. */
    juce::Point<float> getPointer() const noexcept { return pointer; }

    /** Shows, keeps or hides the tip for the control under the pointer; runs every kPollMs.
        Public for tests. */
    void poll();

    /** The clock in ms (the high-resolution counter); tests may replace it. */
    std::function<double()> nowMs { [] { return juce::Time::getMillisecondCounterHiRes(); } };
    /** Whether tips may show: while this application is the active one (the framework's rule);
        tests, which have no active window, replace it. */
    std::function<bool()> mayShowTips { [] { return juce::Process::isForegroundProcess(); } };

    /** How often poll runs, in ms. */
    static constexpr int kPollMs = 100;
    /** How far the pointer may wander, in the owner's units, while it counts as resting. */
    static constexpr float kRestRadius = 12.0f;

    void paint (juce::Graphics& g) override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void timerCallback() override;

    /** Records where an event put the pointer and which component it is over. */
    void follow (const juce::MouseEvent& e);
    /** The pointer starts resting here and now, on the tip it is over now. */
    void restartRest();
    /** The tip of the component under the pointer, empty when it has none or may not show one. */
    juce::String tipUnderPointer() const;
    void show (const juce::String& tip);
    void hide();

    juce::Component& owner;
    const int delayMs;
    juce::Component::SafePointer<juce::Component> under;
    juce::Point<float> pointer;
    bool buttonDown = false;
    // Where and since when the pointer rests, and the tip it rests on.
    juce::Point<float> restPoint;
    double restSinceMs = 0.0;
    juce::String restTip;
    juce::String tipShowing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorTooltipWindow)
};
