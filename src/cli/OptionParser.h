#pragma once

#include "cli/CommandLine.h"

#include <functional>
#include <vector>

namespace vx9::cli
{
/** The options of one command as a table: each option is named once with what it takes, and
    parse() walks the words after the command with an ArgumentCursor ("--name VALUE",
    "--name=VALUE", "--" ending the options), hands each option to its entry, and returns the
    positional words in their order. An option no entry takes is a usage error of the command,
    as is a flag given a value, a missing value, or a repeat of an option that refuses one. */
class OptionParser
{
public:
    explicit OptionParser (juce::String command);

    /** Whether an option may be given more than once (each value is handed over in turn). */
    enum class Repeat
    {
        allowed,
        refused
    };

    /** A flag without a value ("--raw"); a repeat leaves it set. */
    OptionParser& flag (const char* name, bool& isSet);
    /** An option naming a file ("--state FILE"); an empty name or a repeat is a usage error. */
    OptionParser& fileName (const char* name, juce::String& path);
    /** An option with a value, handed to take, which checks and keeps it. A refused repeat is
        the usage error "NAME given twice", before its value is read. */
    OptionParser& value (const char* name, std::function<void (const juce::String& value)> take,
                         Repeat repeat = Repeat::allowed);
    /** Options a shared reader takes: it returns true for an option it took from the cursor and
        false for any other (takeLearnChoice). */
    OptionParser& reader (std::function<bool (ArgumentCursor& cursor)> take);
    /** Positionals beyond `most` are refused as they come ("unexpected argument 'X'"), before
        any option after them is read. Without it every positional is collected. */
    OptionParser& atMostPositionals (int most);

    /** Parses the words after the command; returns the positionals. Throws Failure (usage). */
    juce::StringArray parse (const juce::StringArray& args);

    /** The usage error for positionals beyond the first `most`, when there are any. */
    void rejectExtraPositionals (const juce::StringArray& positionals, int most) const;

    const juce::String command;

private:
    struct Entry
    {
        juce::String name;
        std::function<bool (ArgumentCursor&)> take;
    };
    std::vector<Entry> entries;
    std::vector<std::function<bool (ArgumentCursor&)>> readers;
    int mostPositionals = -1;
};
} // namespace vx9::cli
