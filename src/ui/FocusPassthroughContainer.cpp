/*
 * Supplies each layer with a focus traverser that finds no default child inside a layer, so focus
 * passing through it is not pulled onto a control.
 */
#include "ui/FocusPassthroughContainer.h"

juce::Component* FocusPassthroughContainer::NoDefaultChild::getDefaultComponent (juce::Component* parent)
{
    if (dynamic_cast<FocusPassthroughContainer*> (parent) != nullptr)
        return nullptr;
    for (auto* c : getAllComponents (parent))
        if (c->getWantsKeyboardFocus() && c->isEnabled() && (parent == nullptr || parent->isParentOf (c)))
            return c;
    return nullptr;
}

std::unique_ptr<juce::ComponentTraverser> FocusPassthroughContainer::createKeyboardFocusTraverser()
{
    return std::make_unique<NoDefaultChild>();
}
