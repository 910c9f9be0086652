// "vx9 snapshot": the plug-in's window drawn without a display into a PNG file, run as a child
// process in a home folder of the test's own.

#include "cli/CliHarness.h"
#include "common/LearnDriver.h"
#include "common/Pictures.h"
#include "common/Program.h"
#include "ui/TemporaryHome.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

using namespace vx9test;

namespace
{
// Runs the tool's "snapshot" command as a child process through the harness and checks the PNG it
// writes. A TemporaryHome gives the editor's settings a home folder of the test's own. Each test
// walks a table of argument lists, where "{dir}" names the test's folder, and checks the exit code
// and the message. Pictures that were written are loaded back and checked pixel by pixel. Pixel
// positions are design units at a width of 960, scaled when a picture is wider.
class SnapshotCliTest : public CliHarness
{
protected:
    SnapshotCliTest() : CliHarness ("vx9-snapshot-cli-test") {}

    // Loads a PNG from the test's folder; a missing or unreadable file gives an invalid Image,
    // which later pixel checks would read as failures.
    juce::Image picture (const char* name) const { return juce::ImageFileFormat::loadFrom (dir.getChildFile (name)); }

    TemporaryHome home; // the editor's settings file must stay untouched
};

// Base colour of the window's backdrop. Sampled backdrop pixels may be darker in any channel but
// never brighter.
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
    // Help exits 0 and command-line mistakes exit 2. Files that exist in name but cannot be read
    // (a state, a sound) exit 1.
    const Case cases[] = {
        { "help", { "snapshot", "--help" }, 0, "Usage: vx9 snapshot OUT.png" },
        { "tool help lists it", { "--help" }, 0, "\n  snapshot  draw the plug-in's window" },
        { "no file", { "snapshot" }, 2, "missing picture file to write (see 'vx9 snapshot --help')" },
        { "not a png", { "snapshot", "{dir}/a.jpg" }, 2, "the picture file must end in .png" },
        { "width too small",
          { "snapshot", "{dir}/a.png", "--width", "100" },
          2,
          "--width must be a whole number of pixels from 720 to 1280, got '100'" },
        { "width not whole", { "snapshot", "{dir}/a.png", "--width=1000.5" }, 2, "got '1000.5'" },
        { "unknown option", { "snapshot", "{dir}/a.png", "--height", "5" }, 2, "unknown option '--height'" },
        { "unknown parameter", { "snapshot", "{dir}/a.png", "--set", "loud=1" }, 2, "unknown parameter 'loud'" },
        { "missing state", { "snapshot", "{dir}/a.png", "--state", "{dir}/none.vc2" }, 1, "cannot read" },
        { "listening alone", { "snapshot", "{dir}/a.png", "--listening", "2" }, 2, "--listening needs --learn IN" },
        { "listening not a time",
          { "snapshot", "{dir}/a.png", "--learn", "{dir}/x.wav", "--listening", "0" },
          2,
          "--listening must be a number of seconds above 0" },
        { "play after listening",
          { "snapshot", "{dir}/a.png", "--learn", "{dir}/x.wav", "--listening", "2", "--play", "{dir}/x.wav" },
          2,
          "--play cannot follow --listening" },
        { "missing sound file", { "snapshot", "{dir}/a.png", "--play", "{dir}/none.wav" }, 1, "cannot read" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = run (c.args);
        EXPECT_EQ (r.exitCode, c.exitCode);
        expectHelpOrError (r, c.exitCode, c.fragment);
        // Every case here is help or a failure, so none of them may leave the picture behind, not
        // even a partly written one.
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
    // Heights are the width times 9/16: 960 gives 540, 720 gives 405, 1280 gives 720. 720 and 1280
    // are the ends of the range the width error names.
    const Case cases[] = {
        { "default width", { "snapshot", "{dir}/fresh.png" }, 960, 540 },
        { "smallest", { "snapshot", "{dir}/small.png", "--width", "720" }, 720, 405 },
        { "learned state, largest",
          { "snapshot", "{dir}/learned.png", "--width", "1280", "--state",
            stateFixture ("learned-v1.vc2").getFullPathName(), "--set", "character=FET" },
          1280,
          720 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = run (c.args);
        // ASSERT ends the whole test on a failed render, since the later pixel checks would only
        // pile up noise; stderr is printed with it.
        ASSERT_EQ (r.exitCode, 0) << r.err;
        EXPECT_TRUE (r.out.contains ("wrote"));
        // c.args[1] is always the output path; its "{dir}" is replaced here because the test, not
        // the tool, opens the file.
        const auto image = juce::ImageFileFormat::loadFrom (
            juce::File (c.args[1].replace ("{dir}", dir.getFullPathName())));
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
    // The learned picture is 1280 wide, so design units are scaled by 4/3. The chip point (482 +
    // 10, 393) becomes (656, 524).
    const float s = 1280.0f / 960.0f;
    const auto fetChip = juce::Point<int> (juce::roundToInt (482.0f * s + 10.0f * s), juce::roundToInt (393.0f * s));
    const auto lit = learned.getPixelAt (fetChip.x, fetChip.y);
    EXPECT_GT (lit.getRed(), 150) << lit.toString(); // the accent gradient, not a dark chip
    // The fresh picture is 960 wide, so the same chip point is used unscaled; without a learned
    // FET there, its red stays low.
    EXPECT_LT (fresh.getPixelAt (juce::roundToInt (492.0f), 393).getRed(), 100);

    // Only the pictures were written; no settings file appeared in the home folder.
    EXPECT_EQ (listing(), juce::StringArray ({ "fresh.png", "learned.png", "small.png" }));
    // The exact three-name listing means any extra file in the test's folder fails; this line
    // covers the separate home folder.
    EXPECT_FALSE (home.folder.getChildFile ("SOLVANE").exists());
}

TEST_F (SnapshotCliTest, NeverWritesOverTheStateItLoads)
{
    // A real state file under a .png name, so the output path and the --state path are one file.
    const auto state = dir.getChildFile ("state.png");
    ASSERT_TRUE (stateFixture ("learned-v1.vc2").copyFileTo (state));
    const auto r = run ({ "snapshot", "{dir}/state.png", "--state", "{dir}/state.png" });
    EXPECT_EQ (r.exitCode, 1);
    expectOneErrorLine (r, "cannot write '" + dir.getChildFile ("state.png").getFullPathName()
                               + "': it is the --state file");
    // The bytes before and after prove the refused run did not write a partial picture over the
    // state.
    juce::MemoryBlock before, after;
    stateFixture ("learned-v1.vc2").loadFileAsData (before);
    state.loadFileAsData (after);
    EXPECT_TRUE (before == after);
}

TEST_F (SnapshotCliTest, ShowsTheEditorAtRestPlayingLearningAndLearned)
{
    // Ten seconds of drum-like material at a low rate (Learn's work does not depend on it).
    constexpr double rate = 8000.0;
    // Ten seconds at 8000 Hz are 80000 frames, enough to drive the meters and Learn.
    writeAudio (dir.getChildFile ("drums.wav"), asBuffer (programMaterial (Material::drums, rate, 10.0)), rate);

    struct Case
    {
        const char* picture;
        juce::StringArray options;
    };
    const Case cases[] = {
        { "at-rest.png", {} },
        { "playing.png", { "--play", "{dir}/drums.wav" } },
        { "learning.png", { "--learn", "{dir}/drums.wav", "--listening", "3" } },
        { "learned.png", { "--learn", "{dir}/drums.wav", "--play", "{dir}/drums.wav" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picture);
        // Every picture uses the default width, so the design-unit rectangles below need no
        // scaling.
        juce::StringArray args { "snapshot", juce::String ("{dir}/") + c.picture };
        args.addArray (c.options);
        const auto r = run (args);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        // Each picture is also handed to writeTestPicture under a name with an "editor-" prefix.
        writeTestPicture (picture (c.picture), juce::String ("editor-") + c.picture);
    }

    const auto rest = picture ("at-rest.png");
    const auto playing = picture ("playing.png");
    const auto learning = picture ("learning.png");
    const auto learned = picture ("learned.png");
    // Counts the pixels in the area whose red difference plus green difference is over 40; blue is
    // ignored. For example, red 60/30 and green 20/5 give 30 + 15 = 45, which counts.
    const auto changed = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                n += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) > 40 ? 1 : 0;
            }
        return n;
    };
    // Design units are pixels at 960: the level history, the meters, the ring's start, TARGET.
    const juce::Rectangle<int> history { 44, 428, 802, 78 }, meters { 878, 428, 38, 60 },
        ringStart { 390, 260, 40, 40 }, target { 400, 205, 160, 14 }, hint { 380, 278, 200, 30 };
    EXPECT_GT (changed (playing, rest, history), 5000);
    EXPECT_GT (changed (playing, rest, meters), 200);
    EXPECT_GT (changed (playing, rest, ringStart), 20); // the material is compressed: the ring shows it
    // Exactly zero: playing alone must not draw anything in the TARGET area.
    EXPECT_EQ (changed (playing, rest, target), 0);     // nothing learned, no TARGET
    // "--listening 3" captures the editor part-way through Learn rather than after it.
    EXPECT_GT (changed (learning, rest, hint), 200);    // Learn's hint and progress under and on the ring
    EXPECT_GT (changed (learned, rest, target), 100);   // after Learn, TARGET shows
}
