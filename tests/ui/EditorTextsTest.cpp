// The source button, the source caption and Learn's hints fitted into their places: every source
// with every detail measured in the fonts they are drawn with, and the longest of them and every
// hint rendered in the window at the smallest, the design and the largest width and checked on
// the pixels. The button's text stays left of its chevron; the caption and the hints stay inside
// the open part of the meter face under the LEARN button, off the gain-reduction ring, its ends
// and the scale's numbers. The geometry is worked out here from the design's numbers, apart from
// the editor's own. Pictures go to the build's pictures folder.

#include "TemporaryHome.h"
#include "WidgetHosts.h"

#include "../common/Pictures.h"
#include "learn/NuanceNames.h"
#include "learn/SourceProfile.h"
#include "plugin/ParameterIds.h"
#include "plugin/Parameters.h"
#include "plugin/VX9Fonts.h"
#include "ui/EditorDrawing.h"
#include "ui/LafGeometry.h"
#include "ui/PluginEditor.h"
#include "ui/SourceMenu.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using Editor = VX9AudioProcessorEditor;

/** The smallest, the design and the largest window width. */
constexpr std::array<int, 3> kWidths { 720, 960, 1280 };

// The meter in design units: the face's edge begins 5 + 3 units inside its 120-unit rim (the
// inset disc and its dark ring); the ring's track is 8 wide about radius 106 and sweeps from
// -140 to +140 degrees over the top; the LEARN button above the opening ends at y = 221 + 48.
const juce::Point<float> kCentre { 480.0f, 206.0f };
constexpr float kFaceEdge = 112.0f;
constexpr float kRingRadius = 106.0f, kRingHalfWidth = 4.0f, kRingEndDegrees = 140.0f;
constexpr float kLearnBottom = 269.0f;
// The scale's end numbers: bold 11 pt, centred 88 units out at -140 and +140 degrees, on a
// baseline 4 units lower.
constexpr float kScaleRadius = 88.0f, kScaleDrop = 4.0f, kScalePt = 11.0f;
// The source button: 216 x 40 at (372, 334); its chevron's leftmost point lies 26 units in from
// the right edge, its stroke 1.8 units wide.
const juce::Rectangle<float> kButton { 372.0f, 334.0f, 216.0f, 40.0f };
constexpr float kChevronLeft = 216.0f - 26.0f, kChevronInk = kChevronLeft - 0.9f;

/** Distance from the ring's centre line (an arc with round ends). */
float distanceFromRing (juce::Point<float> p)
{
    const auto v = p - kCentre;
    const float angle = std::atan2 (v.x, -v.y); // clockwise from straight up
    if (std::abs (angle) <= juce::degreesToRadians (kRingEndDegrees))
        return std::abs (v.getDistanceFromOrigin() - kRingRadius);
    const float end = juce::degreesToRadians (angle > 0.0f ? kRingEndDegrees : -kRingEndDegrees);
    return p.getDistanceFrom (kCentre.getPointOnCircumference (kRingRadius, end));
}

/** The ink of a line of text centred on x, on a baseline. */
juce::Rectangle<float> centredInk (const juce::Font& font, const juce::String& text, float x, float baseline)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x - font.getStringWidthFloat (text) / 2.0f, baseline);
    juce::Path ink;
    glyphs.createPath (ink);
    return ink.getBounds();
}

/** The ink of the scale's numbers at the ring's ends. */
std::array<juce::Rectangle<float>, 2> endNumbers()
{
    std::array<juce::Rectangle<float>, 2> boxes;
    const auto font = VX9Fonts::boldPt (kScalePt);
    int i = 0;
    for (const auto& [text, degrees] : { std::pair { "0", -kRingEndDegrees }, std::pair { "20", kRingEndDegrees } })
    {
        const auto at = kCentre.getPointOnCircumference (kScaleRadius, juce::degreesToRadians (degrees));
        boxes[(size_t) i++] = centredInk (font, text, at.x, at.y + kScaleDrop);
    }
    return boxes;
}

/** Whether a box of ink stands in the open face: its edges inside the face's edge, off the ring
    and below the LEARN button, and clear of the scale's end numbers. */
::testing::AssertionResult inOpenFace (juce::Rectangle<float> ink)
{
    for (const auto& box : endNumbers())
        if (box.intersects (ink))
            return ::testing::AssertionFailure() << ink.toString() << " meets a scale number at " << box.toString();
    if (ink.getY() < kLearnBottom)
        return ::testing::AssertionFailure() << ink.toString() << " reaches up to the LEARN button";
    constexpr float kStep = 0.25f;
    for (float t = 0.0f; t <= 1.0f; t += kStep / std::max (ink.getWidth(), ink.getHeight()))
        for (const auto p : { ink.getRelativePoint (t, 0.0f), ink.getRelativePoint (t, 1.0f),
                              ink.getRelativePoint (0.0f, t), ink.getRelativePoint (1.0f, t) })
        {
            if (p.getDistanceFrom (kCentre) > kFaceEdge)
                return ::testing::AssertionFailure() << ink.toString() << " leaves the face at " << p.toString();
            if (distanceFromRing (p) < kRingHalfWidth)
                return ::testing::AssertionFailure() << ink.toString() << " meets the ring at " << p.toString();
        }
    return ::testing::AssertionSuccess();
}

/** Every source with every detail, as the source button names them. */
std::vector<vx9ui::SourcePick> everyPick()
{
    std::vector<vx9ui::SourcePick> picks;
    for (int source = 0; source < vx9::params::sourceChoices.size(); ++source)
        for (int nuance = 0; nuance < vx9::nuanceNames (source).size(); ++nuance)
            picks.push_back ({ source, nuance });
    return picks;
}

/** An editor opened at a width and refreshed once. */
struct TextRig
{
    explicit TextRig (int width)
    {
        editor.setSize (width, vx9ui::EditorSize::heightFor (width));
        editor.timerCallback();
    }

    void pick (int source, int nuance)
    {
        host.set (IDs::source, (float) source);
        host.set (IDs::nuance, (float) nuance);
        editor.timerCallback();
    }

    juce::Image render() { return editor.createComponentSnapshot (editor.getLocalBounds()); }

    /** A pixel's centre in design units. */
    juce::Point<float> design (int x, int y) const
    {
        return juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f)
            .transformedBy (editor.designTransform.inverted());
    }

    /** One pixel's size in design units. */
    float pixel() const { return 1.0f / editor.designScale; }

    /** The meter and the button, for a person to look at. */
    void writePicture (const juce::Image& picture, const juce::String& name) const
    {
        const auto area = juce::Rectangle<float> (340.0f, 70.0f, 280.0f, 320.0f)
                              .transformedBy (editor.designTransform)
                              .getSmallestIntegerContainer();
        EXPECT_TRUE (vx9test::writeTestPicture (picture.getClippedImage (area), name));
    }

    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor { host.processor };
};

bool differs (juce::Colour a, juce::Colour b)
{
    constexpr int kLevels = 8;
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) })
           > kLevels;
}

/** What a text changed in a picture: where, in design units, it drew what it must not. */
struct TextInk
{
    int onFace = 0, inButton = 0; ///< changed pixels (the caption or hint, the button's text)
    int underChevron = 0, outsideFace = 0, onRing = 0, onNumbers = 0, onLearn = 0;
};

/** Compares a picture with a text against the same without it. A pixel counts where its centre
    lies more than a pixel's antialiasing beyond the text's place. */
TextInk textInk (const TextRig& rig, const juce::Image& with, const juce::Image& without)
{
    TextInk ink;
    const float aa = rig.pixel();
    const auto numbers = endNumbers();
    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
        {
            if (! differs (with.getPixelAt (x, y), without.getPixelAt (x, y)))
                continue;
            const auto p = rig.design (x, y);
            if (kButton.contains (p))
            {
                ++ink.inButton;
                ink.underChevron += p.x - kButton.getX() > kChevronInk + aa ? 1 : 0;
                continue;
            }
            ++ink.onFace;
            if (p.getDistanceFrom (kCentre) > kFaceEdge + aa)
                ++ink.outsideFace;
            if (distanceFromRing (p) < kRingHalfWidth - aa)
                ++ink.onRing;
            for (const auto& box : numbers)
                ink.onNumbers += box.reduced (aa).contains (p) ? 1 : 0;
            if (p.y < kLearnBottom - aa)
                ++ink.onLearn;
        }
    return ink;
}

void expectInPlace (const TextInk& ink)
{
    EXPECT_EQ (ink.underChevron, 0) << "button text under the chevron";
    EXPECT_EQ (ink.outsideFace, 0) << "text beyond the face's edge";
    EXPECT_EQ (ink.onRing, 0) << "text on the ring or its ends";
    EXPECT_EQ (ink.onNumbers, 0) << "text on the scale's numbers";
    EXPECT_EQ (ink.onLearn, 0) << "text up on the LEARN button";
}
} // namespace

TEST (EditorTexts, EverySourceAndDetailFitsTheButtonLeftOfItsChevron)
{
    const auto ownFont = VX9Fonts::boldPt (15.0f);
    for (const auto pick : everyPick())
    {
        const auto text = vx9ui::sourceButtonText (pick);
        SCOPED_TRACE (text);
        const auto drawn = VX9LookAndFeel::dropDownText (text, kButton.getWidth(), kButton.getHeight());
        EXPECT_TRUE (drawn.fits);
        // Measured with the font it is drawn in, from where it starts.
        EXPECT_LE (vx9laf::kDropTextX + drawn.font.getStringWidthFloat (drawn.text), kChevronInk);
        EXPECT_GE (drawn.font.getHeight(), 0.8f * ownFont.getHeight() - 1.0e-3f) << "not below 80 % of 15 pt";
        // Every real name is only shrunk, never shortened: the detail stays readable.
        EXPECT_EQ (drawn.text, text);
        // A text that already ends short of the chevron keeps its 15 pt.
        if (vx9laf::kDropTextX + ownFont.getStringWidthFloat (text) <= kChevronLeft - vx9laf::kDropTextGap)
            EXPECT_EQ (drawn.font.getHeight(), ownFont.getHeight());
        else
            EXPECT_LT (drawn.font.getHeight(), ownFont.getHeight());
    }
}

TEST (EditorTexts, EverySourceAndDetailFitsTheCaptionInsideTheOpenFace)
{
    TextRig rig (960);
    const auto room = rig.editor.hintRoom();
    const auto& l = rig.editor.layout;
    for (const auto pick : everyPick())
    {
        // The caption is the button's text with single blanks round the angle mark.
        const auto caption = vx9ui::sourceButtonText (pick).replace ("  ", " ");
        SCOPED_TRACE (caption);
        const auto drawn = vx9ui::layoutHint (room, (float) l.hintBaseline, (float) l.hintLineStep,
                                              vx9ui::nameForms (caption), hintFont());
        EXPECT_TRUE (drawn.fits);
        juce::StringArray lines;
        for (const auto& line : drawn.lines)
        {
            EXPECT_TRUE (inOpenFace (centredInk (drawn.font, line.text, kCentre.x, line.baseline)));
            EXPECT_FALSE (vx9ui::isJoiningMark (line.text[0])) << line.text;
            lines.add (line.text);
        }
        // Whole, at the caption's own 11 pt, on the design's lines: one, or two when too wide.
        EXPECT_EQ (lines.joinIntoString (" "), caption);
        EXPECT_EQ (drawn.font.getHeight(), hintFont().getHeight());
        ASSERT_LE (drawn.lines.size(), 2u);
        EXPECT_EQ (drawn.lines.front().baseline, (float) l.hintBaseline);
    }
}

TEST (EditorTexts, LongestSourceNamesFitTheButtonAndTheCaption)
{
    // The percussion details with the longest names, and one that fits as it is.
    struct Case
    {
        const char* name;
        int nuance;
    } cases[] { { "shaker-tamb", 1 }, { "wood-click", 2 }, { "hand-drum", 0 }, { "low-perc", 4 } };
    for (const int width : kWidths)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (width) + " " + c.name);
            TextRig rig (width);
            rig.pick (vx9::kSourcePercussion, c.nuance);
            const auto picture = rig.render();
            rig.writePicture (picture, "text-fit-" + juce::String (width) + "-" + c.name + ".png");

            // Without a text the button is bare and the face shows no caption.
            const auto text = rig.editor.sourceButton.getButtonText();
            rig.editor.sourceButton.setButtonText ({});
            const auto ink = textInk (rig, picture, rig.render());
            rig.editor.sourceButton.setButtonText (text);

            EXPECT_GT (ink.inButton, 100) << "the button shows its text";
            EXPECT_GT (ink.onFace, 100) << "the face shows the caption";
            expectInPlace (ink);
        }
}

TEST (EditorTexts, LearnHintsStayInsideTheOpenFace)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool warning;
    } cases[] {
        { "waiting", "Waiting for audio - start playback", true },
        { "low-signal", "Signal too low - Learn only counts audio above -60 dBFS", true },
        { "listening", "Listening... 6.5 s left", false },
    };
    for (const int width : kWidths)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (width) + " " + c.name);
            TextRig rig (width);
            rig.editor.learnButton.setToggleState (true, juce::dontSendNotification);
            rig.editor.learnHintIsWarning = c.warning;
            const auto without = rig.render();
            rig.editor.learnHint = c.text;
            const auto picture = rig.render();
            rig.writePicture (picture, "hint-fit-" + juce::String (width) + "-" + c.name + ".png");

            const auto ink = textInk (rig, picture, without);
            EXPECT_GT (ink.onFace, 100) << "the hint shows";
            EXPECT_EQ (ink.inButton, 0);
            expectInPlace (ink);
            rig.editor.learnButton.setToggleState (false, juce::dontSendNotification);
        }
}
