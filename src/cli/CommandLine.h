#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

/** Shared pieces of the vx9 command-line tool: exit statuses, the failure that ends a command,
    the option reader and the small text and file helpers the commands use. */
namespace vx9::cli
{
constexpr int kExitOk = 0;
/** The command could not do its work: a file could not be read or written. */
constexpr int kExitFailure = 1;
/** The command line was wrong: unknown command or option, a missing or bad argument or value. */
constexpr int kExitUsage = 2;
/** Interrupted by SIGINT or SIGTERM (128 + SIGINT, the shell convention). */
constexpr int kExitInterrupted = 130;

/** Ends a command. main() prints "vx9: " + what() as the single line on stderr and exits with
    exitCode. Thrown before the output file is put in place, so a failure leaves no output. */
class Failure : public std::runtime_error
{
public:
    Failure (const juce::String& message, int code);

    int exitCode;
};

/** A mistake on the command line (exit 2). The message ends with a pointer to the help of the
    command ("" for the tool's own help), on the same line. */
[[noreturn]] void usageError (const juce::String& command, const juce::String& message);
/** A bad value on an otherwise well-formed command line (exit 2), without the help pointer. */
[[noreturn]] void valueError (const juce::String& message);
/** A failure while doing the work (exit 1). */
[[noreturn]] void runError (const juce::String& message);

/** Walks the words after the command name. Options are "--name VALUE" or "--name=VALUE";
    a lone "--" ends the options, everything after it is positional. */
class ArgumentCursor
{
public:
    ArgumentCursor (juce::StringArray words, juce::String command);

    /** Moves to the next word; false at the end. */
    bool next();
    /** The current word is an option ("-x", "--name", "--name=value"), not a positional. */
    bool isOption() const { return option; }
    /** Option name without an attached value ("--block" for "--block=64"), or the positional word. */
    const juce::String& name() const { return current; }
    /** The current option's value: the attached one, or else the next word. */
    juce::String value();
    /** Fails if the current flag carries an attached value ("--raw=1"). */
    void expectNoValue() const;
    /** When the current option is flag: fails if it carries a value, sets isSet and returns
        true; false for any other option. */
    bool takeFlag (const char* flag, bool& isSet) const;
    /** When the current option is flag: takes its value as a file name into path and returns
        true; false for any other option. A repeat or an empty name is a usage error. */
    bool takeFileName (const char* flag, juce::String& path);
    [[noreturn]] void unknownOption() const;

    const juce::String command;

private:
    juce::StringArray words;
    int index = -1;
    bool optionsEnded = false;
    bool option = false;
    juce::String current;
    juce::String attached;
    bool hasAttached = false;
};

/** The word is one of the help flags ("-h", "--help"). */
bool isHelpFlag (const juce::String& word);

/** A number of up to six significant digits, without trailing zeros ("0.1", "-60", "2000"). */
juce::String formatNumber (double value);
/** A linear sample peak in dBFS with two decimals ("-10.00 dBFS"), "-inf dBFS" for silence. */
juce::String formatPeakDbfs (double linearPeak);

/** Parses a whole word as a finite decimal number (leading and trailing blanks allowed);
    false for anything else, including a number followed by text. */
bool parseNumber (const juce::String& text, double& result);

/** A path as typed, made absolute against the working directory. */
juce::File resolvePath (const juce::String& path);
/** The path in quotes, for messages: 'x.wav'. */
juce::String quoted (const juce::String& path);
/** The reason an errno value gives, in lower case ("no such file", "permission denied"). */
juce::String describeErrno (int error);
/** The canonical path with every symlink resolved; for a file that does not exist yet, the
    canonical parent joined with the name. Empty if the parent cannot be resolved either. */
juce::String canonicalPath (const juce::File& file);
/** Both paths name the same file: the same canonical path, or the same inode (hard links). */
bool isSameFile (const juce::File& a, const juce::File& b);
/** What the path names, through symlinks, when it exists and is not a regular file: "a
    directory", "a FIFO", "a character device", "a block device" or "a socket". Empty for a
    regular file and for a path that names nothing. */
juce::String specialFileKind (const juce::File& file);
/** Why a path of that kind (specialFileKind) is neither read as a sound file nor replaced by an
    output: "is a directory", "is a FIFO, not a regular file". */
juce::String notARegularFile (const juce::String& kind);

/** Writes a line (a newline is added) to stdout or stderr. */
void printOut (const juce::String& text);
void printErr (const juce::String& text);
} // namespace vx9::cli
