// The editor's settings file, in a home folder of the test's own.

#include "TemporaryHome.h"

#include "ui/UiSettings.h"

#include <gtest/gtest.h>

namespace
{
void store (const char* key, const juce::var& value)
{
    // Each call opens its own settings object and saves it, so that a later open reads the value
    // back from disk.
    auto settings = vx9ui::UiSettings::open();
    settings->setValue (key, value);
    // An assertion failing here ends only this helper; the calling test goes on and fails in its
    // own checks.
    ASSERT_TRUE (settings->saveIfNeeded());
}
} // namespace

TEST (UiSettings, LivesInTheFrameworksPlaceForTheMaker)
{
    vx9test::TemporaryHome home;
    EXPECT_EQ (vx9ui::UiSettings::open()->getFile(), home.folder.getChildFile ("SOLVANE/VX-9.ui.settings"));
}

TEST (UiSettings, OpeningWidthAndItsHeight)
{
    struct Case
    {
        const char* name;
        juce::var stored; // void: nothing stored
        int width, height;
    };
    // Widths are limited to 720 to 1280, and the height is width times 9/16, rounded: 1000 gives
    // 562.5, so 563.
    const Case cases[] = {
        { "nothing stored", {}, 960, 540 },
        { "600 opens at the smallest", 600, 720, 405 },
        { "2000 opens at the largest", 2000, 1280, 720 },
        { "1000", 1000, 1000, 563 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh home for each case, so that no width stored by an earlier case is read.
        vx9test::TemporaryHome home;
        if (! c.stored.isVoid())
            store (vx9ui::UiSettings::kEditorWidthKey, c.stored);
        const int width = vx9ui::EditorSize::openingWidth (*vx9ui::UiSettings::open());
        EXPECT_EQ (width, c.width);
        EXPECT_EQ (vx9ui::EditorSize::heightFor (width), c.height);
    }
}

TEST (UiSettings, ClosingWidthIsStoredLimited)
{
    vx9test::TemporaryHome home;
    auto settings = vx9ui::UiSettings::open();
    vx9ui::EditorSize::storeWidth (*settings, 1500);
    // Read through a new open, so the limited 1280 is what reached the file, not just memory.
    EXPECT_EQ (vx9ui::UiSettings::open()->getIntValue (vx9ui::UiSettings::kEditorWidthKey), 1280);
}

TEST (UiSettings, HistoryRangeReadsAndWritesOnlyItsThreeChoices)
{
    struct Case
    {
        int stored, read;
    };
    // Only 24, 36 and 60 are kept; any other stored value, here 48 and -5, reads as 60.
    for (const auto& c : { Case { 24, 24 }, Case { 36, 36 }, Case { 60, 60 }, Case { 48, 60 }, Case { -5, 60 } })
    {
        SCOPED_TRACE (c.stored);
        vx9test::TemporaryHome home;
        store (vx9ui::UiSettings::kHistoryRangeKey, c.stored);
        EXPECT_EQ (vx9ui::HistoryRangeStore::load (*vx9ui::UiSettings::open()), c.read);

        // Saving an unknown value stores 60 too, so the saved and loaded values agree.
        vx9ui::HistoryRangeStore::save (c.stored);
        EXPECT_EQ (vx9ui::UiSettings::open()->getIntValue (vx9ui::UiSettings::kHistoryRangeKey), c.read);
    }
}
