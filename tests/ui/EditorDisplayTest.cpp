// What the editor's display shows: meter ballistics through its refresh on a clock the test
// controls, and the edge cases of the meters, the ring, the level history, the range badge and
// the bypass look, checked on the rendered pixels at the design size (one pixel per unit).

#include "TemporaryHome.h"
#include "WidgetEvents.h"
#include "WidgetHosts.h"

#include "../common/LearnDriver.h"
#include "../common/Pictures.h"
#include "../common/Program.h"
#include "../common/Signals.h"
#include "plugin/ParameterIds.h"
#include "plugin/VX9Fonts.h"
#include "ui/EditorDisplay.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
using Editor = VX9AudioProcessorEditor;

/** An editor at the design size whose clock the test sets. */
struct ClockedEditor
{
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor { host.processor };
    double clockMs = 0.0;

    explicit ClockedEditor (int width = vx9ui::EditorSize::kDesignWidth)
    {
        editor.setSize (width, vx9ui::EditorSize::heightFor (width));
        editor.nowMs = [this] { return clockMs; };
        editor.lastTickMs = clockMs;
    }

    /** One refresh tick, dtMs after the previous one. */
    void tickAfter (double dtMs)
    {
        clockMs += dtMs;
        editor.timerCallback();
    }

    juce::Image render() { return editor.createComponentSnapshot (editor.getLocalBounds()); }
};

float brightness (juce::Colour c)
{
    return (c.getRed() + c.getGreen() + c.getBlue()) / (3.0f * 255.0f);
}

/** The largest channel difference between two pixels. */
int pixelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

/** How many pixels of an area differ by more than the tolerance (a little, unless told) between
    two pictures. */
int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance = 24)
{
    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            changed += pixelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance ? 1 : 0;
    return changed;
}

float brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    float most = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            most = std::max (most, brightness (image.getPixelAt (x, y)));
    return most;
}

/** The point of the gain-reduction ring at a fraction of its sweep, in design units. */
juce::Point<int> ringPoint (const Editor& editor, float fraction)
{
    const auto& l = editor.layout;
    return l.meterCentre.toFloat()
        .getPointOnCircumference ((float) l.markerRadius, juce::degreesToRadians (vx9ui::ringDegrees (fraction)))
        .roundToInt();
}
} // namespace

TEST (EditorDisplay, GainReductionRisesAndFallsWithItsTimeConstants)
{
    ClockedEditor e;
    // What the audio thread writes before every tick.
    const auto writeGainReduction = [] (VX9AudioProcessor& p, float db) { p.meters().showBlock ({}, {}, db); };

    // A sudden, steady 12 dB: the audio thread writes it again before every tick.
    writeGainReduction (e.host.processor, 12.0f);
    e.tickAfter (25.0);
    writeGainReduction (e.host.processor, 12.0f);
    e.tickAfter (25.0);
    EXPECT_NEAR (e.editor.grShown, 12.0 * (1.0 - std::exp (-0.05 / 0.05)), 1e-4); // 7.6 dB after 50 ms
    // At the editor's own pace, the tick that covers 50 ms comes at 66 ms and reads about 8.7 dB.
    ClockedEditor paced;
    for (int tick = 0; tick < 2; ++tick)
    {
        writeGainReduction (paced.host.processor, 12.0f);
        paced.tickAfter (Editor::kTimerPeriodMs);
    }
    EXPECT_NEAR (paced.editor.grShown, 8.7, 0.15);

    // Settled at 12 dB, the reduction stops: the reading falls with 0.3 s.
    for (int tick = 0; tick < 20; ++tick)
    {
        writeGainReduction (e.host.processor, 12.0f);
        e.tickAfter (33.0);
    }
    const float settled = e.editor.grShown;
    EXPECT_NEAR (settled, 12.0f, 0.01f);
    for (int tick = 0; tick < 10; ++tick)
        e.tickAfter (30.0);
    EXPECT_NEAR (e.editor.grShown, settled * std::exp (-1.0), 1e-3);
    EXPECT_EQ (e.host.processor.meters().peaks().gainReductionDb, 0.0f); // every reading was taken
}

TEST (EditorDisplay, PeaksDecayAndEachBlockMaximumShowsOnce)
{
    ClockedEditor e;
    vx9test::OfflineHost& host = e.host;

    // One block with a peak of 0.5 on both meters, then nothing more.
    auto block = vx9test::sine (2, host.block, host.sampleRate, 100.0, vx9test::linearToDb (0.5));
    host.run (block);
    e.tickAfter (33.0);
    const float shown = e.editor.inputPeakShown;
    EXPECT_NEAR (shown, 0.5f, 0.01f);
    EXPECT_GT (e.editor.outputPeakShown, 0.0f);

    // The same maximum is not shown again: the next ticks only decay it, with 0.35 s.
    e.tickAfter (175.0);
    e.tickAfter (175.0);
    EXPECT_NEAR (e.editor.inputPeakShown, shown * std::exp (-1.0), 1e-5);

    // A stalled refresh (a host busy for seconds) decays as one tick of 0.2 s, not to nothing.
    const float before = e.editor.inputPeakShown;
    e.tickAfter (10000.0);
    EXPECT_NEAR (e.editor.inputPeakShown, before * std::exp (-0.2 / 0.35), 1e-5);
}

TEST (EditorDisplay, RingDrawsAValueArcFromATenthOfADecibel)
{
    ClockedEditor e;
    auto& editor = e.editor;
    // Just after the ring's start, on the track, and beyond the end of a full arc (-140 degrees = the 0 mark).
    const auto start = ringPoint (editor, 0.0f);
    const auto afterStart = ringPoint (editor, 0.2f);
    struct Case
    {
        float gr;
        bool arcAtStart, arcFurther;
    };
    editor.grShown = 0.0f;
    const auto empty = e.render();
    for (const auto& c : { Case { 0.09f, false, false }, Case { 0.11f, true, false }, Case { 3.0f, true, false },
                           Case { 25.0f, true, true } })
    {
        SCOPED_TRACE (c.gr);
        editor.grShown = c.gr;
        const auto image = e.render();
        EXPECT_EQ (pixelDistance (image.getPixelAt (start.x, start.y), empty.getPixelAt (start.x, start.y)) > 40,
                   c.arcAtStart);
        EXPECT_EQ (
            pixelDistance (image.getPixelAt (afterStart.x, afterStart.y), empty.getPixelAt (afterStart.x, afterStart.y))
                > 40,
            c.arcFurther);
    }
    // More than 20 dB draws the whole sweep: its far end lights up too.
    const auto end = ringPoint (editor, 1.0f);
    EXPECT_GT (pixelDistance (e.render().getPixelAt (end.x, end.y), empty.getPixelAt (end.x, end.y)), 40);
}

TEST (EditorDisplay, MeterBarsLightFromMinusSixtyToZeroDecibels)
{
    ClockedEditor e;
    const auto bar = e.editor.layout.inMeterBar;
    const juce::Point<int> top { bar.getCentreX(), bar.getY() + 3 };
    const juce::Point<int> bottom { bar.getCentreX(), bar.getBottom() - 3 };
    struct Case
    {
        float peak;
        bool topLit, bottomLit;
    };
    for (const auto& c : { Case { 0.0f, false, false }, Case { vx9test::dbToLinear (-60.0), false, false },
                           Case { vx9test::dbToLinear (-70.0), false, false },
                           Case { vx9test::dbToLinear (-30.0), false, true }, Case { 1.0f, true, true } })
    {
        SCOPED_TRACE (c.peak);
        e.editor.inputPeakShown = c.peak;
        const auto image = e.render();
        EXPECT_EQ (brightness (image.getPixelAt (top.x, top.y)) > 0.3f, c.topLit);
        EXPECT_EQ (brightness (image.getPixelAt (bottom.x, bottom.y)) > 0.3f, c.bottomLit);
    }
    EXPECT_FLOAT_EQ (vx9ui::meterFraction (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (vx9ui::meterFraction (vx9test::dbToLinear (-30.0)), 0.5f);
}

TEST (EditorDisplay, HistoryKeepsScrollingWhileTheHostIsStopped)
{
    ClockedEditor e;
    auto& processor = e.host.processor;
    const auto plot = e.editor.layout.historyPlot;
    const auto empty = e.render();
    // Five seconds of loud material, then the host stops (reset) at clock 1000 ms.
    for (int i = 0; i < vx9::LevelHistory::kSize; ++i)
    {
        auto& meters = processor.meters();
        meters.writeHistory (vx9::dbToGain (-6.0f), vx9::dbToGain (-9.0f), 3.0f, meters.slotSamples());
    }
    e.clockMs = 1000.0;
    processor.meters().noteStopped (1000.0);

    // Strips at the left and right ends of the plot, under the levels.
    const auto leftStrip = juce::Rectangle<int> (plot.getX() + 10, plot.getY() + 20, 40, 40);
    const auto rightStrip = leftStrip.withX (plot.getRight() - 50);
    struct Case
    {
        double stoppedMs;
        bool leftLit, rightLit;
    };
    for (const auto& c : { Case { 0.0, true, true }, Case { 2500.0, true, false }, Case { 5120.0, false, false },
                           Case { 60000.0, false, false } })
    {
        SCOPED_TRACE (c.stoppedMs);
        e.clockMs = 1000.0 + c.stoppedMs;
        const auto image = e.render();
        EXPECT_EQ (changedPixels (image, empty, leftStrip) > 800, c.leftLit);
        EXPECT_EQ (changedPixels (image, empty, rightStrip) > 800, c.rightLit);
    }

    // The slots: the newest are silent gap slots, older ones the ring's entries, newest first.
    const auto view = vx9ui::makeHistoryView (plot.toFloat(), 60, 250, 512);
    EXPECT_EQ (view.count, 504);
    EXPECT_EQ (view.ringSlot (249), -1);
    EXPECT_EQ (view.ringSlot (250), 511); // the entry last written
    EXPECT_FLOAT_EQ (view.x (0), (float) plot.getRight() - 0.5f);
    EXPECT_FLOAT_EQ (view.x (503), (float) plot.getX() + 0.5f);
}

TEST (EditorDisplay, LevelsAndThresholdMapOntoTheHistoryRange)
{
    const juce::Rectangle<float> plot { 44.0f, 428.0f, 802.0f, 78.0f };
    struct Case
    {
        int range;
        float level, y;
    };
    // 0 dBFS at the top, -R at the bottom, and anything below -R (a threshold too) on the bottom.
    for (const auto& c : { Case { 60, 0.0f, 428.0f }, Case { 60, -30.0f, 467.0f }, Case { 60, -60.0f, 506.0f },
                           Case { 36, -40.0f, 506.0f }, Case { 24, -60.0f, 506.0f }, Case { 24, 6.0f, 428.0f } })
        EXPECT_FLOAT_EQ (vx9ui::makeHistoryView (plot, c.range, 0, 100).y (c.level), c.y) << c.range << " " << c.level;

    // The threshold line and caption at a threshold below the range sit at the plot's bottom.
    ClockedEditor e;
    e.host.set (IDs::threshold, -50.0f);
    e.editor.historyRangeDb = 36;
    const auto image = e.render();
    e.editor.historyRangeDb = 60;
    const auto higher = e.render();
    // The caption's letters stand right of the middle, 6 units above the line: the bottom line's caption.
    const auto captionArea = juce::Rectangle<float> (plot.getRight() - 120.0f, 490.0f, 120.0f, 12.0f).toNearestInt();
    EXPECT_GT (changedPixels (image, higher, captionArea), 50);
}

namespace
{
/** The smallest, the design and the largest window width. */
constexpr std::array<int, 3> kWindowWidths { 720, 960, 1280 };

/** The editor's pixels that a design rectangle touches. */
juce::Rectangle<int> pixelsOf (const Editor& editor, juce::Rectangle<float> design)
{
    return design.transformedBy (editor.designTransform).getSmallestIntegerContainer();
}

/** The y of a design point in the editor's pixels. */
float pixelY (const Editor& editor, float designY)
{
    return juce::Point<float> (0.0f, designY).transformedBy (editor.designTransform).y;
}

/** Pixels of an area (the whole picture unless told) outside the part left out that differ
    beyond rounding between two pictures. */
int changedOutside (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> leftOut,
                    juce::Rectangle<int> area = {})
{
    constexpr int kRounding = 2;
    area = area.isEmpty() ? a.getBounds() : area;
    return changedPixels (a, b, area, kRounding) - changedPixels (a, b, area.getIntersection (leftOut), kRounding);
}

/** Relative luminance (0..1) of an opaque sRGB colour. */
double relativeLuminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

/** The contrast ratio of two colours, 1 (none) to 21 (black on white), as readability guidelines
    define it. */
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = relativeLuminance (a), lb = relativeLuminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** The best contrast a pixel has with any pixel within reach (a square of 2 x reach + 1). */
double contrastAround (const juce::Image& image, juce::Point<int> p, int reach)
{
    const auto here = image.getPixelAt (p.x, p.y);
    const auto around = juce::Rectangle<int> (p.x - reach, p.y - reach, 2 * reach + 1, 2 * reach + 1)
                            .getIntersection (image.getBounds());
    double best = 1.0;
    for (int y = around.getY(); y < around.getBottom(); ++y)
        for (int x = around.getX(); x < around.getRight(); ++x)
            best = std::max (best, contrastRatio (here, image.getPixelAt (x, y)));
    return best;
}

/** What a mark adds to a picture: the pixels it brightens, by how much, and their bounding box. */
struct Ink
{
    std::vector<juce::Point<int>> pixels;
    std::vector<float> strengths;
    juce::Rectangle<int> box;
    float most = 0.0f;

    void add (juce::Point<int> p, float strength)
    {
        box = pixels.empty() ? juce::Rectangle<int> (p.x, p.y, 1, 1) : box.getUnion ({ p.x, p.y, 1, 1 });
        pixels.push_back (p);
        strengths.push_back (strength);
        most = std::max (most, strength);
    }

    /** The pixels it brightens at least this fraction of the most it brightens any. */
    std::vector<juce::Point<int>> core (float fraction) const
    {
        std::vector<juce::Point<int>> found;
        for (size_t i = 0; i < pixels.size(); ++i)
            if (strengths[i] >= fraction * most)
                found.push_back (pixels[i]);
        return found;
    }
};

/** The contrast each of the pixels has around it in a picture, lowest first. */
std::vector<double> contrastsAround (const juce::Image& image, const std::vector<juce::Point<int>>& pixels, int reach)
{
    std::vector<double> ratios;
    for (const auto& p : pixels)
        ratios.push_back (contrastAround (image, p, reach));
    std::sort (ratios.begin(), ratios.end());
    return ratios;
}

/** Plays seconds of a loud sine through the processor, block by block as a host does. */
void playLoud (vx9test::WidgetHost& host, double seconds)
{
    constexpr double kToneHz = 440.0, kPeakDb = -3.0;
    auto tone = vx9test::sine (2, juce::roundToInt (seconds * host.sampleRate), host.sampleRate, kToneHz, kPeakDb);
    host.run (tone);
}

/** The leftmost pixel of a row in the area that differs by more than a little between two
    pictures, or the area's right edge when none does. */
int leftmostChange (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int row)
{
    for (int x = area.getX(); x < area.getRight(); ++x)
        if (pixelDistance (a.getPixelAt (x, row), b.getPixelAt (x, row)) > 24)
            return x;
    return area.getRight();
}
} // namespace

TEST (EditorDisplay, HistorySlotsComeInFromTheRightAtTheFullHistorysSpacing)
{
    // Any number of slots sits where a full history puts its newest ones: the newest on the right
    // edge, one full-history spacing (801 units over 503 steps) apart, each step as wide.
    const juce::Rectangle<float> plot { 44.0f, 428.0f, 802.0f, 78.0f };
    const float spacing = 801.0f / 503.0f;
    struct Case
    {
        int gap, written;
    };
    for (const auto& c : { Case { 0, 2 }, Case { 0, 15 }, Case { 100, 15 }, Case { 0, 504 }, Case { 250, 512 } })
    {
        SCOPED_TRACE (juce::String (c.gap) + " + " + juce::String (c.written));
        const auto view = vx9ui::makeHistoryView (plot, 60, c.gap, c.written);
        EXPECT_FLOAT_EQ (view.x (0), 845.5f);
        for (const int age : { 1, view.count - 1 })
            EXPECT_NEAR (view.x (age), 845.5f - (float) age * spacing, 1.0e-3f);
        EXPECT_FLOAT_EQ (view.halfStep(), spacing / 2.0f);
    }
}

TEST (EditorDisplay, ThresholdMarksKeepTheLineAndCaptionInThePlot)
{
    // A caption 8 units tall over its baseline (with its edge), the line 1 unit wide, 6 units apart.
    const juce::Rectangle<float> plot { 44.0f, 428.0f, 802.0f, 78.0f };
    const auto view = vx9ui::makeHistoryView (plot, 60, 0, 0);
    const juce::Rectangle<float> ink { 0.0f, -8.0f, 120.0f, 8.5f };
    struct Case
    {
        float threshold, lineY, baseline;
    };
    // The line moves in by half its width at the plot's top and bottom; the caption sits above it
    // until its top would rise past the plot's (threshold -10.77 dB), then with its top 6 below it.
    for (const auto& c :
         { Case { 0.0f, 428.5f, 442.5f }, Case { -10.7f, 441.91f, 455.91f }, Case { -10.8f, 442.04f, 436.04f },
           Case { -40.0f, 480.0f, 474.0f }, Case { -60.0f, 505.5f, 499.5f }, Case { -80.0f, 505.5f, 499.5f } })
    {
        SCOPED_TRACE (c.threshold);
        const auto marks = vx9ui::thresholdMarks (view, c.threshold, 1.0f, 6.0f, ink);
        EXPECT_NEAR (marks.lineY, c.lineY, 1.0e-3f);
        EXPECT_NEAR (marks.captionBaseline, c.baseline, 1.0e-3f);
    }
    // A caption too tall for the room below the line still ends at the plot's bottom.
    const auto tall = vx9ui::thresholdMarks (view, 0.0f, 1.0f, 6.0f, ink.withTop (-80.0f));
    EXPECT_FLOAT_EQ (tall.captionBaseline, plot.getBottom() - ink.getBottom());
}

TEST (EditorDisplay, FirstSlotsOfAudioStayInsideThePlot)
{
    // 0.15 s of loud audio on a fresh processor, and again after a host stopped and restarted it
    // (releasing its resources empties the history): 15 slots.
    constexpr double kFirstSeconds = 0.15;
    constexpr int kFirstSlots = 15;
    const float spacing = 801.0f / 503.0f;
    for (const int width : kWindowWidths)
        for (const bool restarted : { false, true })
        {
            SCOPED_TRACE (juce::String (width) + (restarted ? " restarted" : " fresh"));
            ClockedEditor e (width);
            auto& host = e.host;
            if (restarted)
            {
                playLoud (host, 5.0);
                host.processor.releaseResources();
                host.processor.prepareToPlay (host.sampleRate, host.block);
            }
            const auto empty = e.render();
            playLoud (host, kFirstSeconds);
            ASSERT_EQ (host.processor.meters().history().written(), kFirstSlots);
            const auto picture = e.render();
            vx9test::writeTestPicture (picture, juce::String ("history-first-slots-") + (restarted ? "restarted-" : "")
                                                    + juce::String (width) + ".png");

            // Border, backdrop and the meters' gap stay as they were: the history draws in the
            // plot, and its gain-reduction line at most 6 units above it, still inside the panel.
            const auto plot = e.editor.layout.historyPlot.toFloat();
            const auto withHeadroom = plot.withTop (plot.getY() - 6.0f);
            EXPECT_TRUE (e.editor.layout.bottomPanel.toFloat().reduced (1.0f).contains (withHeadroom));
            EXPECT_EQ (changedOutside (picture, empty, pixelsOf (e.editor, withHeadroom)), 0);

            // Across the middle of the plot the output's fill starts where the oldest of the 15
            // slots' steps starts, at the full history's spacing in from the right edge.
            const auto plotPixels = pixelsOf (e.editor, plot);
            const int row = plotPixels.getCentreY();
            const float oldestStepLeft = plot.getRight() - 0.5f - (float) (kFirstSlots - 1) * spacing - spacing / 2.0f;
            const float scale = (float) width / (float) vx9ui::EditorSize::kDesignWidth;
            EXPECT_NEAR ((float) leftmostChange (picture, empty, plotPixels, row), oldestStepLeft * scale,
                         2.0f * spacing * scale);
        }
}

TEST (EditorDisplay, ThresholdCaptionStaysInThePlotAndReadsOverTheFill)
{
    // Over a history lit to the top, the caption's letters keep at least this contrast with a pixel
    // within 2 units of them: 3:1 is the least readability guidelines ask of large text and of
    // graphics (the caption has about 4:1 on the bare panel).
    constexpr double kReadableRatio = 3.0;
    constexpr float kReachUnits = 2.0f;
    // A pixel belongs to a mark where the mark brightens the bare panel by this much, and to its
    // core where it brightens it at least this fraction of the most it does anywhere.
    constexpr float kMarkLeast = 0.05f, kCore = 0.8f;
    struct Case
    {
        float threshold;
        bool captionAbove;
    };
    for (const int width : kWindowWidths)
        for (const auto& c : { Case { 0.0f, false }, Case { -10.0f, false }, Case { -40.0f, true } })
        {
            SCOPED_TRACE (juce::String (width) + " at " + juce::String (c.threshold, 1) + " dB");
            // A threshold whose line and caption lie clear of this case's.
            const float away = c.threshold > -30.0f ? -50.0f : 0.0f;
            ClockedEditor e (width);
            e.host.set (IDs::threshold, away);
            const auto bareAway = e.render();
            e.host.set (IDs::threshold, c.threshold);
            const auto bare = e.render();
            auto& meters = e.host.processor.meters();
            for (int i = 0; i < vx9::LevelHistory::kSize; ++i)
                meters.writeHistory (vx9::dbToGain (-1.0f), vx9::dbToGain (-1.0f), 0.0f, meters.slotSamples());
            const auto lit = e.render();
            vx9test::writeTestPicture (lit, "history-threshold-" + juce::String (juce::roundToInt (-c.threshold)) + "-"
                                                + juce::String (width) + ".png");

            // Nothing of the line or its caption lies outside the plot: moving them changes only
            // the plot's pixels in the bottom panel and round it (the threshold's knob above
            // shows the value too).
            const auto& layout = e.editor.layout;
            const auto plot = layout.historyPlot.toFloat();
            const auto plotPixels = pixelsOf (e.editor, plot);
            const auto panelGap = (float) (layout.bottomPanel.getY() - layout.leftPanel.getBottom());
            e.host.set (IDs::threshold, away);
            EXPECT_EQ (changedOutside (lit, e.render(), plotPixels,
                                       pixelsOf (e.editor, layout.bottomPanel.toFloat().expanded (panelGap))),
                       0);

            // The caption's letters and the dashes: what this threshold adds to the bare plot.
            const float scale = (float) width / (float) vx9ui::EditorSize::kDesignWidth;
            const float lineY = pixelY (e.editor, vx9ui::makeHistoryView (plot, 60, 0, 0).y (c.threshold));
            Ink caption, dashes;
            for (int y = plotPixels.getY(); y < plotPixels.getBottom(); ++y)
                for (int x = plotPixels.getX(); x < plotPixels.getRight(); ++x)
                {
                    const float strength = brightness (bare.getPixelAt (x, y))
                                           - brightness (bareAway.getPixelAt (x, y));
                    if (strength >= kMarkLeast)
                        (std::abs ((float) y + 0.5f - lineY) <= 1.5f * scale ? dashes : caption)
                            .add ({ x, y }, strength);
                }

            // The whole caption, clear of the plot's edges, on the expected side of the line.
            const auto capitals = [] {
                juce::GlyphArrangement glyphs;
                glyphs.addLineOfText (VX9Fonts::boldPt (11.0f), "THRESHOLD", 0.0f, 0.0f);
                juce::Path letters;
                glyphs.createPath (letters);
                return letters.getBounds();
            }();
            EXPECT_TRUE (plotPixels.reduced (1).contains (caption.box)) << caption.box.toString();
            EXPECT_GE ((float) caption.box.getHeight(), capitals.getHeight() * scale - 1.0f) << caption.box.toString();
            EXPECT_EQ ((float) caption.box.getBottom() <= lineY, c.captionAbove) << caption.box.toString();

            // Readable over the lit fill: every core pixel of the caption at 3:1 or more; the thin
            // dashes (dim where they straddle pixel rows) typically no less than on the bare panel.
            const int reach = (int) std::ceil (kReachUnits * scale);
            const auto letters = caption.core (kCore), dashCore = dashes.core (kCore);
            if (letters.empty() || dashCore.empty())
            {
                ADD_FAILURE() << "no caption or no dashes in the plot";
                continue;
            }
            EXPECT_GE (contrastsAround (lit, letters, reach).front(), kReadableRatio);
            const auto typical = [] (const std::vector<double>& ratios) { return ratios[ratios.size() / 2]; };
            EXPECT_GE (typical (contrastsAround (lit, dashCore, reach)),
                       typical (contrastsAround (bare, dashCore, reach)));
        }
}

TEST (EditorDisplay, RangeBadgeHoldsThenFadesAndARepeatRestartsIt)
{
    ClockedEditor e;
    const auto badge = e.editor.layout.rangeBadge;
    e.editor.rangeChangedMs = -1.0e9;
    const auto none = e.render();

    e.clockMs = 10000.0;
    struct Case
    {
        double sinceMs;
        float strength;
    };
    for (const auto& c : { Case { 0.0, 1.0f }, Case { 600.0, 1.0f }, Case { 900.0, 0.5f }, Case { 1200.0, 0.0f },
                           Case { 5000.0, 0.0f } })
    {
        SCOPED_TRACE (c.sinceMs);
        EXPECT_FLOAT_EQ (vx9ui::rangeBadgeStrength (c.sinceMs), c.strength);
        e.editor.rangeChangedMs = e.clockMs - c.sinceMs;
        EXPECT_EQ (changedPixels (e.render(), none, badge) > 40, c.strength > 0.0f);
    }

    // A wheel step over the history sets the time the badge counts from.
    e.clockMs = 20000.0;
    const auto over = juce::Point<float> ((float) badge.getRight() + 100.0f, (float) badge.getCentreY());
    const juce::MouseWheelDetails notch { 0.0f, 0.5f, false, false, false };
    e.editor.mouseWheelMove (vx9test::mouseEventOn (e.editor, over, {}, over, 0, false), notch);
    EXPECT_DOUBLE_EQ (e.editor.rangeChangedMs, 20000.0);
}

TEST (EditorDisplay, BypassDimsEverythingBelowTheTitle)
{
    ClockedEditor e;
    const auto& l = e.editor.layout;
    const auto title = e.render();
    e.editor.bypassShown = true;
    const auto bypassed = e.render();
    vx9test::writeTestPicture (bypassed, "editor-bypassed.png");

    // The title stays opaque white; the meter face's rim and the panels fade.
    const juce::Rectangle<int> titleArea { l.titleCentre.x - 120, l.titleCentre.y - 16, 240, 20 };
    EXPECT_FLOAT_EQ (brightest (bypassed, titleArea), 1.0f);
    EXPECT_FLOAT_EQ (brightest (title, titleArea), 1.0f);
    const juce::Point<int> rim { l.meterCentre.x, l.meterCentre.y - l.meterFaceRadius + 2 };
    EXPECT_LT (brightness (bypassed.getPixelAt (rim.x, rim.y)), 0.6f * brightness (title.getPixelAt (rim.x, rim.y)));
    // The backdrop fades too (at 45 % under a veil).
    EXPECT_LT (brightness (bypassed.getPixelAt (170, 130)), 0.6f * brightness (title.getPixelAt (170, 130)));
}

TEST (EditorDisplay, LearnHintFollowsTheRunsProgress)
{
    struct Case
    {
        bool on;
        float progress, elapsed;
        bool lowSignal;
        const char* text;
        bool warning;
    };
    for (const auto& c : {
             Case { false, 0.5f, 4.0f, false, "", false },
             Case { true, -1.0f, 0.0f, false, "Waiting for audio - start playback", true },
             Case { true, 0.1f, 0.19f, true, "Waiting for audio - start playback", true },
             Case { true, -1.0f, 0.2f, false, "Listening... 8.0 s left", false },
             Case { true, 1.5f / 8.0f, 1.5f, false, "Listening... 6.5 s left", false },
             Case { true, 1.2f, 9.0f, false, "Listening... 0.0 s left", false },
             Case { true, 0.1f, 3.5f, true, "Signal too low - Learn only counts audio above -60 dBFS", true },
         })
    {
        const auto hint = vx9ui::learnHintFor (c.on, c.progress, c.elapsed, c.lowSignal);
        EXPECT_EQ (hint.text, juce::String (c.text));
        EXPECT_EQ (hint.warning, c.warning) << c.text;
    }
}

TEST (EditorDisplay, BackgroundIsBuiltOncePerPixelSize)
{
    ClockedEditor e;
    e.render();
    const auto first = e.editor.backgroundImage;
    e.render();
    EXPECT_EQ (e.editor.backgroundImage, first); // the same cached image, not a new one
    e.editor.setSize (1280, 720);
    e.render();
    EXPECT_EQ (e.editor.backgroundImage.getWidth(), 1280);
    EXPECT_EQ (e.editor.backgroundImage.getHeight(), 720);
}

TEST (EditorDisplay, LearnFromTheEditorWaitsCountsDownAndEndsWithTarget)
{
    ClockedEditor e;
    auto& editor = e.editor;
    auto& processor = e.host.processor;
    const auto material = vx9test::asBuffer (
        vx9test::programMaterial (vx9test::Material::drums, e.host.sampleRate, 10.0));
    const juce::Rectangle<int> targetArea { 400, 204, 160, 14 };
    const auto before = e.render();

    editor.learnClicked();
    EXPECT_TRUE (editor.learnButton.getToggleState()); // on at once
    e.tickAfter (33.0);
    EXPECT_EQ (editor.learnButton.getButtonText(), "LEARNING");
    processor.timerCallback(); // the processor's timer starts the run
    e.tickAfter (33.0);
    EXPECT_EQ (editor.learnHint, "Waiting for audio - start playback");
    EXPECT_TRUE (editor.learnHintIsWarning);

    // 0.1 s of audio is still waiting; the run's own driver plays the rest.
    juce::AudioBuffer<float> start (2, (int) (0.1 * e.host.sampleRate));
    for (int ch = 0; ch < 2; ++ch)
        start.copyFrom (ch, 0, material, ch, 0, start.getNumSamples());
    e.host.run (start);
    processor.timerCallback();
    e.tickAfter (33.0);
    EXPECT_EQ (editor.learnHint, "Waiting for audio - start playback");

    juce::StringArray hints;
    const bool completed = vx9test::learn (e.host, material, false, 30.0, [&] (double) {
        e.tickAfter (33.0);
        hints.addIfNotAlreadyThere (editor.learnHint);
    });
    ASSERT_TRUE (completed);
    // After the wait, only a countdown that never goes up.
    hints.removeString ("Waiting for audio - start playback");
    ASSERT_GE (hints.size(), 3) << hints.joinIntoString (" | ");
    float previous = 8.0f;
    for (const auto& hint : hints)
    {
        ASSERT_TRUE (hint.startsWith ("Listening... ") && hint.endsWith (" s left")) << hint;
        const float left = hint.fromFirstOccurrenceOf ("... ", false, false).getFloatValue();
        EXPECT_LE (left, previous) << hints.joinIntoString (" | ");
        previous = left;
    }

    // Learn done: LEARN goes off, the hint clears and TARGET shows under the readout.
    processor.timerCallback();
    e.tickAfter (33.0);
    EXPECT_FALSE (editor.learnButton.getToggleState());
    EXPECT_EQ (editor.learnButton.getButtonText(), "LEARN");
    EXPECT_TRUE (editor.learnHint.isEmpty());
    EXPECT_GT (changedPixels (e.render(), before, targetArea), 100);
}

TEST (EditorDisplay, LearnOnQuietAudioWarnsInAmber)
{
    ClockedEditor e;
    auto& editor = e.editor;
    auto quiet = vx9test::asBuffer (vx9test::programMaterial (vx9test::Material::drums, e.host.sampleRate, 5.0));
    quiet.applyGain (vx9test::dbToLinear (-80.0));

    editor.learnClicked();
    e.tickAfter (33.0);
    EXPECT_FALSE (vx9test::learn (e.host, quiet, false, 4.0)); // the run goes on, counting nothing
    e.tickAfter (33.0);
    EXPECT_EQ (editor.learnHint, "Signal too low - Learn only counts audio above -60 dBFS");
    EXPECT_TRUE (editor.learnHintIsWarning);

    // The hint is drawn in amber under the ring.
    const auto image = e.render();
    vx9test::writeTestPicture (image, "editor-learning-quiet.png");
    const auto& hintRect = editor.layout.hintRect;
    int amberish = 0;
    for (int y = hintRect.getY(); y < hintRect.getBottom(); ++y)
        for (int x = hintRect.getX(); x < hintRect.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            amberish += c.getRed() > 200 && c.getGreen() > 120 && c.getBlue() < 110 ? 1 : 0;
        }
    EXPECT_GT (amberish, 30);
    editor.learnClicked(); // cancel
    e.host.processor.timerCallback();
}
