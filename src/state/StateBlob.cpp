#include "state/StateBlob.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace vx9
{
namespace
{
/** Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence. */
bool isValidUtf8 (std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*> (text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n)
    {
        const unsigned c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned code = 0, min = 0;
        if (c >= 0xc2 && c <= 0xdf)
        {
            extra = 1;
            code = c & 0x1f;
            min = 0x80;
        }
        else if (c >= 0xe0 && c <= 0xef)
        {
            extra = 2;
            code = c & 0x0f;
            min = 0x800;
        }
        else if (c >= 0xf0 && c <= 0xf4)
        {
            extra = 3;
            code = c & 0x07;
            min = 0x10000;
        }
        else
        {
            return false;
        }
        if (n - i <= (std::size_t) extra)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned cc = s[i + (std::size_t) k];
            if ((cc & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (cc & 0x3f);
        }
        if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += (std::size_t) extra + 1;
    }
    return true;
}

/** Checks, before the framework's parser sees it, that an XML text only holds the markup a
    saved state is written with, nested at most kMaxStateXmlDepth deep. The parser descends
    recursively for every open element and reads document type declarations (entity
    definitions, even external files), so a crafted text could otherwise exhaust the stack or
    expand without bound. The scan follows the parser's own reading of the markup (comments,
    processing instructions, CDATA, quoted attribute values, "/>" and "</") and refuses
    whatever it does not recognise; a text it accepts is parsed to the same elements. */
class MarkupCheck
{
public:
    explicit MarkupCheck (std::string_view textToCheck) : text (textToCheck) {}

    bool run()
    {
        if (! skipMisc() || ! at ('<') || ! openTag())
            return false;
        while (depth > 0)
        {
            if (! content())
                return false;
        }
        return true; // what follows the root element is never parsed
    }

    /** After a failed run: the text ended before the markup did (a cut-off document). */
    bool endedEarly() const { return atEnd(); }

private:
    std::string_view text;
    std::size_t pos = 0;
    int depth = 0;
    std::vector<std::string_view> attributeNames;

    bool atEnd() const { return pos >= text.size(); }
    bool at (char c) const { return pos < text.size() && text[pos] == c; }
    bool startsWith (std::string_view s) const { return text.substr (pos, s.size()) == s; }

    static bool isSpace (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    }

    void skipSpace()
    {
        while (! atEnd() && isSpace (text[pos]))
            ++pos;
    }

    /** Moves past `terminator`; false when it never comes. */
    bool skipPast (std::string_view terminator)
    {
        const auto found = text.find (terminator, pos);
        if (found == std::string_view::npos)
        {
            pos = text.size();
            return false;
        }
        pos = found + terminator.size();
        return true;
    }

    /** Blanks, comments and processing instructions (the XML header among them). */
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))
            {
                pos += 4;
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                pos += 2;
                if (! skipPast ("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    /** One of the five named entities or a character reference to a valid code point. */
    bool entity()
    {
        ++pos; // '&'
        for (std::string_view named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (named))
            {
                pos += named.size();
                return true;
            }
        }
        if (! at ('#'))
            return false;
        ++pos;
        const bool hex = at ('x') || at ('X');
        if (hex)
            ++pos;
        long code = 0;
        int digits = 0;
        while (! atEnd() && text[pos] != ';')
        {
            const char c = text[pos];
            int v = -1;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                v = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                v = c - 'A' + 10;
            if (v < 0 || ++digits > 7)
                return false;
            code = code * (hex ? 16 : 10) + v;
            ++pos;
        }
        if (! at (';') || digits == 0)
            return false;
        ++pos;
        return code >= 1 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
    }

    /** No attribute twice in one tag, which XML forbids: the value tree would keep both values
        under one name and save only one of them. No "base64:" attribute either: that is how the
        framework writes a binary property, which a saved state never holds, and it reads one as
        a second property of the name without the prefix, or keeps the prefix when the text does
        not decode, so that a save does not give back what was loaded. */
    static bool namesUnique (std::vector<std::string_view>& names)
    {
        for (const auto& name : names)
            if (name.substr (0, 7) == "base64:")
                return false;
        std::sort (names.begin(), names.end());
        return std::adjacent_find (names.begin(), names.end()) == names.end();
    }

    /** At '<' followed by a name: the tag up to its "/>" or ">"; an open tag goes one deeper. */
    bool openTag()
    {
        ++pos; // '<'
        const auto nameStart = pos;
        while (! atEnd() && isNameChar (text[pos]))
            ++pos;
        if (pos == nameStart)
            return false;

        attributeNames.clear();
        for (;;)
        {
            skipSpace();
            if (startsWith ("/>"))
            {
                pos += 2;
                return namesUnique (attributeNames);
            }
            if (at ('>'))
            {
                ++pos;
                return namesUnique (attributeNames) && ++depth <= kMaxStateXmlDepth;
            }
            const auto attStart = pos;
            while (! atEnd() && isNameChar (text[pos]))
                ++pos;
            if (pos == attStart)
                return false;
            attributeNames.push_back (text.substr (attStart, pos - attStart));
            skipSpace();
            if (! at ('='))
                return false;
            ++pos;
            skipSpace();
            if (! at ('"') && ! at ('\''))
                return false;
            const char quote = text[pos++];
            while (! at (quote))
            {
                if (atEnd())
                    return false;
                if (at ('&'))
                {
                    if (! entity())
                        return false;
                }
                else
                {
                    ++pos;
                }
            }
            ++pos; // closing quote
        }
    }

    /** Text and markup inside an open element, up to and including the next tag. */
    bool content()
    {
        while (! atEnd() && ! at ('<'))
        {
            if (at ('&'))
            {
                if (! entity())
                    return false;
            }
            else
            {
                ++pos;
            }
        }
        if (atEnd())
            return false; // unclosed elements
        if (startsWith ("</"))
        {
            if (! skipPast (">"))
                return false;
            --depth;
            return true;
        }
        if (startsWith ("<!--"))
        {
            pos += 4;
            return skipPast ("-->");
        }
        if (startsWith ("<![CDATA["))
        {
            pos += 9;
            return skipPast ("]]>");
        }
        if (startsWith ("<?"))
        {
            pos += 2;
            return skipPast ("?>");
        }
        if (pos + 1 < text.size() && isNameChar (text[pos + 1]))
            return openTag();
        return false; // "<!DOCTYPE", "<!ENTITY", "< name" and the like
    }
};

void dropTextElements (juce::XmlElement& xml)
{
    xml.deleteAllTextElements();
    for (auto* child : xml.getChildIterator())
        dropTextElements (*child);
}
} // namespace

juce::String describe (StateBlobError error)
{
    switch (error)
    {
        case StateBlobError::none: return "no error";
        case StateBlobError::tooShort: return "too short to be a saved state";
        case StateBlobError::wrongHeader: return "no \"VC2!\" header";
        case StateBlobError::emptyText: return "no XML text after the header";
        case StateBlobError::notUtf8: return "the XML text is not valid UTF-8";
        case StateBlobError::unsupportedXml: return "the XML holds markup a saved state never has";
        case StateBlobError::truncatedXml: return "the XML text ends early (cut off?)";
        case StateBlobError::notXml: return "the XML does not parse";
    }
    return "unknown error";
}

std::unique_ptr<juce::XmlElement> xmlFromStateBlob (const void* data, std::size_t size, StateBlobError* error)
{
    auto fail = [error] (StateBlobError e) {
        if (error != nullptr)
            *error = e;
        return std::unique_ptr<juce::XmlElement>();
    };

    if (data == nullptr || size < 9)
        return fail (StateBlobError::tooShort);
    const auto* bytes = static_cast<const char*> (data);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return fail (StateBlobError::wrongHeader);

    const auto stored = (std::size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto available = std::min (size - 8, stored);
    std::string_view text (bytes + 8, available);
    if (const auto zero = text.find ('\0'); zero != std::string_view::npos)
        text = text.substr (0, zero);
    if (text.empty())
        return fail (StateBlobError::emptyText);
    if (! isValidUtf8 (text))
        return fail (StateBlobError::notUtf8);
    if (MarkupCheck check (text); ! check.run())
        return fail (check.endedEarly() ? StateBlobError::truncatedXml : StateBlobError::unsupportedXml);

    auto xml = juce::parseXML (
        juce::String::fromUTF8 (text.data(), (int) std::min (text.size(), (std::size_t) 0x7fffffff)));
    if (xml == nullptr)
        return fail (StateBlobError::notXml);
    if (error != nullptr)
        *error = StateBlobError::none;
    return xml;
}

juce::ValueTree treeFromXml (juce::XmlElement& xml)
{
    // A value tree has no text content: the framework's conversion would stop on it.
    dropTextElements (xml);
    return juce::ValueTree::fromXml (xml);
}
} // namespace vx9
