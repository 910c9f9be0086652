// "vx9 snapshot": the plug-in's window drawn without a display into a PNG file, run as a child
// process in a home folder of the test's own.

#include "cli/CliHarness.h"
#include "ui/TemporaryHome.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

using namespace vx9test;

namespace
{
class SnapshotCliTest : public CliHarness
{
protected:
    SnapshotCliTest() : CliHarness ("vx9-snapshot-cli-test") {}

    juce::Image picture (const char* name) const
    {
        return juce::ImageFileFormat::loadFrom (dir.getChildFile (name));
    }

    TemporaryHome home; // the editor's settings file must stay untouched
};

const juce::Colour kBackdrop { 0xFF0D0A19 };
} // namespace

TEST_F (SnapshotCliTest, HelpAndCommandLineMistakes)
{
    struct Case
    {
        const char* name;
        juce::StringArray args;
        int exitCode;
        const char* fragment;
    };
    const Case cases[] = {
        { "help", { "snapshot", "--help" }, 0, "Usage: vx9 snapshot OUT.png" },
        { "tool help lists it", { "--help" }, 0, "\n  snapshot  draw the plug-in's window" },
        { "no file", { "snapshot" }, 2, "missing picture file to write (see 'vx9 snapshot --help')" },
        { "not a png", { "snapshot", "{dir}/a.jpg" }, 2, "the picture file must end in .png" },
        { "width too small", { "snapshot", "{dir}/a.png", "--width", "100" }, 2, "--width must be a whole number of pixels from 720 to 1280, got '100'" },
        { "width not whole", { "snapshot", "{dir}/a.png", "--width=1000.5" }, 2, "got '1000.5'" },
        { "unknown option", { "snapshot", "{dir}/a.png", "--height", "5" }, 2, "unknown option '--height'" },
        { "unknown parameter", { "snapshot", "{dir}/a.png", "--set", "loud=1" }, 2, "unknown parameter 'loud'" },
        { "missing state", { "snapshot", "{dir}/a.png", "--state", "{dir}/none.vc2" }, 1, "cannot read" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = run (c.args);
        EXPECT_EQ (r.exitCode, c.exitCode);
        expectHelpOrError (r, c.exitCode, c.fragment);
        EXPECT_FALSE (dir.getChildFile ("a.png").exists());
    }
}

TEST_F (SnapshotCliTest, DrawsTheWindowAtTheWidthAndTouchesNothingElse)
{
    struct Case
    {
        const char* name;
        juce::StringArray args;
        int width, height;
    };
    const Case cases[] = {
        { "default width", { "snapshot", "{dir}/fresh.png" }, 960, 540 },
        { "smallest", { "snapshot", "{dir}/small.png", "--width", "720" }, 720, 405 },
        { "learned state, largest", { "snapshot", "{dir}/learned.png", "--width", "1280", "--state", stateFixture ("learned-v1.vc2").getFullPathName(), "--set", "character=FET" }, 1280, 720 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = run (c.args);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        EXPECT_TRUE (r.out.contains ("wrote"));
        const auto image = juce::ImageFileFormat::loadFrom (juce::File (c.args[1].replace ("{dir}", dir.getFullPathName())));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        // Left of the bottom panel: the backdrop, at most as bright as its base under the vignette.
        const auto backdrop = image.getPixelAt (2, c.height - 30);
        EXPECT_LE (backdrop.getRed(), kBackdrop.getRed());
        EXPECT_LE (backdrop.getGreen(), kBackdrop.getGreen());
        EXPECT_LE (backdrop.getBlue(), kBackdrop.getBlue());
    }
    // The picture shows what the state and the settings say: FET lit in the learned one.
    const auto fresh = picture ("fresh.png");
    const auto learned = picture ("learned.png");
    const float s = 1280.0f / 960.0f;
    const auto fetChip = juce::Point<int> (juce::roundToInt (482.0f * s + 10.0f * s), juce::roundToInt (393.0f * s));
    const auto lit = learned.getPixelAt (fetChip.x, fetChip.y);
    EXPECT_GT (lit.getRed(), 150) << lit.toString(); // the accent gradient, not a dark chip
    EXPECT_LT (fresh.getPixelAt (juce::roundToInt (492.0f), 393).getRed(), 100);

    // Only the pictures were written; no settings file appeared in the home folder.
    EXPECT_EQ (listing(), juce::StringArray ({ "fresh.png", "learned.png", "small.png" }));
    EXPECT_FALSE (home.folder.getChildFile ("SOLVANE").exists());
}

TEST_F (SnapshotCliTest, NeverWritesOverTheStateItLoads)
{
    const auto state = dir.getChildFile ("state.png");
    ASSERT_TRUE (stateFixture ("learned-v1.vc2").copyFileTo (state));
    const auto r = run ({ "snapshot", "{dir}/state.png", "--state", "{dir}/state.png" });
    EXPECT_EQ (r.exitCode, 1);
    expectOneErrorLine (r, "cannot write '" + dir.getChildFile ("state.png").getFullPathName() + "': it is the --state file");
    juce::MemoryBlock before, after;
    stateFixture ("learned-v1.vc2").loadFileAsData (before);
    state.loadFileAsData (after);
    EXPECT_TRUE (before == after);
}
