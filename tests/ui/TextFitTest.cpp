// The rules that fit a text into its room: shrinking no further than the floor, then shortening a
// name; breaking a hint into lines that never start with a dash; and placing the lines in a room.

#include "plugin/VX9Fonts.h"
#include "ui/TextFit.h"

#include <gtest/gtest.h>

namespace
{
const juce::String kEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

/** "source > detail" with the angle mark and single blanks, as the caption reads. */
juce::String sourceAndDetail (const juce::String& source, const juce::String& detail)
{
    return source + juce::String::fromUTF8 (" \xe2\x80\xba ") + detail;
}

/** The lines of a break choice. */
juce::StringArray linesOf (const juce::String& text, const std::vector<int>& breaks)
{
    juce::StringArray lines;
    int start = 0;
    for (const int at : breaks)
    {
        lines.add (text.substring (start, at));
        start = at + 1;
    }
    lines.add (text.substring (start));
    return lines;
}

const juce::String kWaiting { "Waiting for audio - start playback" };
const juce::String kLowSignal { "Signal too low - Learn only counts audio above -60 dBFS" };
} // namespace

TEST (EditorTextFit, BreaksNeverStartALineWithADashOrTheAngleMark)
{
    struct Case
    {
        const char* name;
        juce::String text;
        int lines;
        juce::StringArray first; ///< the first choice's lines; empty when the text cannot break so
    } cases[] {
        { "one line", kWaiting, 1, { kWaiting } },
        { "after the dash, not before it", kWaiting, 2, { "Waiting for audio -", "start playback" } },
        { "three nearly even lines",
          kLowSignal,
          3,
          { "Signal too low -", "Learn only counts", "audio above -60 dBFS" } },
        { "after the angle mark",
          sourceAndDetail ("Percussion", "Hand Drum"),
          2,
          { juce::String::fromUTF8 ("Percussion \xe2\x80\xba"), "Hand Drum" } },
        { "an en dash",
          juce::String::fromUTF8 ("ab \xe2\x80\x93 cd"),
          2,
          { juce::String::fromUTF8 ("ab \xe2\x80\x93"), "cd" } },
        { "only a blank before a dash", "abc -def", 2, {} },
        { "too few blanks", "ab cd", 3, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto choices = vx9ui::hintBreakChoices (c.text, c.lines);
        if (c.first.isEmpty())
        {
            EXPECT_TRUE (choices.empty());
            continue;
        }
        ASSERT_FALSE (choices.empty());
        EXPECT_EQ (linesOf (c.text, choices.front()), c.first);
        // No choice at all starts a line with a joining mark.
        for (const auto& choice : choices)
            for (const auto& line : linesOf (c.text, choice))
                EXPECT_FALSE (vx9ui::isJoiningMark (line[0])) << line;
    }
}

TEST (EditorTextFit, NamesShortenTheSourceBeforeTheDetail)
{
    const auto text = sourceAndDetail ("Percussion", "Shaker-Tamb");
    const auto forms = vx9ui::nameForms (text);
    ASSERT_GT (forms.size(), 2);
    EXPECT_EQ (forms[0], text);
    EXPECT_EQ (forms[1], sourceAndDetail ("Percussio" + kEllipsis, "Shaker-Tamb"));
    // The source goes down to its first letter while the detail stays whole ...
    const int whole = forms.indexOf (sourceAndDetail ("P" + kEllipsis, "Shaker-Tamb"));
    ASSERT_GT (whole, 1);
    for (int i = 0; i <= whole; ++i)
        EXPECT_TRUE (forms[i].endsWith ("Shaker-Tamb")) << forms[i];
    // ... then the detail loses letters, a cut never ending in a dash or a blank.
    const auto shortSource = "P" + kEllipsis;
    EXPECT_EQ (forms[whole + 1], sourceAndDetail (shortSource, "Shaker-Tam" + kEllipsis));
    EXPECT_TRUE (forms.contains (sourceAndDetail (shortSource, "Shaker" + kEllipsis)));
    EXPECT_FALSE (forms.contains (sourceAndDetail (shortSource, "Shaker-" + kEllipsis)));
    EXPECT_EQ (forms[forms.size() - 1], sourceAndDetail (shortSource, "S" + kEllipsis));

    // A text without the mark loses letters at its end.
    EXPECT_EQ (vx9ui::nameForms ("Low Perc"),
               juce::StringArray (juce::String ("Low Perc"), "Low Per" + kEllipsis, "Low Pe" + kEllipsis,
                                  "Low P" + kEllipsis, "Low" + kEllipsis, "Lo" + kEllipsis, "L" + kEllipsis));
}

TEST (EditorTextFit, ALineKeepsItsSizeThenShrinksToTheFloorThenShortens)
{
    const auto font = VX9Fonts::boldPt (15.0f);
    const auto text = sourceAndDetail ("Percussion", "Shaker-Tamb");
    const auto forms = vx9ui::nameForms (text);
    const float own = font.getStringWidthFloat (text);

    // Room enough: as it is.
    auto fitted = vx9ui::fitLine (forms, font, own + 1.0f);
    EXPECT_TRUE (fitted.fits);
    EXPECT_EQ (fitted.text, text);
    EXPECT_EQ (fitted.font.getHeight(), font.getHeight());

    // 90 % of the room it needs: shrunk, by no more than one step beyond 90 %.
    fitted = vx9ui::fitLine (forms, font, 0.9f * own);
    EXPECT_EQ (fitted.text, text);
    EXPECT_LE (fitted.font.getStringWidthFloat (text), 0.9f * own);
    EXPECT_GE (fitted.font.getHeight(), (0.9f - vx9ui::kTextScaleStep) * font.getHeight() - 1.0e-3f);

    // 70 %: below the floor, so the first shorter form that fits at 80 % or more.
    const float room = 0.7f * own;
    fitted = vx9ui::fitLine (forms, font, room);
    EXPECT_TRUE (fitted.fits);
    EXPECT_NE (fitted.text, text);
    EXPECT_LE (fitted.font.getStringWidthFloat (fitted.text), room);
    EXPECT_GE (fitted.font.getHeight(), vx9ui::kMinTextScale * font.getHeight() - 1.0e-3f);
    const int at = forms.indexOf (fitted.text);
    ASSERT_GT (at, 0);
    EXPECT_GT (vx9ui::kMinTextScale * font.getStringWidthFloat (forms[at - 1]), room) << "no longer form fits";

    // No room at all: the shortest form at the smallest size, marked as not fitting.
    fitted = vx9ui::fitLine (forms, font, 1.0f);
    EXPECT_FALSE (fitted.fits);
    EXPECT_EQ (fitted.text, forms[forms.size() - 1]);
    EXPECT_FLOAT_EQ (fitted.font.getHeight(), vx9ui::kMinTextScale * font.getHeight());
}

TEST (EditorTextFit, HintLinesStandOnTheBaselineOrRiseWhenTheyDoNotFitBelowIt)
{
    // A room 2 w wide between two heights, centred on x = 100.
    const auto font = VX9Fonts::boldPt (11.0f);
    auto band = [] (float halfWidth, float top, float bottom) {
        return vx9ui::HintRoom { 100.0f, [=] (float inkTop, float inkBottom) {
                                    return inkTop >= top && inkBottom <= bottom ? halfWidth : 0.0f;
                                } };
    };
    const float wide = font.getStringWidthFloat (kWaiting);
    const float firstLine = font.getStringWidthFloat ("Waiting for audio -");
    constexpr float kBaseline = 50.0f, kStep = 14.0f;
    struct Case
    {
        const char* name;
        vx9ui::HintRoom room;
        juce::StringArray lines;
        std::vector<float> baselines;
        bool ownSize;
    } cases[] {
        { "one line", band (wide, 0.0f, 100.0f), { kWaiting }, { kBaseline }, true },
        { "two lines down from the baseline",
          band (firstLine / 2.0f + 2.0f, 0.0f, 100.0f),
          { "Waiting for audio -", "start playback" },
          { kBaseline, kBaseline + kStep },
          true },
        { "no room below the baseline's line: one step up",
          band (firstLine / 2.0f + 2.0f, 0.0f, kBaseline + 4.0f),
          { "Waiting for audio -", "start playback" },
          { kBaseline - kStep, kBaseline },
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = vx9ui::layoutHint (c.room, kBaseline, kStep, { kWaiting }, font);
        EXPECT_TRUE (layout.fits);
        EXPECT_EQ (layout.font.getHeight(), font.getHeight());
        ASSERT_EQ (layout.lines.size(), (size_t) c.lines.size());
        for (size_t i = 0; i < layout.lines.size(); ++i)
        {
            EXPECT_EQ (layout.lines[i].text, c.lines[(int) i]);
            EXPECT_FLOAT_EQ (layout.lines[i].baseline, c.baselines[i]);
        }
    }

    // A room narrower than the lines at their own size: shrunk, the step along with the text.
    // The room ends a little below the second line and above the first, so that neither a third
    // line nor a rise fits.
    const auto shrunk = vx9ui::layoutHint (band (0.45f * firstLine, kBaseline - 12.0f, kBaseline + kStep + 4.0f),
                                           kBaseline, kStep, { kWaiting }, font);
    EXPECT_TRUE (shrunk.fits);
    const float scale = shrunk.font.getHeight() / font.getHeight();
    EXPECT_LT (scale, 1.0f);
    EXPECT_GE (scale, vx9ui::kMinTextScale - 1.0e-4f);
    ASSERT_GE (shrunk.lines.size(), 2u);
    EXPECT_NEAR (shrunk.lines[1].baseline - shrunk.lines[0].baseline, kStep * scale, 1.0e-3f);

    // No room at all: the smallest size, split as for two lines, from the baseline.
    const auto none = vx9ui::layoutHint (band (0.0f, 0.0f, 100.0f), kBaseline, kStep, { kWaiting }, font);
    EXPECT_FALSE (none.fits);
    EXPECT_FLOAT_EQ (none.font.getHeight(), vx9ui::kMinTextScale * font.getHeight());
    ASSERT_EQ (none.lines.size(), 2u);
    EXPECT_EQ (none.lines[1].text, "start playback");
    EXPECT_FLOAT_EQ (none.lines[0].baseline, kBaseline);
}

TEST (EditorTextFit, AKeptLayoutIsLaidOutAgainOnlyWhenItsHintChanges)
{
    const auto font = VX9Fonts::boldPt (11.0f);
    int asked = 0;
    auto room = [&asked] {
        ++asked;
        return vx9ui::HintRoom { 100.0f, [] (float, float) { return 80.0f; } };
    };
    vx9ui::HintLayoutMemo memo;
    const auto& first = memo.layout (room, 50.0f, 14.0f, { "Listening... 8.0 s left" }, font);
    EXPECT_EQ (first.lines.front().text, "Listening... 8.0 s left");
    memo.layout (room, 50.0f, 14.0f, { "Listening... 8.0 s left" }, font);
    EXPECT_EQ (asked, 1) << "the same hint again: kept";
    const auto& next = memo.layout (room, 50.0f, 14.0f, { "Listening... 7.9 s left" }, font);
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (next.lines.front().text, "Listening... 7.9 s left");
    memo.layout (room, 50.0f, 14.0f, { "Listening... 7.9 s left" }, font.withHeight (10.0f));
    EXPECT_EQ (asked, 3) << "another font";
}
