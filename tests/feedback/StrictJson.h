#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vx9test
{
/** Reads a JSON object whose members are all strings, as strictly as the standard (RFC 8259)
    asks: only its escapes, surrogate pairs joined into one character, no control characters
    left raw, nothing after the object but white space. An independent reader for what the
    sender writes: returns the members in order as UTF-8, or nothing when the text is not such
    an object. */
class StrictJson
{
public:
    using Members = std::vector<std::pair<std::string, std::string>>;

    // Grammar: blanks, '{', then either '}' or name:value string pairs separated by commas, then
    // only blanks to the end; "{}" gives an empty vector, and repeated names are all kept in
    // order.
    static std::optional<Members> readFlatObject (const std::string& text)
    {
        StrictJson reader (text);
        Members members;
        reader.skipBlanks();
        if (! reader.take ('{'))
            return std::nullopt;
        reader.skipBlanks();
        if (! reader.take ('}'))
        {
            for (;;)
            {
                std::string name, value;
                reader.skipBlanks();
                if (! reader.readString (name))
                    return std::nullopt;
                reader.skipBlanks();
                if (! reader.take (':'))
                    return std::nullopt;
                reader.skipBlanks();
                if (! reader.readString (value))
                    return std::nullopt;
                members.emplace_back (std::move (name), std::move (value));
                reader.skipBlanks();
                if (reader.take ('}'))
                    break;
                if (! reader.take (','))
                    return std::nullopt;
            }
        }
        reader.skipBlanks();
        // Any text left after the object, other than white space, refuses the whole input.
        if (reader.pos != text.size())
            return std::nullopt;
        return members;
    }

private:
    // Private, so a reader exists only inside readFlatObject while the caller's string is alive.
    explicit StrictJson (const std::string& t) : text (t) {}

    // Borrowed by reference; pos indexes into it and only moves forward.
    const std::string& text;
    size_t pos = 0;

    // High surrogates run from D800 to DBFF and low ones from DC00 to DFFF; E000 is the first
    // value past both ranges.
    static constexpr uint32_t kHighSurrogateFirst = 0xD800, kLowSurrogateFirst = 0xDC00, kSurrogateEnd = 0xE000;

    bool take (char c)
    {
        if (pos < text.size() && text[pos] == c)
        {
            ++pos;
            return true;
        }
        return false;
    }

    void skipBlanks()
    {
        // Only the four JSON white space characters are skipped; anything else, a form feed for
        // one, stops the skip and then fails the next take.
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
    }

    bool readHex4 (uint32_t& value)
    {
        // Needs four characters left; pos advances even on a bad digit, which is harmless because
        // every failure abandons the read.
        if (pos + 4 > text.size())
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char c = text[pos++];
            const int digit = (c >= '0' && c <= '9')   ? c - '0'
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : -1;
            if (digit < 0)
                return false;
            // Each digit shifts in four bits, so "00e9" gives 0xE9.
            value = (value << 4) | (uint32_t) digit;
        }
        return true;
    }

    static void appendUtf8 (std::string& out, uint32_t c)
    {
        // Standard UTF-8 by range, e.g. 0xE9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
        if (c < 0x80)
            out += (char) c;
        else if (c < 0x800)
            out += { (char) (0xC0 | (c >> 6)), (char) (0x80 | (c & 0x3F)) };
        else if (c < 0x10000)
            out += { (char) (0xE0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3F)), (char) (0x80 | (c & 0x3F)) };
        else
            out += { (char) (0xF0 | (c >> 18)), (char) (0x80 | ((c >> 12) & 0x3F)), (char) (0x80 | ((c >> 6) & 0x3F)),
                     (char) (0x80 | (c & 0x3F)) };
    }

    bool readEscape (std::string& out)
    {
        if (pos >= text.size())
            return false;
        switch (text[pos++])
        {
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/': out += '/'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u':
            {
                uint32_t c = 0;
                // A low surrogate with no high surrogate before it is refused.
                if (! readHex4 (c) || (c >= kLowSurrogateFirst && c < kSurrogateEnd))
                    return false;
                if (c >= kHighSurrogateFirst && c < kLowSurrogateFirst)
                {
                    uint32_t low = 0;
                    if (! take ('\\') || ! take ('u') || ! readHex4 (low) || low < kLowSurrogateFirst
                        || low >= kSurrogateEnd)
                        return false;
                    // Joins the pair, e.g. D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    c = 0x10000 + ((c - kHighSurrogateFirst) << 10) + (low - kLowSurrogateFirst);
                }
                appendUtf8 (out, c);
                return true;
            }
            // Any other escape letter, such as \x or \', is refused.
            default: return false;
        }
    }

    bool readString (std::string& out)
    {
        if (! take ('"'))
            return false;
        while (pos < text.size())
        {
            const char c = text[pos++];
            if (c == '"')
                return true;
            // Raw control characters are refused; the unsigned cast keeps bytes of 0x80 and above
            // from testing as negative, so UTF-8 already in the text is copied through unchanged.
            if ((unsigned char) c < 0x20)
                return false;
            if (c != '\\')
                out += c;
            else if (! readEscape (out))
                return false;
        }
        // The text ended before a closing quote.
        return false;
    }
};
} // namespace vx9test
