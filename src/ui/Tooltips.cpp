/*
 * Holds the tooltip tables as function-local statics. Each is built on its first call and returned
 * by reference, so the entries outlive every caller. tooltip joins one entry's label and text into
 * a single string. The order within each table is the order that callers index by, such as the
 * chip cells and HeaderTip.
 */
#include "ui/Tooltips.h"

namespace vx9tips
{
const std::vector<Entry>& driveType()
{
    // The entries follow the chip cells' order; reordering them changes which tooltip a cell
    // shows.
    static const std::vector<Entry> table {
        { "TUBE", "Warm and thick, mostly even harmonics - vocals and bass." },
        { "TRANSFORMER", "Lows saturate a little harder and the top is rounded slightly - bass, kick and mixes." },
        { "TAPE", "Soft peaks and gently rounded highs - drum buses and harsh sources." },
        { "FET", "Bright and hard, odd harmonics - drums and rock guitar." },
    };
    return table;
}

const std::vector<Entry>& character()
{
    static const std::vector<Entry> table {
        { "AUTO", "Let Learn choose. The type it picked lights up and AUTO keeps a thin ring; it picks again when "
                  "SOURCE changes. Acts as VCA until Learn finishes." },
        { "OPTO", "Slow and smooth, recovery adapts to the material - flatters vocals, bass and strings." },
        { "FET", "Fast and punchy, catches every peak - drums and rock guitar." },
        { "VCA", "Clean and neutral, no coloring of its own - buses and mixes." },
    };
    return table;
}

const std::vector<Entry>& target()
{
    static const std::vector<Entry> table {
        { "TARGET", "How much gain reduction you aim for (1-20 dB). Drag to make it gentler or deeper - RATIO, KNEE "
                    "and THRESHOLD follow. Double-click to return to the Learn value." },
    };
    return table;
}

const std::vector<Entry>& header()
{
    // The order must match HeaderTip: HELP at 0, BYPASS at 1.
    static const std::vector<Entry> table {
        { "HELP", "Send feedback, open the manual, contact support, or see the version." },
        { "BYPASS", "Let the audio through unprocessed, still in time with the other tracks, to compare. Undo and "
                    "redo leave it as it is." },
    };
    return table;
}

juce::String tooltip (const std::vector<Entry>& entries, int index)
{
    // An index outside the table gives an empty string instead of a read past its end.
    if (index < 0 || index >= (int) entries.size())
        return {};
    const auto& entry = entries[(size_t) index];
    // The label forms the first line and the text the second; for example, index 0 of target()
    // gives "TARGET" and then its sentence.
    return juce::String (entry.label) + "\n" + juce::String (entry.text);
}
} // namespace vx9tips
