#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A layer of the editor that holds controls: when the keyboard focus passes through it, it
    never pulls the focus onto its first child. Message thread. */
class FocusPassthroughContainer : public juce::Component
{
public:
    /** The keyboard focus traverser of a layer: no default component inside a layer. */
    class NoDefaultChild : public juce::KeyboardFocusTraverser
    {
    public:
        /** Nothing for a FocusPassthroughContainer; for any other parent the first component in
            the traverser's order that wants keyboard focus, is enabled and lies inside it. */
        juce::Component* getDefaultComponent (juce::Component* parent) override;
    };

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
};
