/*
 * Table-driven checks that jsongate::parseGated accepts only a top-level JSON object. The object
 * may follow at most one byte-order mark and some white space, and must stay within a byte limit
 * counted in UTF-8 and a nesting depth that counts objects and arrays alike. Brackets inside
 * strings, including strings that hold escaped quotes, do not count toward the depth. Refused text
 * yields a void value, and accepted text yields the parsed object with its values intact.
 */
#include "feedback/JsonGate.h"

#include <gtest/gtest.h>

namespace
{
// Byte limit given to parseGated; the size cases sit just at and just over it.
constexpr size_t kMaxBytes = 8192;
// Nesting limit; the outer object is the first level, so four levels pass and five fail.
constexpr int kMaxDepth = 4;

/** {"a":"<fill>"} with as many copies of fill as make the text totalBytes long as UTF-8. */
juce::String objectOfBytes (size_t totalBytes, const juce::String& fill)
{
    const juce::String head ("{\"a\":\""), tail ("\"}");
    // Leaves room for the head and tail: for 8192 bytes, head 6 and tail 2 leave 8184 bytes of
    // fill; integer division below drops any remainder the fill size does not divide.
    const auto fillBytes = totalBytes - head.getNumBytesAsUTF8() - tail.getNumBytesAsUTF8();
    return head + juce::String::repeatedString (fill, (int) (fillBytes / fill.getNumBytesAsUTF8())) + tail;
}

// U+FEFF as a single character, unlike the case that supplies the mark as its three UTF-8 bytes.
const juce::String kBom = juce::String::charToString (0xFEFF);
} // namespace

TEST (JsonGate, PassesOrRefuses)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool passes;
    } cases[] {
        { "plain object", "{\"a\":1}", true },
        { "byte-order mark, then blanks", kBom + " \t\r\n{\"a\":1}", true },
        { "byte-order mark as UTF-8 bytes", juce::String::fromUTF8 ("\xEF\xBB\xBF{\"a\":1}"), true },
        { "two byte-order marks", kBom + kBom + "{\"a\":1}", false },
        { "top-level array", "[{\"a\":1}]", false },
        { "top-level array after a mark", kBom + "[1]", false },
        { "top-level string", "\"a\"", false },
        { "text before the object", "x{\"a\":1}", false },
        { "empty text", "", false },
        { "four levels of objects", "{\"a\":{\"b\":{\"c\":{\"d\":1}}}}", true },
        { "four levels mixing arrays", "{\"a\":[{\"c\":[1]}]}", true },
        { "five levels of objects", "{\"a\":{\"b\":{\"c\":{\"d\":{}}}}}", false },
        { "five levels of arrays", "{\"a\":[[[[]]]]}", false },
        { "levels that close again", "{\"a\":{\"b\":{\"c\":{}}},\"d\":{\"e\":{\"f\":{}}}}", true },
        { "brackets inside a string", "{\"a\":\"[[[[{{{{\"}", true },
        { "escaped quotes keep the string open", "{\"a\":\"\\\"[[[[[[\\\"\"}", true },
        // "\\" is a whole string: the brackets after it count.
        { "escaped backslash closes the string", "{\"a\":\"\\\\\",\"b\":[[[[1]]]]}", false },
        { "exactly the byte limit", objectOfBytes (kMaxBytes, "x"), true },
        { "one byte over the limit", objectOfBytes (kMaxBytes + 1, "x"), false },
        // 4102 characters but 8196 bytes: the limit counts bytes.
        { "multi-byte text over the limit", objectOfBytes (kMaxBytes + 4, juce::String::fromUTF8 ("\xC3\xA9")), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto parsed = jsongate::parseGated (c.text, kMaxBytes, kMaxDepth);
        EXPECT_EQ (parsed.isObject(), c.passes);
        if (! c.passes)
        {
            // A refusal is a void value, never a partly parsed object.
            EXPECT_TRUE (parsed.isVoid());
        }
    }
}

TEST (JsonGate, ReturnsTheParsedObject)
{
    // The string value "[x]" checks that brackets inside strings come back as written.
    const auto text = kBom + "\n {\"status\":\"ok\",\"message\":\"[x]\"}";
    const auto parsed = jsongate::parseGated (text, kMaxBytes, kMaxDepth);
    ASSERT_TRUE (parsed.isObject());
    EXPECT_EQ (parsed.getProperty ("status", {}).toString(), "ok");
    EXPECT_EQ (parsed.getProperty ("message", {}).toString(), "[x]");
}
