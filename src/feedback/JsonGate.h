#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace jsongate
{
/** Parses text from an untrusted peer as JSON only when it is small and flat enough to be read
    safely: at most maxBytes bytes of UTF-8, an object at the top level (after one optional
    byte-order mark and white space), and never more than maxDepth arrays and objects open at
    once, counting the top-level object as 1. Brackets inside strings do not count, and whether
    the brackets balance is left to the parser. Returns the parsed value, or a void var when the
    text is refused. Pure; any thread. */
juce::var parseGated (const juce::String& text, size_t maxBytes, int maxDepth);
} // namespace jsongate
