/*
 * Screens text before juce::JSON::parse sees it. The text is refused when it exceeds the byte
 * limit or when, after one optional byte-order mark and white space, it does not start with '{'. A
 * character scan that tracks string state then refuses text whose brackets nest deeper than
 * maxDepth.
 */
#include "feedback/JsonGate.h"

namespace jsongate
{
namespace
{
constexpr juce::juce_wchar kByteOrderMark = 0xFEFF;

/** True when the nesting of the text from its first character (the top-level '{') stays within
    maxDepth. */
bool nestingWithin (juce::String::CharPointerType text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (;;)
    {
        // At the terminator the scan accepts. Unbalanced or truncated text is left for the parser
        // to judge.
        const auto c = text.getAndAdvance();
        if (c == 0)
            return true;
        if (inString)
        {
            if (c == '\\')
            {
                // The escaped character is skipped, so \" does not end the string.
                if (text.getAndAdvance() == 0)
                    return true;
            }
            else if (c == '"')
            {
                inString = false;
            }
            continue;
        }
        if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            // With maxDepth 4, {"a":[{"b":[1]}]} reaches depth 4 and passes. One more '[' inside
            // it is refused.
            if (depth >= maxDepth)
                return false;
            ++depth;
        }
        else if (c == ']' || c == '}')
        {
            // Depth may go below zero on stray closers; balance is not checked here.
            --depth;
        }
    }
}
} // namespace

juce::var parseGated (const juce::String& text, size_t maxBytes, int maxDepth)
{
    if (text.getNumBytesAsUTF8() > maxBytes)
        return {};

    auto start = text.getCharPointer();
    if (*start == kByteOrderMark)
        ++start;
    const auto afterMark = start;
    start.incrementToEndOfWhitespace();
    if (*start != '{' || ! nestingWithin (start, maxDepth))
        return {};

    // Parses from after the mark: leading white space stays, the byte-order mark does not.
    return juce::JSON::parse (juce::String (afterMark));
}
} // namespace jsongate
