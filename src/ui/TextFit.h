#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** How the editor fits a text into its room: at its own size when it fits, else shrunk no further
    than a floor, else (names only) shortened; and how a hint is broken over lines in a room of any
    shape. Measures with the fonts it is given; message thread. */
namespace vx9ui
{
/** A fitted text keeps at least this share of its own size: 12 pt on the source button and
    8.8 pt in a hint, about the size of the design's smallest texts (the knobs' 9-pt units). */
inline constexpr float kMinTextScale = 0.8f;
/** Between its own size and the floor a text tries sizes this share of its own size apart. */
inline constexpr float kTextScaleStep = 0.01f;
/** A hint takes at most this many lines. */
inline constexpr int kMaxHintLines = 3;

/** The shares of its own size that a text may take, largest first: 1, 0.99, ... 0.8. Pure. */
const std::vector<float>& textScales();

/** The font at a share of its size (its extra kerning scales along). Pure. */
juce::Font scaledFont (const juce::Font& font, float scale);

/** The ink of a line of text laid out from x = 0 on the baseline y = 0. */
juce::Rectangle<float> inkBounds (const juce::Font& font, const juce::String& text);

/** Whether a character joins the text after it to the text before it: a dash or minus, or the
    angle mark between a source and its detail. A line never starts with one. Pure. */
bool isJoiningMark (juce::juce_wchar c) noexcept;

/** A name, then its shorter forms, longest first; a cut part ends in an ellipsis. A source and
    detail text ("Percussion > Shaker-Tamb" with the angle mark) shortens the source first, letter
    by letter down to its first letter ("Perc... > Shaker-Tamb"), and only then the detail; any
    other text loses letters at its end. Pure. */
juce::StringArray nameForms (const juce::String& text);

/** A text as it is drawn in its room. */
struct FittedLine
{
    juce::String text;
    juce::Font font;
    bool fits = false; ///< false: even the last form at the smallest size is too wide
};

/** One line in a width: the first of the forms that fits at the font's size or at one of the
    smaller textScales; when none does, the last form at the smallest size. Pure. */
FittedLine fitLine (const juce::StringArray& forms, const juce::Font& font, float width);

/** Where a hint may draw: its lines are centred on centreX, and a line whose ink spans top..bottom
    may reach halfWidth (top, bottom) to either side (0 where no line may stand). */
struct HintRoom
{
    float centreX = 0.0f;
    std::function<float (float top, float bottom)> halfWidth;
};

/** The ways to break a text into `lines` lines: at blanks that no joining mark follows (so that
    no line starts with one), each set of blanks in increasing order, those nearest to an even
    split first (the sum of their distances to the characters i n / lines in whole numbers,
    i = 1 .. lines - 1, for a text of n characters; the one further left when two are equally
    near). Empty when the text has too few such blanks; one empty set for one line. Pure. */
std::vector<std::vector<int>> hintBreakChoices (const juce::String& text, int lines);

/** One line of a hint on its baseline. */
struct HintLine
{
    juce::String text;
    float baseline = 0.0f;
};

/** A hint laid out in its room. */
struct HintLayout
{
    float centreX = 0.0f; ///< the lines are centred on it (the room's)
    std::vector<HintLine> lines;
    juce::Font font;
    bool fits = false; ///< false: drawn as best it can be, reaching out of its room
};

/** The hint rule. Each form in turn (the text itself first), each size of textScales in turn,
    and at each size on 1, 2, ... kMaxHintLines lines, broken in each way of hintBreakChoices in
    its order: the first arrangement whose every line's ink stays inside the room wins. Lines stand
    lineStep apart (at the font's size; the step shrinks with the text); the first line stands on
    the baseline, or, when the lines do not fit below it, whole steps higher, as long as the last
    line stays at or below the baseline. When nothing fits, the last form at the smallest size,
    broken as the first choice for two lines when it can be, from the baseline. */
HintLayout layoutHint (const HintRoom& room, float baseline, float lineStep, const juce::StringArray& forms,
                       const juce::Font& font);

/** One hint's layout kept from paint to paint: laid out again (layoutHint) only when its forms,
    baseline, step or font change. For one room, which does not change. */
class HintLayoutMemo
{
public:
    /** The layout; room is asked for only when the hint is laid out again. */
    const HintLayout& layout (const std::function<HintRoom()>& room, float baseline, float lineStep,
                              const juce::StringArray& forms, const juce::Font& font);

private:
    juce::StringArray keptForms;
    float keptBaseline = 0.0f, keptStep = 0.0f;
    juce::Font keptFont;
    bool laidOut = false;
    HintLayout kept;
};
} // namespace vx9ui
