// The editor's tooltips under a user's pointer. The editor sits in a window on the desktop
// whose peer draws nowhere, so that every move, press, drag and release goes through the
// framework's own mouse dispatch (hit tests, enter and exit, the editor's mouse listeners) as on
// a screen; the tooltip window's clock is the test's, and each rest polls it as its timer does.
// The window lies away from the screen's origin, and the system's pointer position, which a
// process without a screen cannot read, says something else again: a tip placed from it would
// land away from the pointer. Pictures go to the build's pictures folder.

#include "HeadlessWindow.h"
#include "TemporaryHome.h"
#include "WidgetHosts.h"

#include "../common/EditorCorners.h"
#include "../common/Pictures.h"
#include "plugin/ParameterIds.h"
#include "ui/Palette.h"
#include "ui/PluginEditor.h"
#include "ui/Tooltips.h"
#include "ui/WidgetRules.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{
using Editor = VX9AudioProcessorEditor;

/** The smallest, the design and the largest window width. */
constexpr std::array<int, 3> kWidths { 720, 960, 1280 };

/** Where the window lies on the screen. */
const juce::Point<int> kWindowOrigin { 300, 200 };

/** An editor in a window on the desktop under a pointer, with its tooltips on the test's clock. */
struct TipRig
{
    explicit TipRig (int width, bool learned = true) : host (learned)
    {
        editor.setSize (width, vx9ui::EditorSize::heightFor (width));
        editor.timerCallback();
        window = std::make_unique<vx9test::HeadlessWindow> (editor, kWindowOrigin);
        tips().nowMs = [this] { return clockMs; };
        tips().mayShowTips = [] { return true; };
        pointer = std::make_unique<vx9test::DesktopPointer> (*window);
    }

    ~TipRig()
    {
        pointer.reset();
        window.reset();
    }

    EditorTooltipWindow& tips() { return editor.tooltipWindow; }

    /** The pointer stays where it is for ms, the tooltip window polled as its timer does. */
    void rest (double ms)
    {
        for (double t = 0.0; t < ms; t += EditorTooltipWindow::kPollMs)
        {
            clockMs += std::min ((double) EditorTooltipWindow::kPollMs, ms - t);
            tips().poll();
        }
    }

    /** A design point in the window's pixels. */
    juce::Point<float> pixels (juce::Point<float> design) const
    {
        return design.transformedBy (editor.designTransform);
    }

    /** The TARGET handle's point in design units. */
    juce::Point<float> handle() const
    {
        return vx9ui::pointOnAngle (editor.layout.meterCentre.toFloat(), (float) editor.layout.markerRadius,
                                    vx9ui::targetAngleDeg (editor.targetMarker.targetViewDb));
    }

    /** Where a tip belongs for the pointer where it is now: as the look and feel places it
        beside that point of the editor. */
    juce::Rectangle<int> tipPlaceAtPointer (const juce::String& tip)
    {
        return editor.lnf.getTooltipBounds (tip, pointer->getPosition().roundToInt(), editor.getLocalBounds());
    }

    /** True when no tip shows, or the one showing lies where it belongs beside the pointer. */
    ::testing::AssertionResult tipIsAtThePointerIfShown()
    {
        if (! tips().isVisible())
            return ::testing::AssertionSuccess();
        const auto expected = tipPlaceAtPointer (tips().getTipShowing());
        if (tips().getBounds() == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "tip at " << tips().getBounds().toString() << ", pointer at "
                                             << pointer->getPosition().toString() << " wants " << expected.toString();
    }

    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor { host.processor };
    std::unique_ptr<vx9test::HeadlessWindow> window;
    std::unique_ptr<vx9test::DesktopPointer> pointer;
    double clockMs = 0.0;
};

const juce::String& targetTip()
{
    static const auto tip = vx9tips::tooltip (vx9tips::target(), 0);
    return tip;
}

/** The largest channel difference between two pixels. */
int pixelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

/** The tip's ground: popupBase under the 0x0D film of white. */
juce::Colour tipGround()
{
    return vx9laf::popupBase.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x0D));
}

/** Every button in the component's tree. */
void collectButtons (juce::Component& c, std::vector<juce::Button*>& buttons)
{
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        buttons.push_back (button);
    for (auto* child : c.getChildren())
        collectButtons (*child, buttons);
}
} // namespace

TEST (EditorTooltips, TargetTipRestsBesideThePointerAndKeepsAwayDuringAndRightAfterADrag)
{
    for (const int width : kWidths)
    {
        SCOPED_TRACE (width);
        TipRig rig (width);
        auto& editor = rig.editor;
        auto& tips = rig.tips();
        auto& pointer = *rig.pointer;
        ASSERT_TRUE (editor.targetMarker.targetAvailable);

        // The system's pointer is not where the events put it: a tip placed from it would lie
        // elsewhere (as in a host window whose screen position the framework has not caught up
        // with).
        const auto systemPointer = editor.getLocalPoint (
            nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());
        const auto onHandle = rig.pixels (rig.handle());
        EXPECT_GT (systemPointer.getDistanceFrom (onHandle), 100.0f);
        {
            // The framework's own tooltip window places its tip from that position, as its
            // timer does when it shows one: pinned to the window's top-left corner.
            juce::TooltipWindow framework (&editor, Editor::kTooltipDelayMs);
            pointer.moveTo (onHandle);
            framework.displayTip (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt(),
                                  targetTip());
            EXPECT_EQ (framework.getPosition(), juce::Point<int>()) << framework.getBounds().toString();
            framework.hideTip();
            pointer.moveTo ({ -100.0f, -100.0f });
        }

        // Resting on the handle: nothing before the delay, then the tip beside the pointer.
        pointer.moveTo (onHandle);
        ASSERT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &editor.targetMarker);
        rig.rest (Editor::kTooltipDelayMs - EditorTooltipWindow::kPollMs);
        EXPECT_FALSE (tips.isVisible());
        rig.rest (EditorTooltipWindow::kPollMs);
        ASSERT_TRUE (tips.isVisible());
        EXPECT_EQ (tips.getTipShowing(), targetTip());
        EXPECT_LT (tips.getPointer().getDistanceFrom (onHandle), 1.0e-3f) << "where the events put the pointer";
        EXPECT_TRUE (rig.tipIsAtThePointerIfShown());
        const auto tipBox = tips.getBounds().toFloat();
        EXPECT_LT (tipBox.getConstrainedPoint (onHandle).getDistanceFrom (onHandle), 40.0f);

        // The picture: the tip's ground beside the handle, the window's corners untouched.
        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds());
        vx9test::writeTestPicture (picture, "editor-target-tip-" + juce::String (width) + ".png");
        const auto tipArea = tips.getBounds();
        for (const auto inside :
             { tipArea.getTopLeft() + juce::Point<int> (4, 4), tipArea.getBottomRight() - juce::Point<int> (5, 5),
               juce::Point<int> (tipArea.getRight() - 5, tipArea.getY() + 4) })
            EXPECT_LE (pixelDistance (picture.getPixelAt (inside.x, inside.y), tipGround()), 3) << inside.toString();
        EXPECT_TRUE (
            vx9test::showsCorners (picture, vx9test::freshEditorCorners (editor.getWidth(), editor.getHeight())))
            << "nothing at the window's corners";

        // A press hides it; through a drag along the track it stays away, however long the
        // pointer rests between the steps.
        const float before = editor.targetMarker.targetViewDb;
        pointer.press();
        rig.rest (EditorTooltipWindow::kPollMs);
        EXPECT_FALSE (tips.isVisible());
        for (float db = before + 0.5f; db <= before + 4.0f; db += 0.5f)
        {
            const auto along = vx9ui::pointOnAngle (editor.layout.meterCentre.toFloat(),
                                                    (float) editor.layout.markerRadius, vx9ui::targetAngleDeg (db));
            pointer.moveTo (rig.pixels (along));
            rig.rest (Editor::kTooltipDelayMs);
            EXPECT_FALSE (tips.isVisible()) << db;
        }
        EXPECT_GT (editor.targetMarker.targetViewDb, before + 3.0f) << "the drag moved TARGET";

        // Released on the handle where the drag left it: no tip at once, nor before the pointer
        // has rested the whole delay.
        pointer.release();
        EXPECT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &editor.targetMarker);
        rig.rest (EditorTooltipWindow::kPollMs);
        EXPECT_FALSE (tips.isVisible());
        rig.rest (Editor::kTooltipDelayMs - 2 * EditorTooltipWindow::kPollMs);
        EXPECT_FALSE (tips.isVisible());

        // A small move on the handle, and a rest: the tip comes back beside the pointer there.
        pointer.moveTo (pointer.getPosition() + juce::Point<float> (1.0f, 1.0f));
        rig.rest (Editor::kTooltipDelayMs);
        ASSERT_TRUE (tips.isVisible());
        EXPECT_EQ (tips.getTipShowing(), targetTip());
        EXPECT_TRUE (rig.tipIsAtThePointerIfShown());

        // Off the handle, onto the meter's face: it goes.
        pointer.moveTo (rig.pixels (editor.layout.meterCentre.toFloat() - juce::Point<float> (0.0f, 60.0f)));
        rig.rest (EditorTooltipWindow::kPollMs);
        EXPECT_FALSE (tips.isVisible());
        EXPECT_TRUE (tips.getTipShowing().isEmpty());
    }
}

TEST (EditorTooltips, LearnCarriesNoTipInEitherState)
{
    TipRig rig (960);
    auto& editor = rig.editor;
    auto& learn = editor.learnButton;
    auto& pointer = *rig.pointer;
    EXPECT_EQ (learn.getName(), "LEARN");
    EXPECT_EQ (learn.getButtonText(), "LEARN");
    EXPECT_TRUE (learn.getTooltip().isEmpty());

    // No button repeats its name or its text as its tooltip.
    std::vector<juce::Button*> buttons;
    collectButtons (editor, buttons);
    for (auto* button : buttons)
    {
        SCOPED_TRACE (button->getName() + " " + button->getButtonText());
        const auto tip = button->getTooltip();
        EXPECT_TRUE (tip.isEmpty() || (tip != button->getName() && tip != button->getButtonText())) << tip;
    }

    // A control with a tip shows it under this pointer: the undo arrow.
    pointer.moveTo (rig.pixels (editor.layout.undoButton.getCentre().toFloat()));
    rig.rest (Editor::kTooltipDelayMs + EditorTooltipWindow::kPollMs);
    ASSERT_TRUE (rig.tips().isVisible());
    EXPECT_EQ (rig.tips().getTipShowing(), "Undo");

    // LEARN shows none, resting on it before and after a click starts a run (LEARNING).
    const auto onLearn = rig.pixels (editor.layout.learnButton.getCentre().toFloat()
                                     + juce::Point<float> (0.0f, 12.0f));
    pointer.moveTo (onLearn);
    ASSERT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &learn);
    rig.rest (2 * Editor::kTooltipDelayMs);
    EXPECT_FALSE (rig.tips().isVisible());

    pointer.press();
    pointer.release();
    editor.timerCallback();
    ASSERT_TRUE (learn.getToggleState());
    ASSERT_EQ (learn.getButtonText(), "LEARNING");
    EXPECT_TRUE (learn.getTooltip().isEmpty());
    rig.rest (2 * Editor::kTooltipDelayMs);
    EXPECT_FALSE (rig.tips().isVisible());
    EXPECT_TRUE (rig.tips().getTipShowing().isEmpty());
}

TEST (EditorTooltips, TipsChangeOnlyAfterARestOnTheNextControl)
{
    TipRig rig (960);
    auto& editor = rig.editor;
    auto& pointer = *rig.pointer;

    // Resting on undo shows its tip; moving on to redo takes it away until the pointer rests
    // there, and the new one lies beside the pointer's new place.
    pointer.moveTo (rig.pixels (editor.layout.undoButton.getCentre().toFloat()));
    rig.rest (Editor::kTooltipDelayMs + EditorTooltipWindow::kPollMs);
    ASSERT_EQ (rig.tips().getTipShowing(), "Undo");
    pointer.moveTo (rig.pixels (editor.layout.redoButton.getCentre().toFloat()));
    EXPECT_FALSE (rig.tips().isVisible());
    rig.rest (Editor::kTooltipDelayMs + EditorTooltipWindow::kPollMs);
    EXPECT_EQ (rig.tips().getTipShowing(), "Redo");
    EXPECT_TRUE (rig.tipIsAtThePointerIfShown());

    // Leaving the window takes it away, and nothing shows while the pointer is away.
    pointer.moveTo (pointer.getPosition() + juce::Point<float> (-200.0f, -200.0f));
    EXPECT_FALSE (rig.tips().isVisible());
    rig.rest (2 * Editor::kTooltipDelayMs);
    EXPECT_FALSE (rig.tips().isVisible());

    // Back on undo: a move within the rest radius lets the rest go on, and the tip shows
    // beside the pointer where it came to rest.
    pointer.moveTo (rig.pixels (editor.layout.undoButton.getCentre().toFloat()));
    rig.rest (Editor::kTooltipDelayMs - 2 * EditorTooltipWindow::kPollMs);
    pointer.moveTo (pointer.getPosition() + juce::Point<float> (2.0f, 0.0f));
    rig.rest (2 * EditorTooltipWindow::kPollMs);
    EXPECT_EQ (rig.tips().getTipShowing(), "Undo");
    EXPECT_TRUE (rig.tipIsAtThePointerIfShown());
}
