#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vx9
{
/** Why a saved state blob was not read. */
enum class StateBlobError
{
    none,
    tooShort,    ///< fewer than 9 bytes
    wrongHeader, ///< does not begin with "VC2!"
    emptyText,   ///< stored length 0, or no text before the first zero byte
    notUtf8,     ///< the text is not valid UTF-8
    unsupportedXml, ///< a document type declaration, nesting deeper than kMaxStateXmlDepth, or markup the state format never holds
    truncatedXml, ///< the text ends inside the markup
    notXml        ///< the XML does not parse
};

/** Deepest element nesting a saved state may have (the state itself is two levels deep). */
inline constexpr int kMaxStateXmlDepth = 16;

/** A short English description of an error, for messages ("not valid UTF-8"). */
juce::String describe (StateBlobError error);

/** The XML document of a saved plug-in state in the framework's binary layout: the four bytes
    "VC2!", a 32-bit little-endian length (above 0), then UTF-8 XML text, of which at most
    size - 8 bytes (and nothing from the first zero byte on) are read. Null, with the reason in
    `error` when given, for anything else. Before parsing, the text must be valid UTF-8 and its
    markup simple enough for the parser to handle safely: no document type declarations (and
    so no entity definitions) and at most kMaxStateXmlDepth levels of nesting. The root tag is
    not checked. Pure; any thread. */
std::unique_ptr<juce::XmlElement> xmlFromStateBlob (const void* data, std::size_t size,
                                                    StateBlobError* error = nullptr);

/** The framework's value tree of an XML element (tag as type, attributes as properties, child
    elements as children) after removing every text element from `xml`, which a value tree
    cannot hold. Any thread. */
juce::ValueTree treeFromXml (juce::XmlElement& xml);
} // namespace vx9
