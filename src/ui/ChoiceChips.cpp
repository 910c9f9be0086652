/*
 * Binds a row of pill cells to one choice parameter through a juce::ParameterAttachment. In this
 * file selectedIndex is written only by the attachment's callback, so the drawing follows the
 * parameter whether the host, automation or this component changed it. Clicks and arrow keys both
 * end in choose, which writes the whole change while a UserEditScope on the processor is alive.
 * Cells start empty, so nothing can be hit or drawn before setCells. Hover, auto pick and focus
 * changes only repaint.
 */
#include "ui/ChoiceChips.h"

#include "plugin/UserEditScope.h"
#include "ui/ColourRules.h"
#include "ui/Drawing.h"
#include "ui/WidgetRules.h"

namespace
{
// The focus ring is more opaque than the auto ring and is drawn after it, so when both show it
// lies on top.
constexpr juce::uint8 kAutoRingAlpha = 0x8c;
constexpr juce::uint8 kFocusRingAlpha = 0xb2;
constexpr float kRingWidth = 1.0f;
/** Enough for any parameter name. */
constexpr int kTitleLength = 100;

void drawRing (juce::Graphics& g, juce::Rectangle<int> cell, juce::uint8 alpha)
{
    const auto r = vx9ui::chipRingBounds (cell);
    g.setColour (vx9laf::whiteA (alpha));
    g.drawRoundedRectangle (r, r.getHeight() / 2.0f, kRingWidth);
}
} // namespace

ChoiceChips::ChoiceChips (VX9AudioProcessor& p, juce::RangedAudioParameter& parameter, juce::StringArray cellLabels,
                          float textSizePt)
    : processor (p), labels (std::move (cellLabels)), textSize (textSizePt)
{
    // The callback gets the value in the parameter's own range and rounds it, so 2.0 selects cell
    // 2; no undo manager is given to the attachment.
    attachment = std::make_unique<juce::ParameterAttachment> (
        parameter,
        [this] (float value) {
        selectedIndex = juce::roundToInt (value);
        repaint();
        },
        nullptr);
    // Without this first update selectedIndex would stay 0 until the parameter next changed.
    attachment->sendInitialUpdate();
    setWantsKeyboardFocus (true);
    setTitle (parameter.getName (kTitleLength));
}

void ChoiceChips::setCells (const std::vector<juce::Rectangle<int>>& cellsInParent)
{
    // Shifting by the union's origin puts the cells in local coordinates: cells at (10, 5) and
    // (60, 5) with origin (10, 5) become (0, 0) and (50, 0).
    const auto bounds = vx9ui::unionOfCells (cellsInParent);
    cells.clear();
    for (const auto& c : cellsInParent)
        cells.push_back (c - bounds.getPosition());
    setBounds (bounds);
    repaint();
}

void ChoiceChips::setAutoPick (int pick)
{
    if (autoPick == pick)
        return;
    autoPick = pick;
    repaint();
}

// Cells are tried in order, so where they overlap the first one wins; -1 is ignored by mouseDown
// and clears the hover.
int ChoiceChips::cellAt (juce::Point<int> p) const
{
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].contains (p))
            return (int) i;
    return -1;
}

void ChoiceChips::setHoverIndex (int index)
{
    if (hoverIndex == index)
        return;
    hoverIndex = index;
    repaint();
}

void ChoiceChips::mouseMove (const juce::MouseEvent& e)
{
    setHoverIndex (cellAt (e.getPosition()));
}

void ChoiceChips::mouseExit (const juce::MouseEvent&)
{
    setHoverIndex (-1);
}

void ChoiceChips::choose (int index)
{
    const UserEditScope scope (processor);
    attachment->setValueAsCompleteGesture ((float) index);
}

void ChoiceChips::mouseDown (const juce::MouseEvent& e)
{
    if (vx9ui::isPopupClick (e.mods))
        return;
    const int index = cellAt (e.getPosition());
    if (index >= 0)
        choose (index);
}

bool ChoiceChips::keyPressed (const juce::KeyPress& key)
{
    // Only cells with both a label and a rectangle count; with none, the key is refused so it can
    // go on to other components.
    const int n = std::min (labels.size(), (int) cells.size());
    if (n < 1)
        return false;
    const int code = key.getKeyCode();
    int step = 0;
    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey)
        step = 1;
    else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey)
        step = -1;
    if (step == 0)
        return false;
    choose (vx9ui::chipForKey (selectedIndex, n, step));
    return true;
}

void ChoiceChips::focusGained (FocusChangeType)
{
    repaint();
}

void ChoiceChips::focusLost (FocusChangeType)
{
    repaint();
}

juce::String ChoiceChips::getTooltip()
{
    return hoverIndex >= 0 && hoverIndex < tips.size() ? tips[hoverIndex] : juce::String();
}

void ChoiceChips::paint (juce::Graphics& g)
{
    const int cellCount = (int) cells.size();
    const auto lighting = vx9ui::chipLighting (selectedIndex, autoPick, cellCount);
    // Cells without a label are not drawn, yet cellAt still finds them for the mouse.
    const int n = std::min (cellCount, labels.size());
    for (int i = 0; i < n; ++i)
        vx9laf::drawChip (g, cells[(size_t) i].toFloat(), labels[i], i == lighting.lit, i == hoverIndex, textSize,
                          nullptr);

    const bool selectedIsCell = selectedIndex >= 0 && selectedIndex < cellCount;
    if (lighting.autoRing)
        drawRing (g, cells[(size_t) selectedIndex], kAutoRingAlpha);
    if (hasKeyboardFocus (false) && selectedIsCell)
        drawRing (g, cells[(size_t) selectedIndex], kFocusRingAlpha);
}
