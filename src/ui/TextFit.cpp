/*
 * Fits editor texts to their room by trying candidate forms and sizes in a fixed order and taking
 * the first that fits. nameForms makes the shortened forms, textScales the sizes from 1 down to
 * kMinTextScale, and fitLine walks the forms and then the sizes for a single line. For hints,
 * layoutHint builds every line arrangement of each form from hintBreakChoices, measures each line
 * once at the font's own size, and checks the scaled ink against the room's halfWidth at each size
 * and each vertical rise. HintLayoutMemo keeps the last result and runs layoutHint again only when
 * its inputs change.
 */
#include "ui/TextFit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vx9ui
{
namespace
{
const juce::String kEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
/** The single right-pointing angle quotation mark between a source and its detail. */
constexpr juce::juce_wchar kSourceMark = 0x203A;
// These, with '-' and kSourceMark, are the joining marks that isJoiningMark tests for.
constexpr juce::juce_wchar kEnDash = 0x2013, kEmDash = 0x2014, kMinusSign = 0x2212;

/** The first `count` characters of a name and an ellipsis; blanks and dashes left at the cut go. */
juce::String cutName (const juce::String& name, int count)
{
    // Example: "Shaker-Tamb" cut at 7 keeps "Shaker-", drops the trailing dash, and returns
    // "Shaker" followed by the ellipsis.
    auto kept = name.substring (0, count).trimEnd();
    while (kept.isNotEmpty() && isJoiningMark (kept.getLastCharacter()))
        kept = kept.dropLastCharacters (1).trimEnd();
    return kept + kEllipsis;
}

/** Where a line may end: at a blank that no joining mark follows. */
std::vector<int> breakableBlanks (const juce::String& text)
{
    std::vector<int> blanks;
    // A blank followed by a dash is skipped. So "Kick - Snare" can break only at the blank after
    // the dash, and no line starts with the dash.
    for (int i = 0; i < text.length(); ++i)
        if (text[i] == ' ' && ! isJoiningMark (text[i + 1]))
            blanks.push_back (i);
    return blanks;
}

std::vector<juce::String> splitAt (const juce::String& text, const std::vector<int>& breaks)
{
    std::vector<juce::String> lines;
    int start = 0;
    for (const int at : breaks)
    {
        // The break blank itself is dropped: the line before it ends at the blank, and the next
        // line starts one past it.
        lines.push_back (text.substring (start, at));
        start = at + 1;
    }
    lines.push_back (text.substring (start));
    return lines;
}

/** A line measured once at the font's own size; its width and ink scale with the size. */
struct MeasuredLine
{
    juce::String text;
    float width;
    juce::Rectangle<float> ink;
};

// Measured at the unscaled font, so each arrangement is measured once and reused at every scale.
std::vector<MeasuredLine> measureLines (const std::vector<juce::String>& texts, const juce::Font& font)
{
    std::vector<MeasuredLine> lines;
    for (const auto& text : texts)
        lines.push_back ({ text, font.getStringWidthFloat (text), inkBounds (font, text) });
    return lines;
}

/** Whether every line's ink stays in the room, the lines drawn at the scale from firstBaseline on. */
bool linesFit (const HintRoom& room, const std::vector<MeasuredLine>& lines, float scale, float firstBaseline,
               float step)
{
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        // A line with no ink, such as one made only of blanks, takes no room and is not checked.
        if (line.ink.isEmpty())
            continue;
        const float baseline = firstBaseline + step * (float) i;
        // The line is centred on centreX, so its ink is checked on whichever side reaches further.
        // The room's half width is asked for the vertical band that the scaled ink covers.
        const float start = room.centreX - line.width * scale / 2.0f;
        const float left = start + line.ink.getX() * scale, right = start + line.ink.getRight() * scale;
        const float reach = std::max (room.centreX - left, right - room.centreX);
        if (reach > room.halfWidth (baseline + line.ink.getY() * scale, baseline + line.ink.getBottom() * scale))
            return false;
    }
    return true;
}

HintLayout makeLayout (float centreX, const std::vector<MeasuredLine>& lines, const juce::Font& font, float scale,
                       float firstBaseline, float step, bool fits)
{
    HintLayout layout { centreX, {}, scaledFont (font, scale), fits };
    for (size_t i = 0; i < lines.size(); ++i)
        layout.lines.push_back ({ lines[i].text, firstBaseline + step * (float) i });
    return layout;
}
} // namespace

const std::vector<float>& textScales()
{
    static const std::vector<float> scales = [] {
        std::vector<float> s;
        // A floor of 0.8 with steps of 0.01 gives 20 steps, so 21 scales from 1 down to 0.8.
        // lround keeps float error from dropping the last one.
        const int steps = (int) std::lround ((1.0f - kMinTextScale) / kTextScaleStep);
        for (int i = 0; i <= steps; ++i)
            s.push_back (1.0f - kTextScaleStep * (float) i);
        return s;
    }();
    return scales;
}

juce::Font scaledFont (const juce::Font& font, float scale)
{
    // At scale 1 the font is returned as given, with no height round trip.
    return scale == 1.0f ? font : font.withHeight (font.getHeight() * scale);
}

juce::Rectangle<float> inkBounds (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    // The outline's bounds give the drawn ink, which can differ from the advance width that is
    // used for centring.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds();
}

bool isJoiningMark (juce::juce_wchar c) noexcept
{
    return c == '-' || c == kEnDash || c == kEmDash || c == kMinusSign || c == kSourceMark;
}

juce::StringArray nameForms (const juce::String& text)
{
    // The full text is always the first form. addIfNotAlreadyThere drops repeats, which appear
    // when cuts land on trimmed blanks or dropped dashes.
    juce::StringArray forms { text };
    const int mark = text.indexOfChar (kSourceMark);
    if (mark < 0)
    {
        // count runs from one below the trimmed length down to 1, so the last form is the first
        // letter plus the ellipsis.
        for (int count = text.trimEnd().length() - 1; count > 0; --count)
            forms.addIfNotAlreadyThere (cutName (text, count));
        return forms;
    }

    // The source, the mark with its blanks, and the detail.
    const auto source = text.substring (0, mark).trimEnd();
    const auto detail = text.substring (mark + 1).trimStart();
    // joint is everything between the trimmed source and the trimmed detail, so the mark keeps its
    // own blanks in every form.
    const auto joint = text.substring (source.length(), text.length() - detail.length());
    for (int count = source.length() - 1; count > 0; --count)
        forms.addIfNotAlreadyThere (cutName (source, count) + joint + detail);
    // The detail is cut only once the source is down to one letter (or left whole when it already
    // is one letter), so the source always shrinks first.
    const auto shortestSource = source.length() > 1 ? cutName (source, 1) : source;
    for (int count = detail.length() - 1; count > 0; --count)
        forms.addIfNotAlreadyThere (shortestSource + joint + cutName (detail, count));
    return forms;
}

FittedLine fitLine (const juce::StringArray& forms, const juce::Font& font, float width)
{
    // Each form is tried at every scale before the next form, so a shrunk full name beats any
    // shortened one. Example: a form 100 wide in a width of 90.5 first fits at scale 0.9.
    for (const auto& form : forms)
    {
        const float ownWidth = font.getStringWidthFloat (form);
        for (const float scale : textScales())
            if (ownWidth * scale <= width)
                return { form, scaledFont (font, scale), true };
    }
    // When nothing fits, the last form is returned at the floor size, marked as not fitting.
    return { forms[forms.size() - 1], scaledFont (font, kMinTextScale), false };
}

std::vector<std::vector<int>> hintBreakChoices (const juce::String& text, int lines)
{
    // One line needs no break: the result is a single empty choice, not an empty list.
    if (lines <= 1)
        return { {} };

    const auto blanks = breakableBlanks (text);
    const int n = text.length();
    std::vector<std::vector<int>> choices;
    std::vector<int> chosen;
    // Every increasing choice of lines - 1 blanks.
    std::function<void (size_t)> choose = [&] (size_t from) {
        if ((int) chosen.size() == lines - 1)
        {
            choices.push_back (chosen);
            return;
        }
        for (size_t i = from; i < blanks.size(); ++i)
        {
            chosen.push_back (blanks[i]);
            choose (i + 1);
            chosen.pop_back();
        }
    };
    choose (0);

    // Nearest to the even split first; choices are made in increasing order, so a stable sort
    // keeps the one further left first among equals.
    auto distance = [n, lines] (const std::vector<int>& breaks) {
        int sum = 0;
        for (size_t i = 0; i < breaks.size(); ++i)
            sum += std::abs (breaks[i] - (int) (i + 1) * n / lines);
        return sum;
    };
    std::stable_sort (choices.begin(), choices.end(),
                      [&] (const auto& a, const auto& b) { return distance (a) < distance (b); });
    return choices;
}

HintLayout layoutHint (const HintRoom& room, float baseline, float lineStep, const juce::StringArray& forms,
                       const juce::Font& font)
{
    for (const auto& form : forms)
    {
        // The ways to break the form, fewest lines first, none with an empty line.
        std::vector<std::vector<MeasuredLine>> arrangements;
        for (int count = 1; count <= kMaxHintLines; ++count)
            for (const auto& breaks : hintBreakChoices (form, count))
            {
                // Breaks at neighbouring blanks would leave an empty line; such arrangements are
                // skipped.
                const auto lines = splitAt (form, breaks);
                if (std::none_of (lines.begin(), lines.end(), [] (const auto& line) { return line.isEmpty(); }))
                    arrangements.push_back (measureLines (lines, font));
            }

        // Scale is the outer loop, so a larger text on three lines wins over a smaller text on one
        // line.
        for (const float scale : textScales())
        {
            const float step = lineStep * scale;
            for (const auto& lines : arrangements)
                for (size_t rise = 0; rise < lines.size(); ++rise)
                {
                    // Example: with a baseline of 100 and a step of 10, two lines stand at 100 and
                    // 110 for rise 0, and at 90 and 100 for rise 1. The last line never goes above
                    // the baseline.
                    const float first = baseline - step * (float) rise;
                    if (linesFit (room, lines, scale, first, step))
                        return makeLayout (room.centreX, lines, font, scale, first, step, true);
                }
        }
    }

    const auto& last = forms[forms.size() - 1];
    const auto choices = hintBreakChoices (last, 2);
    // A last form with no breakable blank stays on one line.
    const auto split = choices.empty() ? std::vector<int>() : choices.front();
    return makeLayout (room.centreX, measureLines (splitAt (last, split), font), font, kMinTextScale, baseline,
                       lineStep * kMinTextScale, false);
}

const HintLayout& HintLayoutMemo::layout (const std::function<HintRoom()>& room, float baseline, float lineStep,
                                          const juce::StringArray& forms, const juce::Font& font)
{
    // Font and forms are compared by value, so an equal font that is rebuilt on each paint still
    // reuses the kept layout.
    if (! laidOut || forms != keptForms || baseline != keptBaseline || lineStep != keptStep || font != keptFont)
    {
        kept = layoutHint (room(), baseline, lineStep, forms, font);
        keptForms = forms;
        keptBaseline = baseline;
        keptStep = lineStep;
        keptFont = font;
        laidOut = true;
    }
    return kept;
}
} // namespace vx9ui
