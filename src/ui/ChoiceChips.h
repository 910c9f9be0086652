#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** A row of selectable cells bound to a choice parameter: a click or an arrow key chooses a
    cell, as one undo step. The chosen cell is read back from the parameter. With AUTO (cell 0)
    chosen, autoPick can light the cell AUTO stands for and ring AUTO instead. Message thread. */
class ChoiceChips : public juce::Component, public juce::TooltipClient
{
public:
    /** Chips for a choice parameter with one label per cell, the labels textSize points high.
        Starts at the parameter's value. */
    ChoiceChips (VX9AudioProcessor& processor, juce::RangedAudioParameter& parameter, juce::StringArray labels,
                 float textSize);

    /** Takes the union of the cells (in the parent's coordinates) as bounds and keeps the cells
        relative to it. */
    void setCells (const std::vector<juce::Rectangle<int>>& cellsInParent);
    /** The choice AUTO stands for (-1: none); repaints when it changes. */
    void setAutoPick (int pick);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    /** Chooses the cell under the pointer (not for a pop-up click). */
    void mouseDown (const juce::MouseEvent& e) override;
    /** The arrow keys choose the next or previous cell, wrapping round. */
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    /** The tip of the cell under the pointer. */
    juce::String getTooltip() override;
    void paint (juce::Graphics& g) override;

    VX9AudioProcessor& processor;
    juce::StringArray labels;
    /** One tooltip per cell. */
    juce::StringArray tips;
    float textSize;
    /** In the chips' own coordinates. */
    std::vector<juce::Rectangle<int>> cells;
    /** The parameter's current choice. */
    int selectedIndex = 0;
    int hoverIndex = -1;
    int autoPick = -1;

private:
    /** The first cell containing the point, or -1. */
    int cellAt (juce::Point<int> p) const;
    void setHoverIndex (int index);
    /** Writes a choice as one complete gesture inside one undo step. */
    void choose (int index);

    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceChips)
};
