#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vx9test
{
/** A window's peer that draws nowhere: the tests run without a screen, but a component on the
    desktop through this peer gets its mouse events through the framework's own dispatch (the
    desktop's mouse source, hit tests, enter and exit, double-click counting, mouse listeners),
    as it does in a real window. The window lies where its component's bounds say; the system's
    pointer position, which a process without a screen cannot read, is somewhere else. */
class HeadlessPeer : public juce::ComponentPeer
{
public:
    explicit HeadlessPeer (juce::Component& c) : juce::ComponentPeer (c, 0), bounds (c.getBounds()) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return true; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }

private:
    juce::Rectangle<int> bounds;
};

/** A top-level window holding one component (not owned), on the desktop through a HeadlessPeer
    with its top-left corner at origin on the screen, sized to the component. */
class HeadlessWindow : public juce::Component
{
public:
    HeadlessWindow (juce::Component& content, juce::Point<int> origin)
    {
        setBounds (origin.x, origin.y, content.getWidth(), content.getHeight());
        addAndMakeVisible (content);
        content.setTopLeftPosition (0, 0);
        addToDesktop (0);
        setVisible (true);
    }

    ~HeadlessWindow() override
    {
        removeFromDesktop();
        removeAllChildren();
    }

    juce::ComponentPeer* createNewPeer (int, void*) override { return new HeadlessPeer (*this); }
};

/** The user's mouse over a HeadlessWindow: moves, presses, drags and releases go to the
    window's peer as the system's events would, positions in the window's coordinates. Leaves
    the window with its buttons up when it goes. */
class DesktopPointer
{
public:
    explicit DesktopPointer (juce::Component& window) : window (window) {}

    ~DesktopPointer()
    {
        if (down)
            release();
        moveTo ({ -100.0f, -100.0f }); // off the window
        juce::ModifierKeys::currentModifiers = {};
    }

    void moveTo (juce::Point<float> p)
    {
        position = p;
        send (down ? juce::ModifierKeys::leftButtonModifier : 0);
    }

    void press()
    {
        down = true;
        send (juce::ModifierKeys::leftButtonModifier);
    }

    void release()
    {
        down = false;
        send (0);
    }

    juce::Point<float> getPosition() const noexcept { return position; }

private:
    void send (int buttons)
    {
        const juce::ModifierKeys mods (buttons);
        // What the platform layer does before it reports an event.
        juce::ModifierKeys::currentModifiers = mods;
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    }

    juce::Component& window;
    juce::Point<float> position;
    bool down = false;
};
} // namespace vx9test
