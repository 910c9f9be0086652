// Bypass in the window: the BYPASSED badge on the meter face while the plug-in is bypassed, and
// the BYPASS switch in the title row, as a user and a host meet them at the smallest, the design
// and the largest window size. Pictures go to the build's pictures folder.

#include "TemporaryHome.h"
#include "WidgetEvents.h"
#include "WidgetHosts.h"

#include "../common/MessageLoop.h"
#include "../common/Pictures.h"
#include "dsp/CompressorSettings.h"
#include "plugin/ParameterIds.h"
#include "plugin/VX9Fonts.h"
#include "ui/Palette.h"
#include "ui/PluginEditor.h"
#include "ui/Tooltips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace
{
using Editor = VX9AudioProcessorEditor;

/** The smallest, the design and the largest window width. */
constexpr std::array<int, 3> kWidths { 720, 960, 1280 };

/** An editor on a fresh (or learned) processor, opened at a width and refreshed once. */
struct BypassRig
{
    explicit BypassRig (int width, bool learned = false) : host (learned)
    {
        editor.setSize (width, vx9ui::EditorSize::heightFor (width));
        editor.timerCallback();
    }

    /** Bypass set the way a host sets it, and one refresh of the editor. */
    void hostBypass (bool on)
    {
        host.set (IDs::bypass, on ? 1.0f : 0.0f);
        editor.timerCallback();
    }

    bool bypassed() { return host.param (IDs::bypass) >= 0.5f; }

    juce::Image render() { return editor.createComponentSnapshot (editor.getLocalBounds()); }

    /** A design rectangle in the editor's pixels. */
    juce::Rectangle<float> pixels (juce::Rectangle<int> design) const
    {
        return design.toFloat().transformedBy (editor.designTransform);
    }

    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor { host.processor };
};

/** Ink of the badge's text: amber covering about two thirds of a pixel or more. The badge's
    outline (amber at 0.55) and everything faded by the bypass stay below it; white text is no
    amber. */
bool isBadgeInk (juce::Colour c)
{
    return c.getRed() > 180 && c.getRed() - c.getBlue() > 100 && c.getGreen() > 90;
}

/** The bounding box and the number of badge ink pixels of a picture in an area (pixels),
    outside the part left out. */
struct Ink
{
    juce::Rectangle<int> box;
    int count = 0;
    int closestToAmber = 255; ///< the largest channel difference of the pixel nearest to amber
};

Ink badgeInk (const juce::Image& image, juce::Rectangle<int> area, juce::Rectangle<int> leftOut = {})
{
    Ink ink;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (leftOut.contains (x, y) || ! isBadgeInk (c))
                continue;
            const juce::Rectangle<int> pixel (x, y, 1, 1);
            ink.box = ink.count == 0 ? pixel : ink.box.getUnion (pixel);
            ++ink.count;
            const auto a = vx9laf::amber;
            ink.closestToAmber = std::min (ink.closestToAmber, std::max ({ std::abs (c.getRed() - a.getRed()),
                                                                           std::abs (c.getGreen() - a.getGreen()),
                                                                           std::abs (c.getBlue() - a.getBlue()) }));
        }
    return ink;
}

float brightness (juce::Colour c)
{
    return (float) (c.getRed() + c.getGreen() + c.getBlue()) / (3.0f * 255.0f);
}

/** The brightest pixel whose centre lies in the area. */
float brightestIn (const juce::Image& image, juce::Rectangle<float> area)
{
    float most = 0.0f;
    const auto pixels = area.getSmallestIntegerContainer().getIntersection (image.getBounds());
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            if (area.contains ((float) x + 0.5f, (float) y + 0.5f))
                most = std::max (most, brightness (image.getPixelAt (x, y)));
    return most;
}

/** Where two pictures differ by more than a little outside the area: the bounding box of those
    pixels, empty when they are the same there. */
juce::Rectangle<int> changesOutside (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    juce::Rectangle<int> changed;
    bool any = false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (area.contains (x, y))
                continue;
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                            std::abs (p.getBlue() - q.getBlue()) })
                <= 2)
                continue;
            changed = any ? changed.getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);
            any = true;
        }
    return changed;
}

/** Counts the host gestures and value changes of one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override
    {
        ++changes;
        changedInsideGesture = changedInsideGesture || open;
    }
    void parameterGestureChanged (int, bool starting) override
    {
        (starting ? begins : ends) += 1;
        open = starting;
    }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
    bool open = false, changedInsideGesture = false;
};

/** A processor as JUCE's LV2 wrapper makes it. */
std::unique_ptr<VX9AudioProcessor> loadedAsLv2()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    auto processor = std::make_unique<VX9AudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

/** A key as the focused component receives it. */
bool press (juce::Component& focused, int keyCode)
{
    return focused.keyPressed (juce::KeyPress (keyCode));
}

/** The switch's pixels, grown by 2 for its antialiased edge. */
juce::Rectangle<int> switchPixels (const BypassRig& rig)
{
    return rig.pixels (rig.editor.layout.bypassButton).getSmallestIntegerContainer().expanded (2);
}

/** Badge ink where the badge belongs, with 8 units around it (LEARN, the lit chips and the
    knob arcs wear amber too while the plug-in plays). */
Ink badgeInkInPlace (const BypassRig& rig, const juce::Image& picture)
{
    return badgeInk (picture, rig.pixels (rig.editor.layout.bypassBadge.expanded (8)).getSmallestIntegerContainer());
}
} // namespace

namespace
{
/** A picture of the bypassed window: in the searched pixels, the badge's text shows at full
    strength (over the fade, not under it) and only on the badge, its letters clear of the pill's
    round ends and of its outline, centred on it; the pill is filled with the pop-up colour.
    Everything else wearing amber (LEARN, lit chips, knob arcs, TARGET) is faded; the switch is
    left out. */
void expectBadgeShown (const BypassRig& rig, const juce::Image& bypassed, juce::Rectangle<int> searched)
{
    const auto badge = rig.pixels (rig.editor.layout.bypassBadge);
    const float scale = rig.editor.designScale;
    const auto ink = badgeInk (bypassed, searched, switchPixels (rig));
    ASSERT_GT (ink.count, 40);
    EXPECT_LE (ink.closestToAmber, 3);
    const auto lettersRoom = badge.reduced (0.4f * badge.getHeight(), 3.0f * scale);
    EXPECT_TRUE (lettersRoom.contains (ink.box.toFloat()))
        << ink.box.toString() << " outside " << lettersRoom.toString();
    EXPECT_NEAR (ink.box.toFloat().getCentreX(), badge.getCentreX(), 1.5f);
    EXPECT_NEAR (ink.box.toFloat().getCentreY(), badge.getCentreY(), 1.5f * scale + 1.0f);

    const auto inside = bypassed.getPixelAt (juce::roundToInt (badge.getX() + 0.5f * badge.getHeight()),
                                             juce::roundToInt (badge.getCentreY()));
    EXPECT_LE (std::abs (inside.getRed() - vx9laf::popupBase.getRed()), 12) << inside.toDisplayString (true);
    EXPECT_LE (std::abs (inside.getBlue() - vx9laf::popupBase.getBlue()), 12) << inside.toDisplayString (true);
}
} // namespace

TEST (EditorBypass, BadgeShowsInItsPlaceAtEverySize)
{
    for (const int width : kWidths)
    {
        SCOPED_TRACE (width);
        BypassRig rig (width);
        EXPECT_EQ (badgeInkInPlace (rig, rig.render()).count, 0) << "no badge while the plug-in plays";

        rig.hostBypass (true);
        const auto bypassed = rig.render();
        vx9test::writeTestPicture (bypassed, "editor-bypassed-" + juce::String (width) + ".png");
        expectBadgeShown (rig, bypassed, bypassed.getBounds());
        // The switch, lit, keeps its full strength too: its white text stays white.
        EXPECT_GT (brightestIn (bypassed, rig.pixels (rig.editor.layout.bypassButton)), 0.95f);

        // The host's switch back takes the badge away again.
        rig.hostBypass (false);
        EXPECT_EQ (badgeInkInPlace (rig, rig.render()).count, 0);
    }
}

TEST (EditorBypass, BadgeLiesOnEmptyFaceWhateverTheRingShows)
{
    // Playing, the badge's place (with a margin of 2 units) holds only the meter face in every
    // state of the ring, with TARGET learned: at rest, at full gain reduction and while Learn
    // counts; scale numbers, readouts and arcs are brighter than the face anywhere. Bypassed in
    // the same states, nothing covers the badge. (Learn's progress arc is drawn over the fade in
    // the accent gradient, so the badge's text is looked for on the badge and 2 units around it.)
    constexpr float kFaceOnlyBelow = 0.55f;
    const auto layout = vx9ui::makeEditorLayout (70);
    const auto& badge = layout.bypassBadge;
    const auto centre = layout.meterCentre.toFloat();

    // Inside the ring's value arc and its glow (8 wide plus 8 of glow): the pill's farthest
    // points are the outer ends of its round corners.
    const float corner = (float) badge.getHeight() / 2.0f;
    const float innerGlowEdge = (float) layout.markerRadius - 4.0f - 4.0f;
    for (const auto cornerCentre :
         { juce::Point<float> ((float) badge.getX() + corner, (float) badge.getY() + corner),
           juce::Point<float> ((float) badge.getRight() - corner, (float) badge.getY() + corner),
           juce::Point<float> ((float) badge.getX() + corner, (float) badge.getBottom() - corner),
           juce::Point<float> ((float) badge.getRight() - corner, (float) badge.getBottom() - corner) })
        EXPECT_LT (cornerCentre.getDistanceFrom (centre) + corner, innerGlowEdge);

    for (const int width : kWidths)
    {
        SCOPED_TRACE (width);
        BypassRig rig (width, true); // learned: TARGET and its marker show too
        const auto area = rig.pixels (badge.expanded (2));
        // Learn counting: its progress arc full, its percentage and hint under and over the ring.
        const auto showLearning = [&rig] {
            rig.editor.learnButton.setToggleState (true, juce::dontSendNotification);
            rig.editor.learnProgressShown = 1.0f;
            rig.editor.learnHint = "Listening... 0.0 s left";
        };
        struct State
        {
            const char* name;
            std::function<void()> apply;
        };
        const State states[] {
            { "at-rest", [] {} },
            { "full-reduction", [&rig] { rig.editor.grShown = 25.0f; } },
            { "learning", showLearning },
        };
        for (const auto& state : states)
        {
            SCOPED_TRACE (state.name);
            for (const bool bypassed : { false, true })
            {
                rig.hostBypass (bypassed); // a refresh: the state is set again after it
                state.apply();
                const auto picture = rig.render();
                if (bypassed)
                    expectBadgeShown (rig, picture, rig.pixels (badge.expanded (2)).getSmallestIntegerContainer());
                else
                    EXPECT_LT (brightestIn (picture, area), kFaceOnlyBelow);
                if (width == 960)
                    vx9test::writeTestPicture (picture, juce::String ("editor-learned-") + state.name
                                                            + (bypassed ? "-bypassed.png" : ".png"));
            }
        }
        rig.editor.learnButton.setToggleState (false, juce::dontSendNotification);
    }
}

TEST (EditorBypass, SwitchSitsAtTheEndOfTheTitleRowAndChangesNothingElse)
{
    const auto layout = vx9ui::makeEditorLayout (70);
    const auto& chip = layout.bypassButton;
    // After the redo button, as far from it as redo is from undo, level with them, and ending
    // where the right panel ends; clear of the panel below.
    EXPECT_EQ (chip.getX() - layout.redoButton.getRight(), layout.redoButton.getX() - layout.undoButton.getRight());
    EXPECT_EQ (chip.getCentreY(), layout.redoButton.getCentreY());
    EXPECT_EQ (chip.getRight(), layout.rightPanel.getRight());
    EXPECT_LT (chip.getBottom(), layout.rightPanel.getY());
    // Its text leaves at least the room at either end that AUTO has in its character chip (chips
    // draw their text in bold, spaced 1 unit).
    const auto chipText = [] (const char* text, float pt) {
        return VX9Fonts::boldPt (pt).withExtraKerningFactor (1.0f / pt).getStringWidthFloat (text);
    };
    const float autoRoom = ((float) layout.characterCells[0].getWidth() - chipText ("AUTO", 10.5f)) / 2.0f;
    EXPECT_GE (((float) chip.getWidth() - chipText ("BYPASS", 10.0f)) / 2.0f, autoRoom);

    // The window as an LV2 host shows it has no switch; with the switch, every other pixel of the
    // window is the same at every size.
    for (const int width : kWidths)
    {
        SCOPED_TRACE (width);
        BypassRig rig (width);
        const auto asLv2 = loadedAsLv2();
        Editor withoutSwitch (*asLv2);
        withoutSwitch.setSize (rig.editor.getWidth(), rig.editor.getHeight());
        withoutSwitch.timerCallback();
        EXPECT_EQ (withoutSwitch.bypassButton.getParentComponent(), nullptr);
        EXPECT_EQ (rig.editor.bypassButton.getParentComponent(), &rig.editor.rootLayer);
        EXPECT_TRUE (rig.editor.bypassButton.isVisible());

        const auto picture = rig.render();
        vx9test::writeTestPicture (picture, "editor-bypass-switch-" + juce::String (width) + ".png");
        const auto changed = changesOutside (
            picture, withoutSwitch.createComponentSnapshot (withoutSwitch.getLocalBounds()), switchPixels (rig));
        EXPECT_TRUE (changed.isEmpty()) << "changed outside the switch: " << changed.toString();

        // The switch's own pixels: along its middle, the chip's text in dim white, kept clear of
        // its round ends.
        const auto place = rig.pixels (chip);
        const auto letters = place.reduced (0.3f * place.getHeight(), 0.0f);
        int textPixels = 0, strayPixels = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                const juce::Point<float> at ((float) x + 0.5f, (float) y + 0.5f);
                if (! place.contains (at) || std::abs (at.y - place.getCentreY()) > 0.3f * place.getHeight()
                    || brightness (picture.getPixelAt (x, y)) < 0.6f)
                    continue;
                (letters.contains (at) ? textPixels : strayPixels) += 1;
            }
        EXPECT_GT (textPixels, 10);
        EXPECT_EQ (strayPixels, 0);
    }
}

TEST (EditorBypass, ClickOnTheSwitchIsOneHostGestureAndNoUndoStep)
{
    for (const int width : kWidths)
    {
        SCOPED_TRACE (width);
        BypassRig rig (width);
        auto& editor = rig.editor;
        auto& processor = rig.host.processor;
        auto& button = editor.bypassButton;
        GestureCounter gestures (*processor.getBypassParameter());

        // One user edit first: the history holds exactly that step.
        const float character = rig.host.param (IDs::character);
        vx9test::Pointer (*editor.characterChips)
            .click (editor.characterChips->cells[vx9::kCharacterFet].getCentre().toFloat());
        ASSERT_TRUE (processor.canUndo());

        // The window's pixel at the switch's centre belongs to the switch.
        editor.setVisible (true);
        const auto centre = rig.pixels (editor.layout.bypassButton).getCentre();
        EXPECT_EQ (editor.getComponentAt (centre.roundToInt()), &button);

        const auto local = button.getLocalBounds().getCentre().toFloat();
        vx9test::Pointer (button).click (local);
        EXPECT_TRUE (rig.bypassed());
        EXPECT_TRUE (button.getToggleState());
        EXPECT_TRUE (editor.bypassShown) << "the window shows it at once";
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_EQ (gestures.changes, 1);
        EXPECT_TRUE (gestures.changedInsideGesture);
        EXPECT_EQ (processor.gestureDepth, 0);
        EXPECT_NEAR (editor.controlLayer.getAlpha(), 0.4f, 1.0f / 255.0f);
        EXPECT_GT (badgeInkInPlace (rig, rig.render()).count, 40);

        // No step of its own: the one undo takes back the chip and leaves bypass on.
        ASSERT_TRUE (processor.undo());
        EXPECT_EQ (rig.host.param (IDs::character), character);
        EXPECT_TRUE (rig.bypassed());
        EXPECT_FALSE (processor.canUndo());
        ASSERT_TRUE (processor.redo());
        EXPECT_EQ (rig.host.param (IDs::character), (float) vx9::kCharacterFet);
        EXPECT_TRUE (rig.bypassed());

        // A second click restores it, again as one gesture, and again records nothing.
        vx9test::Pointer (button).click (local);
        EXPECT_FALSE (rig.bypassed());
        EXPECT_FALSE (button.getToggleState());
        EXPECT_FALSE (editor.bypassShown);
        EXPECT_EQ (gestures.begins, 2);
        EXPECT_EQ (gestures.ends, 2);
        EXPECT_EQ (gestures.changes, 2);
        EXPECT_NEAR (editor.controlLayer.getAlpha(), 1.0f, 1.0f / 255.0f);
        EXPECT_EQ (badgeInkInPlace (rig, rig.render()).count, 0);
        ASSERT_TRUE (processor.undo());
        EXPECT_EQ (rig.host.param (IDs::character), character);
        EXPECT_FALSE (processor.canUndo());
    }
}

TEST (EditorBypass, SwitchFollowsTheHostAndTheKeyboardReachesIt)
{
    BypassRig rig (960);
    auto& editor = rig.editor;
    auto& button = editor.bypassButton;
    EXPECT_EQ (button.getTooltip(), vx9tips::tooltip (vx9tips::header(), vx9tips::kBypassTip));
    EXPECT_TRUE (button.getTooltip().startsWith ("BYPASS\n"));

    // The host's own switch: the window's switch, fade and badge follow it.
    for (const bool on : { true, false, true, false })
    {
        SCOPED_TRACE (on);
        rig.hostBypass (on);
        EXPECT_EQ (button.getToggleState(), on);
        EXPECT_EQ (editor.bypassShown, on);
        EXPECT_EQ (badgeInkInPlace (rig, rig.render()).count > 40, on);
    }
    EXPECT_FALSE (rig.host.processor.canUndo());

    // Tab reaches the switch like the other controls; Return switches it.
    EXPECT_TRUE (button.getWantsKeyboardFocus());
    const auto traverser = editor.createKeyboardFocusTraverser();
    const auto reachable = traverser->getAllComponents (&editor);
    EXPECT_NE (std::find (reachable.begin(), reachable.end(), &button), reachable.end());
    EXPECT_NE (std::find (reachable.begin(), reachable.end(), &editor.autoGainButton), reachable.end());
    EXPECT_TRUE (press (button, juce::KeyPress::returnKey));
    EXPECT_TRUE (vx9test::runLoopUntil ([&rig] { return rig.bypassed(); }));
    EXPECT_TRUE (press (button, juce::KeyPress::returnKey));
    EXPECT_TRUE (vx9test::runLoopUntil ([&rig] { return ! rig.bypassed(); }));
    EXPECT_FALSE (rig.host.processor.canUndo());
}

TEST (EditorBypass, OnlyAnLv2HostKeepsTheSwitchToItself)
{
    using W = juce::AudioProcessor::WrapperType;
    struct Case
    {
        W loadedAs;
        bool offered;
    };
    for (const auto& c :
         { Case { juce::AudioProcessor::wrapperType_LV2, false }, Case { juce::AudioProcessor::wrapperType_VST3, true },
           Case { juce::AudioProcessor::wrapperType_Standalone, true },
           Case { juce::AudioProcessor::wrapperType_Undefined, true } })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (c.loadedAs));
        EXPECT_EQ (Editor::offersBypassSwitch (c.loadedAs), c.offered);
    }
}
