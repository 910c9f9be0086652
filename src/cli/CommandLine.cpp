/*
 * Turns messages into Failure exceptions with an exit status: 2 for usage and value mistakes, 1
 * for run failures. ArgumentCursor walks the argument words one at a time. next() must come before
 * name(), value() or the take helpers, and value() may consume the following word, which the next
 * call to next() then skips. The other functions format numbers and peaks, parse decimals
 * strictly, and resolve and classify paths through realpath and stat.
 */
#include "cli/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace vx9::cli
{
Failure::Failure (const juce::String& message, int code) : std::runtime_error (message.toStdString()), exitCode (code)
{
}

void usageError (const juce::String& command, const juce::String& message)
{
    // For command "x" the message ends "(see 'vx9 x --help')"; with no command it points at the
    // tool's own help.
    const auto help = command.isEmpty() ? juce::String ("vx9 --help") : "vx9 " + command + " --help";
    throw Failure (message + " (see '" + help + "')", kExitUsage);
}

void valueError (const juce::String& message)
{
    throw Failure (message, kExitUsage);
}

void runError (const juce::String& message)
{
    throw Failure (message, kExitFailure);
}

//==============================================================================
ArgumentCursor::ArgumentCursor (juce::StringArray argumentWords, juce::String commandName)
    : command (std::move (commandName)), words (std::move (argumentWords))
{
}

bool ArgumentCursor::next()
{
    // index starts at -1, so the first call lands on word 0; once past the end, every later call
    // also returns false.
    if (++index >= words.size())
        return false;

    current = words[index];
    // Clearing these stops an attached value or the option mark of the previous word from carrying
    // over.
    attached = {};
    hasAttached = false;
    option = false;

    // After "--" every word is returned as a positional with option left false, even one that
    // starts with a dash.
    if (optionsEnded)
        return true;

    if (current == "--")
    {
        optionsEnded = true;
        // The "--" itself is skipped by recursing; if it is the last word, this returns false.
        return next();
    }

    // A lone "-" is a positional (a file literally named "-"); anything else with a leading
    // dash is an option.
    if (current.startsWithChar ('-') && current.length() > 1)
    {
        option = true;
        const int equals = current.indexOfChar ('=');
        // equals > 2 needs at least one name character after "--", so "--=x" stays whole and
        // "-x=1" is never split; "--block=64" gives name "--block" and attached "64".
        if (current.startsWith ("--") && equals > 2)
        {
            attached = current.substring (equals + 1);
            hasAttached = true;
            current = current.substring (0, equals);
        }
    }
    return true;
}

juce::String ArgumentCursor::value()
{
    if (hasAttached)
        return attached;
    if (index + 1 >= words.size())
        usageError (command, "option " + current + " needs a value");
    // The next word is consumed even if it starts with a dash, so "--out --raw" takes "--raw" as
    // the value.
    return words[++index];
}

void ArgumentCursor::expectNoValue() const
{
    if (hasAttached)
        usageError (command, "option " + current + " takes no value");
}

bool ArgumentCursor::takeFlag (const char* flag, bool& isSet) const
{
    if (current != flag)
        return false;
    expectNoValue();
    isSet = true;
    return true;
}

bool ArgumentCursor::takeFileName (const char* flag, juce::String& path)
{
    if (current != flag)
        return false;
    // A repeat is detected by path already being non-empty, so the caller's path must start empty.
    if (path.isNotEmpty())
        usageError (command, current + " given twice");
    path = value();
    // This catches both "--out=" and an empty following word.
    if (path.isEmpty())
        usageError (command, "option " + current + " needs a file name");
    return true;
}

void ArgumentCursor::unknownOption() const
{
    usageError (command, "unknown option '" + current + "'");
}

bool isHelpFlag (const juce::String& word)
{
    return word == "--help" || word == "-h";
}

//==============================================================================
juce::String formatNumber (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", value);
    juce::String result (text);
    // Negative zero prints as "-0" and is shown as "0".
    return result == "-0" ? juce::String ("0") : result;
}

juce::String formatPeakDbfs (double linearPeak)
{
    // The negated test also sends NaN and negative values here. A peak of 0.5 gives 20·log10(0.5)
    // ≈ -6.02 dBFS.
    if (! (linearPeak > 0.0))
        return "-inf dBFS";
    return juce::String (20.0 * std::log10 (linearPeak), 2) + " dBFS";
}

bool parseNumber (const juce::String& text, double& result)
{
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return false;

    errno = 0;
    char* end = nullptr;
    const double value = std::strtod (trimmed.c_str(), &end);
    // The whole trimmed text must be read: "3dB" stops at "d" and fails, overflow sets ERANGE, and
    // "inf" or "nan" parse but are not finite.
    if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE || ! std::isfinite (value))
        return false;

    // strtod also reads hexadecimal ("0x10"); a parameter value is decimal.
    if (trimmed.find_first_of ("xX") != std::string::npos)
        return false;

    result = value;
    return true;
}

//==============================================================================
juce::File resolvePath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::String quoted (const juce::String& path)
{
    return "'" + path + "'";
}

juce::String describeErrno (int error)
{
    switch (error)
    {
        case ENOENT: return "no such file";
        case EACCES:
        case EPERM: return "permission denied";
        case EISDIR: return "is a directory";
        case ENOTDIR: return "a parent of the path is not a directory";
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "the disk quota is used up";
        case EROFS: return "read-only file system";
        default: break;
    }
    juce::String reason (std::strerror (error));
    // The first letter is lowered so the strerror text reads like the fixed reasons above.
    return reason.substring (0, 1).toLowerCase() + reason.substring (1);
}

namespace
{
juce::String realPath (const juce::String& path)
{
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist, and the empty result tells callers to fall
    // back.
    if (::realpath (path.toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8 (resolved);
}
} // namespace

juce::String canonicalPath (const juce::File& file)
{
    if (auto resolved = realPath (file.getFullPathName()); resolved.isNotEmpty())
        return resolved;

    // For an output not yet created, only its directory has to resolve; the name is appended as
    // typed.
    const auto parent = realPath (file.getParentDirectory().getFullPathName());
    if (parent.isEmpty())
        return {};
    // This avoids "//name" when the parent is the root.
    return parent == "/" ? "/" + file.getFileName() : parent + "/" + file.getFileName();
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    const auto pathA = canonicalPath (a);
    // An empty canonical path never matches, so two unresolvable paths fall through to stat, which
    // gives false if either file is missing.
    if (pathA.isNotEmpty() && pathA == canonicalPath (b))
        return true;

    struct stat statA = {}, statB = {};
    return ::stat (a.getFullPathName().toRawUTF8(), &statA) == 0
           && ::stat (b.getFullPathName().toRawUTF8(), &statB) == 0 && statA.st_dev == statB.st_dev
           && statA.st_ino == statB.st_ino;
}

namespace
{
constexpr const char* kDirectoryKind = "a directory";
} // namespace

juce::String specialFileKind (const juce::File& file)
{
    struct stat info = {};
    // stat follows symlinks, so a link to a regular file counts as regular; a missing path gives
    // empty too.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISREG (info.st_mode))
        return {};
    if (S_ISDIR (info.st_mode))
        return kDirectoryKind;
    if (S_ISFIFO (info.st_mode))
        return "a FIFO";
    if (S_ISCHR (info.st_mode))
        return "a character device";
    if (S_ISBLK (info.st_mode))
        return "a block device";
    if (S_ISSOCK (info.st_mode))
        return "a socket";
    return "a special file";
}

juce::String notARegularFile (const juce::String& kind)
{
    // Comparing with the constant that specialFileKind returns keeps the directory wording in
    // step.
    return kind == kDirectoryKind ? juce::String ("is a directory") : "is " + kind + ", not a regular file";
}

void printOut (const juce::String& text)
{
    std::fputs ((text + "\n").toRawUTF8(), stdout);
}

void printErr (const juce::String& text)
{
    std::fputs ((text + "\n").toRawUTF8(), stderr);
}
} // namespace vx9::cli
