// What the editor makes of keys, wheel movements and clicks on its own surface.

#include "ui/EditorInput.h"

#include <gtest/gtest.h>

using vx9ui::Shortcut;

// Each case pairs a key press with the shortcut shortcutFor must return; the cases pin that the
// letter's case is ignored, that Shift turns Cmd+Z into redo but Cmd+Y into none, and that an
// extra Alt or a missing Cmd gives none.
TEST (EditorInput, ShortcutsForUndoAndRedo)
{
    const auto cmd = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        Shortcut expected;
    };
    const Case cases[] = {
        { "Cmd+Z", juce::KeyPress ('z', cmd, 0), Shortcut::undo },
        { "Cmd+Z upper case", juce::KeyPress ('Z', cmd, 0), Shortcut::undo },
        { "Cmd+Shift+Z", juce::KeyPress ('z', cmd | shift, 0), Shortcut::redo },
        { "Cmd+Y", juce::KeyPress ('y', cmd, 0), Shortcut::redo },
        { "Cmd+Shift+Y is never taken", juce::KeyPress ('y', cmd | shift, 0), Shortcut::none },
        { "Cmd+Alt+Z", juce::KeyPress ('z', cmd | alt, 0), Shortcut::none },
        { "plain Z", juce::KeyPress ('z', {}, 0), Shortcut::none },
        { "Cmd+X", juce::KeyPress ('x', cmd, 0), Shortcut::none },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vx9ui::shortcutFor (c.key), c.expected) << c.name;
}

namespace
{
// Builds a vertical-only event: deltaX stays zero and isReversed false, so cases differ only in
// deltaY, smoothness and inertia.
juce::MouseWheelDetails wheel (float deltaY, bool smooth, bool inertial = false)
{
    juce::MouseWheelDetails w;
    w.deltaX = 0.0f;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = smooth;
    w.isInertial = inertial;
    return w;
}
} // namespace

// A non-smooth notch steps at once, even at 0.05. Smooth movement adds up: three 0.1 moves give 0,
// 0, 1. The 0.2 is dropped when the direction turns, so -0.1 three times reaches -0.3 and steps on
// the third. Inertial and zero events add nothing: 0.2 then 0.05 make 0.25 and step.
TEST (EditorInput, WheelStepsNeedAQuarterOfMovementInOneDirection)
{
    struct Case
    {
        const char* name;
        std::vector<juce::MouseWheelDetails> events;
        std::vector<int> steps;
    };
    const Case cases[] = {
        { "a notch up, a notch down", { wheel (0.05f, false), wheel (-0.8f, false) }, { 1, -1 } },
        { "trackpad adds up", { wheel (0.1f, true), wheel (0.1f, true), wheel (0.1f, true) }, { 0, 0, 1 } },
        { "a change of direction starts afresh",
          { wheel (0.2f, true), wheel (-0.1f, true), wheel (-0.1f, true), wheel (-0.1f, true) },
          { 0, 0, 0, -1 } },
        { "inertia and zero count for nothing",
          { wheel (0.2f, true), wheel (0.3f, true, true), wheel (0.0f, true), wheel (0.05f, true) },
          { 0, 0, 0, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh WheelSteps per case, because it carries the added movement from one step() call
        // to the next.
        vx9ui::WheelSteps steps;
        // events and steps are read by the same index, so each case must list one expected step
        // per event.
        for (size_t i = 0; i < c.events.size(); ++i)
            EXPECT_EQ (steps.step (c.events[i]), c.steps[i]) << i;
    }
}

// The ranges run 60, 36, 24: a positive step goes shorter, a negative one longer, and each end
// holds. 48 is not among them, is read as 60, and steps to 36.
TEST (EditorInput, HistoryRangeStepsStopAtTheEnds)
{
    EXPECT_EQ (vx9ui::steppedHistoryRange (60, 1), 36);
    EXPECT_EQ (vx9ui::steppedHistoryRange (36, 1), 24);
    EXPECT_EQ (vx9ui::steppedHistoryRange (24, 1), 24);
    EXPECT_EQ (vx9ui::steppedHistoryRange (24, -1), 36);
    EXPECT_EQ (vx9ui::steppedHistoryRange (60, -1), 60);
    EXPECT_EQ (vx9ui::steppedHistoryRange (48, 1), 36); // unknown counts as 60
}

TEST (EditorInput, ClicksNearAMeterClearTheClipIndicators)
{
    const auto l = vx9ui::makeEditorLayout (70);
    struct Case
    {
        juce::Point<float> at;
        bool clears;
    };
    // The input bar spans x 878..888 and y 428..488. At x 893 the click is 5 right of it and
    // clears; at 870 it is 8 left and does not. At 897 it is 9 from each bar, which clears
    // nothing. 414 is 5 above the input clip indicator at 419, and 492 is 4 below the bars.
    const Case cases[] = {
        { { 883.0f, 450.0f }, true },  // on the input bar
        { { 883.0f, 414.0f }, true },  // just above the input clip indicator
        { { 911.0f, 492.0f }, true },  // just below the output bar
        { { 893.0f, 450.0f }, true },  // 5 units right of the input bar
        { { 897.0f, 450.0f }, false }, // between the bars, more than 6 units from both
        { { 870.0f, 450.0f }, false }, // 8 units left of the input bar
        { { 500.0f, 450.0f }, false }, // over the history
    };
    for (const auto& c : cases)
        EXPECT_EQ (vx9ui::clearsClipIndicators (l, c.at), c.clears) << c.at.toString();
}
