/*
 * Turns the editor's raw input into actions. Key presses become undo or redo. Wheel movement over
 * the history becomes single range steps through an accumulator kept between events. A step moves
 * through HistoryRangeStore::kChoices, and a click tests whether it falls near a meter.
 */
#include "ui/EditorInput.h"

#include "ui/UiSettings.h"

#include <algorithm>
#include <cmath>

namespace vx9ui
{
namespace
{
/** Wheel movement that makes one range step; a notch of a stepped wheel counts as much. */
constexpr float kStepMovement = 0.25f;
/** Clicks this many units around a meter bar or its clip indicator clear the indicators. */
constexpr int kClipClickMargin = 6;
} // namespace

Shortcut shortcutFor (const juce::KeyPress& key) noexcept
{
    const auto mods = key.getModifiers();
    if (! mods.isCommandDown() || mods.isAltDown())
        return Shortcut::none;
    // Upper-casing the code lets 'z' and 'Z' match alike.
    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    if (code == 'Z')
        return mods.isShiftDown() ? Shortcut::redo : Shortcut::undo;
    if (code == 'Y' && ! mods.isShiftDown())
        return Shortcut::redo;
    return Shortcut::none;
}

int WheelSteps::step (const juce::MouseWheelDetails& wheel) noexcept
{
    const float delta = wheel.deltaY;
    if (wheel.isInertial || delta == 0.0f)
        return 0;

    if (wheel.isSmooth)
        accumulator = (accumulator != 0.0f && (accumulator > 0.0f) == (delta > 0.0f)) ? accumulator + delta : delta;
    else
        accumulator = delta > 0.0f ? kStepMovement : -kStepMovement;
    if (std::abs (accumulator) < kStepMovement)
        return 0;

    const int direction = accumulator > 0.0f ? 1 : -1;
    // Emptying it after a step means the next step needs a full quarter again.
    accumulator = 0.0f;
    return direction;
}

int steppedHistoryRange (int currentDb, int step) noexcept
{
    const auto& choices = HistoryRangeStore::kChoices;
    const auto found = std::find (choices.begin(), choices.end(), currentDb);
    const int index = found != choices.end() ? (int) (found - choices.begin()) : 0;
    // The clamp holds the range at the first and last choice.
    return choices[(size_t) std::clamp (index + step, 0, (int) choices.size() - 1)];
}

bool clearsClipIndicators (const EditorLayout& layout, juce::Point<float> design) noexcept
{
    const auto near = [design] (juce::Rectangle<int> bar, juce::Rectangle<int> led) {
        // The bar and its indicator are joined, and the whole area is widened by 6 units on every
        // side.
        return bar.getUnion (led).expanded (kClipClickMargin).toFloat().contains (design);
    };
    return near (layout.inMeterBar, layout.inClipLed) || near (layout.outMeterBar, layout.outClipLed);
}
} // namespace vx9ui
