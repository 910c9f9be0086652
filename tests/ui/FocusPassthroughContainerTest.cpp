// The editor's layers never pull the keyboard focus onto their first child.

#include "ui/FocusPassthroughContainer.h"

#include <gtest/gtest.h>

namespace
{
// A child that asks for keyboard focus, so a traverser has real candidates to choose among rather
// than skipping it.
struct Focusable : juce::Component
{
    Focusable() { setWantsKeyboardFocus (true); }
};
} // namespace

// The layer hands out a NoDefaultChild traverser. That traverser names no default child for the
// layer itself, so entering the layer does not put focus on a or b. Stepping on from a still
// reaches b, which sits 20 units lower.
TEST (FocusPassthroughContainer, LayersHaveNoDefaultChild)
{
    juce::Component editor;
    FocusPassthroughContainer layer;
    Focusable a, b;
    editor.setBounds (0, 0, 100, 100);
    editor.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    editor.addAndMakeVisible (layer);
    layer.setBounds (0, 0, 100, 100);
    a.setBounds (0, 0, 10, 10);
    b.setBounds (0, 20, 10, 10);
    layer.addAndMakeVisible (a);
    layer.addAndMakeVisible (b);

    const auto traverser = layer.createKeyboardFocusTraverser();
    // ASSERT rather than EXPECT, because the next lines call through the traverser and would mean
    // nothing if it were another type.
    ASSERT_NE (dynamic_cast<FocusPassthroughContainer::NoDefaultChild*> (traverser.get()), nullptr);
    EXPECT_EQ (traverser->getDefaultComponent (&layer), nullptr);
    // Moving through the layer still reaches its children.
    EXPECT_EQ (traverser->getNextComponent (&a), &b);
}

// For any other parent the usual choice stands: the first child, in position order, that both
// wants focus and is enabled. plain wants no focus and disabled is off, so wanted at y 40 wins
// over later at y 60. A null parent gives null.
TEST (FocusPassthroughContainer, OtherParentsGetTheirFirstEnabledFocusableChild)
{
    FocusPassthroughContainer::NoDefaultChild traverser;
    juce::Component parent;
    juce::Component plain;
    Focusable disabled, wanted, later;
    parent.setBounds (0, 0, 100, 100);
    parent.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    int y = 0;
    for (juce::Component* c : std::initializer_list<juce::Component*> { &plain, &disabled, &wanted, &later })
    {
        c->setBounds (0, y, 10, 10);
        y += 20;
        parent.addAndMakeVisible (*c);
    }
    disabled.setEnabled (false);

    EXPECT_EQ (traverser.getDefaultComponent (&parent), &wanted);
    EXPECT_EQ (traverser.getDefaultComponent (nullptr), nullptr);
}
