/*
 * Builds a table of named option entries plus a list of shared readers, then walks the arguments
 * with an ArgumentCursor. An option word goes first to the entry whose name matches it exactly. If
 * that entry does not take it, each reader is tried in the order it was added. A word nothing
 * takes goes to the cursor's unknown-option error. flag and fileName capture the caller's
 * variables by reference and write them during parse(), so those variables must outlive that call.
 */
#include "cli/OptionParser.h"

#include <memory>

namespace vx9::cli
{
OptionParser::OptionParser (juce::String commandName) : command (std::move (commandName)) {}

OptionParser& OptionParser::flag (const char* name, bool& isSet)
{
    // Only the name pointer and a reference to the caller's bool are captured; the cursor sets the
    // bool when parse() reaches the flag.
    entries.push_back ({ name, [name, &isSet] (ArgumentCursor& cursor) { return cursor.takeFlag (name, isSet); } });
    return *this;
}

OptionParser& OptionParser::fileName (const char* name, juce::String& path)
{
    entries.push_back ({ name, [name, &path] (ArgumentCursor& cursor) { return cursor.takeFileName (name, path); } });
    return *this;
}

OptionParser& OptionParser::value (const char* name, std::function<void (const juce::String& value)> take,
                                   Repeat repeat)
{
    // The flag is shared, so every copy of this lambda made as std::function values and entries
    // are copied sees the same seen state. It is checked before cursor.value(), so a refused
    // repeat fails before its value is read.
    auto seen = std::make_shared<bool> (false);
    entries.push_back ({ name,
                         [commandName = command, name, take = std::move (take), repeat, seen] (ArgumentCursor& cursor) {
        if (repeat == Repeat::refused && *seen)
            usageError (commandName, juce::String (name) + " given twice");
        take (cursor.value());
        *seen = true;
        return true;
                        } });
    return *this;
}

OptionParser& OptionParser::reader (std::function<bool (ArgumentCursor& cursor)> take)
{
    readers.push_back (std::move (take));
    return *this;
}

OptionParser& OptionParser::atMostPositionals (int most)
{
    mostPositionals = most;
    return *this;
}

juce::StringArray OptionParser::parse (const juce::StringArray& args)
{
    juce::StringArray positionals;
    ArgumentCursor cursor (args, command);
    while (cursor.next())
    {
        if (! cursor.isOption())
        {
            // A negative limit means no limit. With atMostPositionals(1), a second word "b" fails
            // at once, before any option after it is looked at.
            if (mostPositionals >= 0 && positionals.size() >= mostPositionals)
                usageError (command, "unexpected argument '" + cursor.name() + "'");
            positionals.add (cursor.name());
            continue;
        }
        bool taken = false;
        // Only the first entry with the same name is tried. If it returns false, the readers get
        // the word next.
        for (const auto& entry : entries)
            if (entry.name == cursor.name())
            {
                taken = entry.take (cursor);
                break;
            }
        for (size_t i = 0; i < readers.size() && ! taken; ++i)
            taken = readers[i](cursor);
        if (! taken)
            cursor.unknownOption();
    }
    return positionals;
}

void OptionParser::rejectExtraPositionals (const juce::StringArray& positionals, int most) const
{
    // With most 1 and positionals {a, b, c}, the error names 'b', the first extra one.
    if (positionals.size() > most)
        usageError (command, "unexpected argument '" + positionals[most] + "'");
}
} // namespace vx9::cli
