// The tooltip tables and the text a tooltip shows.

#include "ui/Tooltips.h"

#include <gtest/gtest.h>

// The order checked here is the order tooltip indexes into, so driveType index 1 is TRANSFORMER,
// as the next test expects.
TEST (Tooltips, TablesHoldTheirLabelsInCellOrder)
{
    struct Case
    {
        const char* name;
        const std::vector<vx9tips::Entry>& table;
        std::vector<juce::String> labels;
    } cases[] { { "drive type", vx9tips::driveType(), { "TUBE", "TRANSFORMER", "TAPE", "FET" } },
                { "character", vx9tips::character(), { "AUTO", "OPTO", "FET", "VCA" } },
                { "target", vx9tips::target(), { "TARGET" } },
                { "header", vx9tips::header(), { "HELP", "BYPASS" } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Sizes are asserted first so that the loop never indexes past a shorter table.
        ASSERT_EQ (c.table.size(), c.labels.size());
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ (juce::String (c.table[i].label), c.labels[i]);
    }
}

TEST (Tooltips, TextIsLabelLineBreakText)
{
    // Each tooltip is the entry's label, one newline, then its text.
    EXPECT_EQ (vx9tips::tooltip (vx9tips::target(), 0),
               "TARGET\nHow much gain reduction you aim for (1-20 dB). Drag to make it gentler or deeper - RATIO, KNEE "
               "and THRESHOLD follow. Double-click to return to the Learn value.");
    EXPECT_EQ (vx9tips::tooltip (vx9tips::driveType(), 1),
               "TRANSFORMER\nLows saturate a little harder and the top is rounded slightly - bass, kick and mixes.");
    EXPECT_EQ (vx9tips::tooltip (vx9tips::character(), 0),
               "AUTO\nLet Learn choose. The type it picked lights up and AUTO keeps a thin ring; it picks again when "
               "SOURCE changes. Acts as VCA until Learn finishes.");
    EXPECT_EQ (vx9tips::tooltip (vx9tips::header(), 0),
               "HELP\nSend feedback, open the manual, contact support, or see the version.");
}

TEST (Tooltips, IndexOutsideTheTableIsEmpty)
{
    // The driveType table has four entries, so -1 and 4 lie just outside it and 100 far outside;
    // each gives an empty string.
    for (int index : { -1, 4, 100 })
    {
        SCOPED_TRACE (index);
        EXPECT_TRUE (vx9tips::tooltip (vx9tips::driveType(), index).isEmpty());
    }
}
