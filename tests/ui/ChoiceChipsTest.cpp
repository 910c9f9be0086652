// Choice chips driven with clicks and arrow keys as a user chooses, on the processor's character
// and drive type parameters; each choice must land as one undo step.

#include "WidgetEvents.h"
#include "WidgetHosts.h"

#include "plugin/ParameterIds.h"
#include "ui/ChoiceChips.h"
#include "ui/Tooltips.h"

#include <gtest/gtest.h>

namespace
{
// Four 51-wide cells 4 units apart on one row, in editor coordinates; setCells moves the chips to
// their union and makes each cell relative to it.
const std::vector<juce::Rectangle<int>> kCharacterCells {
    { 372, 382, 51, 22 }, { 427, 382, 51, 22 }, { 482, 382, 51, 22 }, { 537, 382, 51, 22 }
};
// A 2 by 2 grid of drive type cells with 6 units between them across and down.
const std::vector<juce::Rectangle<int>> kDriveTypeCells {
    { 758, 132, 80, 26 }, { 844, 132, 80, 26 }, { 758, 164, 80, 26 }, { 844, 164, 80, 26 }
};

/** The character chips as the editor builds them, with their tooltips. */
struct ChipsRig
{
    explicit ChipsRig (bool learned = false) : host (learned)
    {
        // One tooltip per character entry, added in index order so tip i belongs to cell i.
        for (int i = 0; i < (int) vx9tips::character().size(); ++i)
            chips.tips.add (vx9tips::tooltip (vx9tips::character(), i));
        chips.setCells (kCharacterCells);
    }

    /** The middle of cell i, in the chips' coordinates. */
    juce::Point<float> cellCentre (int i) const { return chips.cells[(size_t) i].getCentre().toFloat(); }

    // The chip index as a float, such as 2.0 after the third chip is clicked.
    float character() { return host.param (IDs::character); }

    vx9test::WidgetHost host;
    // Declared after host so the processor exists when the chips bind to its character parameter.
    ChoiceChips chips { host.processor,
                        *host.processor.parameters.getParameter (IDs::character.getParamID()),
                        { "AUTO", "OPTO", "FET", "VCA" },
                        10.5f };
};
} // namespace

TEST (ChoiceChips, StartAtTheParameterAndTakeTheUnionOfTheirCells)
{
    vx9test::WidgetHost host;
    // Set before construction, so the chips must read their selection from the parameter when they
    // start.
    host.set (IDs::driveType, 2.0f);
    ChoiceChips chips (host.processor, *host.processor.parameters.getParameter (IDs::driveType.getParamID()),
                       { "TUBE", "XFMR", "TAPE", "FET" }, 11.0f);
    EXPECT_EQ (chips.selectedIndex, 2);
    EXPECT_EQ (chips.getTitle(), "Drive Type");
    EXPECT_TRUE (chips.getWantsKeyboardFocus());

    chips.setCells (kDriveTypeCells);
    // The union of the four cells runs from x 758 to 924 and y 132 to 190, giving 166 by 58.
    EXPECT_EQ (chips.getBounds(), juce::Rectangle<int> (758, 132, 166, 58));
    ASSERT_EQ (chips.cells.size(), 4u);
    EXPECT_EQ (chips.cells[0], juce::Rectangle<int> (0, 0, 80, 26));
    // The last cell is offset by 844 − 758 = 86 and 164 − 132 = 32 from the union's corner.
    EXPECT_EQ (chips.cells[3], juce::Rectangle<int> (86, 32, 80, 26));

    // The parameter moved by automation moves the chips.
    host.set (IDs::driveType, 3.0f);
    EXPECT_EQ (chips.selectedIndex, 3);
}

TEST (ChoiceChips, ClickIsOneUndoStep)
{
    ChipsRig rig;
    auto& p = rig.host.processor;
    ASSERT_EQ (rig.chips.selectedIndex, 0);

    vx9test::Pointer pointer (rig.chips);
    pointer.click (rig.cellCentre (2));
    EXPECT_EQ (rig.character(), 2.0f);
    EXPECT_EQ (rig.chips.selectedIndex, 2);
    // A depth back at 0 shows the click opened and closed its gesture, so the change is a single
    // undo step.
    EXPECT_EQ (p.gestureDepth, 0);

    ASSERT_TRUE (p.undo());
    EXPECT_EQ (rig.character(), 0.0f);
    EXPECT_EQ (rig.chips.selectedIndex, 0);
    EXPECT_FALSE (p.canUndo());
    EXPECT_TRUE (p.canRedo());
}

TEST (ChoiceChips, ClickOnTheSelectedChipOrBetweenChipsRecordsNothing)
{
    ChipsRig rig;
    vx9test::Pointer pointer (rig.chips);
    pointer.click (rig.cellCentre (0));
    // Cell 0 spans local x 0 to 51 and cell 1 starts at 55, so x 53 hits neither.
    pointer.click ({ 53.0f, 11.0f }); // the gap between the first two cells
    EXPECT_EQ (rig.character(), 0.0f);
    EXPECT_FALSE (rig.host.processor.canUndo());
}

TEST (ChoiceChips, PopupClicksChangeNothing)
{
    // A right click, and a left click with ctrl, both count as pop-up clicks and must not choose a
    // chip.
    for (int flags : { (int) juce::ModifierKeys::rightButtonModifier,
                       juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier })
    {
        SCOPED_TRACE (flags);
        ChipsRig rig;
        vx9test::Pointer pointer (rig.chips, juce::ModifierKeys (flags));
        pointer.click (rig.cellCentre (3));
        EXPECT_EQ (rig.character(), 0.0f);
        EXPECT_FALSE (rig.host.processor.canUndo());
    }
}

TEST (ChoiceChips, ArrowKeysWrapRound)
{
    struct Case
    {
        const char* name;
        int from;
        int key;
        int chosen;
    } cases[] { { "right on the last chip selects the first", 3, juce::KeyPress::rightKey, 0 },
                { "down moves on", 1, juce::KeyPress::downKey, 2 },
                { "left on the first chip selects the last", 0, juce::KeyPress::leftKey, 3 },
                { "up moves back", 2, juce::KeyPress::upKey, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChipsRig rig;
        auto& p = rig.host.processor;
        // The start value is set through the host rather than by a key, so the key press is the
        // only undo step.
        rig.host.set (IDs::character, (float) c.from);
        ASSERT_EQ (rig.chips.selectedIndex, c.from);

        // keyPressed returns true when it handles the arrow; its choice lands as one step that
        // undo takes back.
        EXPECT_TRUE (rig.chips.keyPressed (juce::KeyPress (c.key)));
        EXPECT_EQ (rig.character(), (float) c.chosen);
        EXPECT_EQ (rig.chips.selectedIndex, c.chosen);

        ASSERT_TRUE (p.undo());
        EXPECT_EQ (rig.character(), (float) c.from);
        EXPECT_FALSE (p.canUndo());
    }
}

TEST (ChoiceChips, OtherKeysAndChipsWithoutCellsAreNotHandled)
{
    ChipsRig rig;
    EXPECT_FALSE (rig.chips.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (rig.chips.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // With no cells there is nothing to move among, so even an arrow key is left unhandled.
    rig.chips.setCells ({});
    EXPECT_FALSE (rig.chips.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (rig.character(), 0.0f);
    EXPECT_FALSE (rig.host.processor.canUndo());
}

TEST (ChoiceChips, MoreLabelsThanCellsUseTheSmallerCount)
{
    ChipsRig rig;
    // Four labels but two cells: the count is two, so right from index 1 wraps to 0 instead of
    // moving to 2.
    rig.chips.setCells ({ kCharacterCells[0], kCharacterCells[1] });
    rig.host.set (IDs::character, 1.0f);
    EXPECT_TRUE (rig.chips.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (rig.character(), 0.0f);
}

TEST (ChoiceChips, HoverShowsTheCellsTooltip)
{
    ChipsRig rig;
    vx9test::Pointer pointer (rig.chips);
    pointer.move (rig.cellCentre (1));
    EXPECT_EQ (rig.chips.hoverIndex, 1);
    EXPECT_EQ (rig.chips.getTooltip(), vx9tips::tooltip (vx9tips::character(), 1));
    // Hovering over the gap clears hoverIndex to -1 and empties the tooltip.
    pointer.move ({ 53.0f, 11.0f });
    EXPECT_EQ (rig.chips.hoverIndex, -1);
    EXPECT_TRUE (rig.chips.getTooltip().isEmpty());
    pointer.move (rig.cellCentre (3));
    // Leaving the component resets the hover even when the last move was over a cell.
    pointer.exit (rig.cellCentre (3));
    EXPECT_EQ (rig.chips.hoverIndex, -1);
    EXPECT_TRUE (rig.chips.getTooltip().isEmpty());
}

TEST (ChoiceChips, AutoShowsLearnsPick)
{
    ChipsRig rig (true);
    // The learned processor's pick must be one of the concrete characters, from OPTO to VCA.
    const int pick = rig.host.processor.autoCharacter.load();
    ASSERT_GE (pick, vx9::kCharacterOpto);
    ASSERT_LE (pick, vx9::kCharacterVca);
    rig.host.set (IDs::character, (float) vx9::kCharacterAuto);
    rig.chips.setAutoPick (pick);
    EXPECT_EQ (rig.chips.autoPick, pick);

    // Rendered: the picked chip lit, AUTO plain with its ring; choosing another character
    // lights that one and drops the ring.
    auto pixelsOf = [&rig] {
        juce::Image image (juce::Image::ARGB, rig.chips.getWidth(), rig.chips.getHeight(), true);
        juce::Graphics g (image);
        rig.chips.paintEntireComponent (g, true);
        return image;
    };
    auto lit = [] (const juce::Image& image, juce::Rectangle<int> cell) {
        const auto c = image.getPixelAt (cell.getCentreX(), cell.getBottom() - 4);
        return c.getAlpha() > 0xC0; // the accent fill is opaque, a plain chip is glass
    };
    const auto ringY = rig.chips.cells[0].getY(); // the ring's top edge runs along the cell's first row
    const auto autoRing = pixelsOf();
    EXPECT_TRUE (lit (autoRing, rig.chips.cells[(size_t) pick]));
    EXPECT_FALSE (lit (autoRing, rig.chips.cells[0]));

    // Chooses a character different from pick, so the lit chip moves and AUTO is no longer
    // selected.
    rig.host.set (IDs::character, (float) (pick == vx9::kCharacterOpto ? vx9::kCharacterVca : vx9::kCharacterOpto));
    const auto chosen = pixelsOf();
    EXPECT_FALSE (lit (chosen, rig.chips.cells[0]));
    // The ring's pixels along AUTO's top row must be more opaque while AUTO is selected than after
    // another character is chosen.
    EXPECT_GT (autoRing.getPixelAt (rig.chips.cells[0].getCentreX(), ringY).getAlpha(),
               chosen.getPixelAt (rig.chips.cells[0].getCentreX(), ringY).getAlpha());
}
