#pragma once

#include "ui/EditorLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vx9ui
{
/** What a key press on the editor asks for. */
enum class Shortcut
{
    none,
    undo,
    redo
};

/** Command+Z undoes; Command+Shift+Z and Command+Y redo (Control is ignored, Alt refuses);
    everything else, Command+Shift+Y included, is left to the host. */
Shortcut shortcutFor (const juce::KeyPress& key) noexcept;

/** The partial wheel movement over the level history, turned into range steps: a trackpad's
    movement adds up while it keeps its direction, a notched wheel counts a quarter per notch.
    One step needs a quarter of movement. */
class WheelSteps
{
public:
    /** The step of one wheel event: +1 (a closer view), -1 or 0. Inertial events and a vertical
        delta of exactly 0 count for nothing. */
    int step (const juce::MouseWheelDetails& wheel) noexcept;

private:
    float accumulator = 0.0f;
};

/** The history range (dB) one step away: towards 24 dB for a positive step, towards 60 dB for a
    negative one, held at the ends. An unknown range counts as 60 dB. */
int steppedHistoryRange (int currentDb, int step) noexcept;

/** A click on the editor's surface (design units) near either meter bar or its clip indicator,
    which clears the clip indicators. */
bool clearsClipIndicators (const EditorLayout& layout, juce::Point<float> design) noexcept;
} // namespace vx9ui
