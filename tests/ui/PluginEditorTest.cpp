// The editor as a user and a host meet it: its size and layout at every window size, the
// settings it keeps, shortcuts, clicks and wheel movements on its own surface, and coming and
// going while the plug-in plays.

#include "TemporaryHome.h"
#include "WidgetEvents.h"
#include "WidgetHosts.h"

#include "../common/Pictures.h"
#include "../common/Signals.h"
#include "plugin/ParameterIds.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Editor = VX9AudioProcessorEditor;

/** A control's bounds in the editor's pixels, through the layers' transform. */
juce::Rectangle<float> pixelsOf (Editor& editor, juce::Component& c)
{
    // getLocalArea maps the control's bounds through every layer between it and the editor,
    // transforms included, so the result is in the editor's pixels.
    return editor.getLocalArea (&c, c.getLocalBounds().toFloat());
}

void expectMapped (Editor& editor, juce::Component& c, juce::Rectangle<int> design)
{
    // The design rectangle goes through the same designTransform, and each edge must agree within
    // a hundredth of a pixel.
    const auto expected = design.toFloat().transformedBy (editor.designTransform);
    const auto actual = pixelsOf (editor, c);
    EXPECT_NEAR (actual.getX(), expected.getX(), 0.01f);
    EXPECT_NEAR (actual.getY(), expected.getY(), 0.01f);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 0.01f);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 0.01f);
}

/** A point of the design space in the editor's pixels. */
juce::Point<float> toEditor (const Editor& editor, juce::Point<int> design)
{
    // Uses the same designTransform as expectMapped, so clicks and wheel events land where the
    // layout checks say controls are.
    return design.toFloat().transformedBy (editor.designTransform);
}

// Short names for the modifier flags used in the shortcut tests.
constexpr int kCommand = juce::ModifierKeys::commandModifier;
constexpr int kShift = juce::ModifierKeys::shiftModifier;
} // namespace

TEST (PluginEditor, EveryControlSitsAtItsDesignRectangleAtEverySize)
{
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor (host.processor);
    struct Case
    {
        int width, height;
        float scale;
    };
    // The design is 960 by 540, and the scale is the smaller of the two ratios. 1280 by 600 is
    // limited by height: 600 / 540 ≈ 1.111, below 1280 / 960. 960 by 600 is limited by width, at
    // 1.0.
    for (const auto& c : { Case { 720, 405, 0.75f }, Case { 960, 540, 1.0f }, Case { 1280, 720, 4.0f / 3.0f },
                           Case { 1280, 600, 600.0f / 540.0f }, Case { 960, 600, 1.0f } })
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        editor.setSize (c.width, c.height);
        EXPECT_FLOAT_EQ (editor.designScale, c.scale);
        const auto& l = editor.layout;
        expectMapped (editor, editor.learnButton, l.learnButton);
        expectMapped (editor, editor.sourceButton, l.sourceButton);
        expectMapped (editor, editor.undoButton, l.undoButton);
        expectMapped (editor, editor.redoButton, l.redoButton);
        expectMapped (editor, editor.helpButton, l.helpButton);
        expectMapped (editor, editor.bypassButton, l.bypassButton);
        expectMapped (editor, editor.driveSwitch, l.driveSwitch);
        expectMapped (editor, editor.autoGainButton, l.autoGainButton);
        expectMapped (editor, editor.autoReleaseButton, l.autoReleaseButton);
        expectMapped (editor, *editor.characterChips, l.characterCells[0].getUnion (l.characterCells[3]));
        expectMapped (editor, *editor.driveTypeChips, l.driveTypeCells[0].getUnion (l.driveTypeCells[3]));
        expectMapped (editor, editor.targetMarker, { 346, 72, 268, 268 });
        // Rows are checked against knobTable in the same order, so the two must stay aligned.
        for (size_t i = 0; i < editor.rows.size(); ++i)
            expectMapped (editor, editor.rows[i].knob,
                          vx9ui::knobBounds (vx9ui::knobTable()[i].centre, vx9ui::knobTable()[i].radius));
        // The design is centred: bars left and right when the window is wider than 16:9, above
        // and below when it is taller.
        EXPECT_NEAR (toEditor (editor, { 480, 270 }).x, c.width / 2.0f, 0.01f);
        EXPECT_NEAR (toEditor (editor, { 480, 270 }).y, c.height / 2.0f, 0.01f);
    }
}

TEST (PluginEditor, OpensAtTheStoredWidthAndStoresOnlyAChangedOne)
{
    struct Case
    {
        const char* name;
        juce::var stored;
        int width, height;
    };
    // A stored 600 opens at 720 and a stored 2000 at 1280, each with a 16:9 height. Nothing stored
    // opens at 960 by 540.
    const Case cases[] = {
        { "nothing stored", {}, 960, 540 },
        { "600", 600, 720, 405 },
        { "2000", 2000, 1280, 720 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vx9test::TemporaryHome home;
        if (! c.stored.isVoid())
        {
            auto settings = vx9ui::UiSettings::open();
            settings->setValue (vx9ui::UiSettings::kEditorWidthKey, c.stored);
            settings->saveIfNeeded();
        }
        // The file's text before any editor opens. If no file exists yet, the text is empty.
        const auto file = vx9ui::UiSettings::open()->getFile();
        const auto before = file.loadFileAsString();
        vx9test::WidgetHost host;
        {
            Editor editor (host.processor);
            EXPECT_EQ (editor.getWidth(), c.width);
            EXPECT_EQ (editor.getHeight(), c.height);
        }
        // Closed at the width it opened with: nothing written.
        EXPECT_EQ (file.loadFileAsString(), before);
        // Opening and closing alone never creates the settings file, so it exists only when a case
        // stored a width.
        EXPECT_EQ (file.existsAsFile(), ! c.stored.isVoid());

        {
            Editor editor (host.processor);
            // Resized and then destroyed: the width it closes at, 1000, is written.
            editor.setSize (1000, 563);
        }
        EXPECT_EQ (vx9ui::UiSettings::open()->getIntValue (vx9ui::UiSettings::kEditorWidthKey), 1000);
    }
}

TEST (PluginEditor, HistoryRangeComesFromTheSettingsAndFollowsTheWheel)
{
    vx9test::TemporaryHome home;
    {
        auto settings = vx9ui::UiSettings::open();
        settings->setValue (vx9ui::UiSettings::kHistoryRangeKey, 48);
        settings->saveIfNeeded();
    }
    vx9test::WidgetHost host;
    Editor editor (host.processor);
    // The stored 48 is not taken, and the editor starts at 60.
    EXPECT_EQ (editor.historyRangeDb, 60);

    // The fields are deltaX, deltaY, isReversed, isSmooth and isInertial. Each upward half notch
    // over the history plot narrows the range: 60 to 36 to 24, where it stays. The last value is
    // saved to the settings.
    juce::MouseWheelDetails notch { 0.0f, 0.5f, false, false, false };
    const auto overHistory = toEditor (editor, editor.layout.historyPlot.getCentre());
    const auto event = vx9test::mouseEventOn (editor, overHistory, {}, overHistory, 0, false);
    for (int expected : { 36, 24, 24 })
    {
        editor.mouseWheelMove (event, notch);
        EXPECT_EQ (editor.historyRangeDb, expected);
    }
    EXPECT_EQ (vx9ui::UiSettings::open()->getIntValue (vx9ui::UiSettings::kHistoryRangeKey), 24);

    // Elsewhere the wheel leaves the range alone.
    const auto elsewhere = toEditor (editor, { 480, 60 });
    // Turning the opposite way away from the plot must leave 24 alone.
    notch.deltaY = -0.5f;
    editor.mouseWheelMove (vx9test::mouseEventOn (editor, elsewhere, {}, elsewhere, 0, false), notch);
    EXPECT_EQ (editor.historyRangeDb, 24);
}

TEST (PluginEditor, ShortcutsUndoAndRedoUserEditsOnly)
{
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor (host.processor);

    // Nothing to undo: the key goes on to the host.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('z', kCommand, 0)));

    // A chip click is one step; Command+Z takes it back, Command+Shift+Z brings it again.
    const float before = host.param (IDs::character);
    auto& chips = *editor.characterChips;
    vx9test::Pointer pointer (chips);
    pointer.click (chips.cells[vx9::kCharacterFet].getCentre().toFloat());
    EXPECT_EQ (host.param (IDs::character), (float) vx9::kCharacterFet);
    // The undo button's state is checked only after a timer tick, which the test runs by hand.
    editor.timerCallback();
    EXPECT_TRUE (editor.undoButton.isEnabled());
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('z', kCommand, 0)));
    EXPECT_EQ (host.param (IDs::character), before);
    EXPECT_TRUE (editor.redoButton.isEnabled());
    // Command+Shift+Y is not a redo shortcut here, so it goes unhandled and changes nothing.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('y', kCommand | kShift, 0)));
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('z', kCommand | kShift, 0)));
    EXPECT_EQ (host.param (IDs::character), (float) vx9::kCharacterFet);
}

TEST (PluginEditor, ClickNearAMeterClearsTheClipIndicators)
{
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor (host.processor);
    editor.setSize (1280, 720);
    auto clickAt = [&editor] (juce::Point<int> design) {
        const auto at = toEditor (editor, design);
        editor.mouseDown (vx9test::mouseEventOn (editor, at, juce::ModifierKeys::leftButtonModifier, at, 1, false));
    };

    // Both meters are shown a clipping block. A click at (480, 60) is not near a meter and must
    // leave the clip standing. A click on the input meter bar clears both indicators.
    host.processor.meters().showBlock ({ 0.0f, true }, { 0.0f, true }, 0.0f);
    clickAt ({ 480, 60 });
    EXPECT_TRUE (host.processor.meters().inputClipped());
    clickAt (editor.layout.inMeterBar.getCentre());
    EXPECT_FALSE (host.processor.meters().inputClipped());
    EXPECT_FALSE (host.processor.meters().outputClipped());
}

TEST (PluginEditor, ClosingInTheMiddleOfADragLeavesNoGestureOpen)
{
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    // Held in a unique_ptr so it can be destroyed while the pointer is still down.
    auto editor = std::make_unique<Editor> (host.processor);
    auto& knob = editor->thresholdRow.knob;
    vx9test::Pointer pointer (knob);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    pointer.press (centre);
    // Drags upward in 5-unit steps up to 30, which opens a gesture on the knob.
    for (float dy = 5.0f; dy <= 30.0f; dy += 5.0f)
        pointer.dragTo (centre.translated (0.0f, -dy));
    EXPECT_GT (host.processor.gestureDepth, 0);

    editor.reset(); // the host closes the window mid-drag
    EXPECT_EQ (host.processor.gestureDepth, 0);
    EXPECT_TRUE (host.processor.canUndo()); // the drag's step stands; nothing is left half open
}

TEST (PluginEditor, ComesAndGoesWhileThePlugInPlays)
{
    // Two instances play on an audio thread while their editors open and close on this one and
    // their timers tick; nothing leaks (the sanitizer build checks), no gesture is left open.
    vx9test::TemporaryHome home;
    vx9test::WidgetHost first, second (true);
    std::atomic<bool> stop { false };
    // Runs both processors' blocks in a loop until stop is set. The yield gives the test thread
    // time to run between rounds.
    std::thread audio ([&] {
        juce::MidiBuffer midi;
        auto block = vx9test::noise (2, 256, 0.3f);
        while (! stop.load())
        {
            for (auto* h : { &first, &second })
                h->processor.processBlock (block, midi);
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 10; ++round)
    {
        Editor a (first.processor), b (second.processor);
        // Each round opens at a larger width, 40 more than the last, with the matching height,
        // while the audio thread keeps running.
        a.setSize (720 + 40 * round, vx9ui::EditorSize::heightFor (720 + 40 * round));
        for (int tick = 0; tick < 3; ++tick)
        {
            a.timerCallback();
            b.timerCallback();
        }
        first.processor.timerCallback();
        second.processor.timerCallback();
    }
    // Set before join, since the audio loop only ends when it reads stop as true.
    stop = true;
    audio.join();
    EXPECT_EQ (first.processor.gestureDepth, 0);
    EXPECT_EQ (second.processor.gestureDepth, 0);
}

TEST (PluginEditor, PicturesFreshAndLearned)
{
    vx9test::TemporaryHome home;
    // Writes one picture per state and width, named for example editor-fresh-960.png, from a host
    // built with learned false or true.
    for (bool learned : { false, true })
    {
        vx9test::WidgetHost host (learned);
        for (int width : { 960, 1280 })
        {
            Editor editor (host.processor);
            editor.setSize (width, vx9ui::EditorSize::heightFor (width));
            // One timer tick before the snapshot, so the picture shows the state as refreshed by
            // the editor's timer.
            editor.timerCallback();
            const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
            EXPECT_EQ (image.getWidth(), width);
            EXPECT_TRUE (vx9test::writeTestPicture (image, juce::String ("editor-") + (learned ? "learned-" : "fresh-")
                                                               + juce::String (width) + ".png"));
        }
    }
}
