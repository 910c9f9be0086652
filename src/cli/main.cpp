/*
 * Runs the vx9 command-line tool: main gathers the arguments as UTF-8 and hands them to dispatch,
 * which answers --help, --version and "help" itself and otherwise looks the first word up in the
 * commands table and runs that command on the rest. A Failure thrown anywhere becomes one "vx9: "
 * line on stderr and its exit code, and running out of memory a failure exit. The table also lists
 * the commands in the tool help, so a command needs only its row.
 */
#include "cli/CommandLine.h"
#include "cli/LearnCommand.h"
#include "cli/MeasureCommand.h"
#include "cli/ParamsCommand.h"
#include "cli/ProcessCommand.h"
#include "cli/SnapshotCommand.h"
#include "cli/StateCommand.h"

#include <juce_events/juce_events.h>

#include <new>

namespace
{
using namespace vx9::cli;

struct Command
{
    const char* name;
    const char* summary;
    juce::String (*help)();
    // run gets the words after the command's name and returns the exit status.
    int (*run) (const juce::StringArray&);
};

// Rows appear in the tool help in this order.
const Command commands[] = {
    { "process", "run a sound file through the compressor", processHelp, runProcessCommand },
    { "learn", "let Learn listen to a sound file and print what it decides", learnHelp, runLearnCommand },
    { "measure", "print the loudness, sample peak and true peak of a sound file", measureHelp, runMeasureCommand },
    { "params", "list the parameters, their ranges, defaults and choices", paramsHelp, runParamsCommand },
    { "state", "show what a saved plug-in state holds", stateHelp, runStateCommand },
    { "snapshot", "draw the plug-in's window into a PNG file", snapshotHelp, runSnapshotCommand },
};

juce::String toolHelp()
{
    juce::String text;
    text << "VX-9 " << VX9_VERSION << ", adaptive stereo compressor: command-line tool\n"
         << "\n"
         << "Usage: vx9 COMMAND [ARGUMENTS]\n"
         << "       vx9 help COMMAND | vx9 COMMAND --help\n"
         << "       vx9 --version\n"
         << "\n"
         << "Commands:\n";
    for (const auto& command : commands)
        text << "  " << juce::String (command.name).paddedRight (' ', 10) << command.summary << "\n";
    text << "  " << juce::String ("help").paddedRight (' ', 10) << "show the help of a command\n"
         << "\n"
         << "Files:\n"
         << "  Sound files are regular WAV, AIFF or FLAC files at 8 to 768 kHz. One cut short, or\n"
         << "  whose header claims more audio than it holds, is used as far as its data goes,\n"
         << "  never padded, and a line on stderr says how much was found; a damaged FLAC\n"
         << "  frame is an error. Outputs are written under a temporary name and renamed at\n"
         << "  the end; only a new name or a regular file that is no input is replaced (never\n"
         << "  a device, a FIFO or a socket), and a failed write (a full disk) leaves nothing.\n"
         << "\n"
         << "Examples:\n"
         << "  vx9 process vocal.wav vocal-out.wav --set threshold=-24 --set ratio=4 --set knee=SOFT\n"
         << "  vx9 learn vocal.wav --source Vocal --detail Lead --save-state vocal.vx9state\n"
         << "  vx9 process vocal.wav vocal-out.wav --learn --source Vocal --target 6\n"
         << "  vx9 measure vocal-out.wav\n"
         << "  vx9 process vocal.wav vocal-out.wav --state vocal.vx9state --save-state after.vx9state\n"
         << "  vx9 state show vocal.vx9state\n"
         << "  vx9 snapshot window.png --width 1280 --state vocal.vx9state\n";
    return text;
}

// Exact, case-sensitive match; nullptr for an unknown name.
const Command* findCommand (const juce::String& name)
{
    for (const auto& command : commands)
        if (name == command.name)
            return &command;
    return nullptr;
}

/** A help flag anywhere before a "--" asks for the command's help instead of running it. */
bool asksForHelp (const juce::StringArray& args)
{
    for (const auto& word : args)
    {
        // So in "vx9 measure -- --help" the last word is passed to the command instead of asking
        // for help.
        if (word == "--")
            return false;
        if (isHelpFlag (word))
            return true;
    }
    return false;
}

void print (const juce::String& text)
{
    std::fputs (text.toRawUTF8(), stdout);
}

// Taken by value, since the command's name is removed before the rest is passed on.
int dispatch (juce::StringArray args)
{
    if (args.isEmpty())
        usageError ({}, "no command given");

    const auto first = args[0];
    args.remove (0);

    if (isHelpFlag (first))
    {
        print (toolHelp());
        return kExitOk;
    }
    if (first == "--version")
    {
        printOut (juce::String ("VX-9 ") + VX9_VERSION);
        return kExitOk;
    }
    if (first == "help")
    {
        // "vx9 help" alone prints the tool help; more than one name is a usage error.
        if (args.size() > 1)
            usageError ({}, "help takes one command name");
        if (args.isEmpty())
        {
            print (toolHelp());
            return kExitOk;
        }
        if (auto* command = findCommand (args[0]))
        {
            print (command->help());
            return kExitOk;
        }
        usageError ({}, "unknown command '" + args[0] + "'");
    }
    // Any other leading dash is an unknown option rather than a command name.
    if (first.startsWithChar ('-'))
        usageError ({}, "unknown option '" + first + "'");

    auto* command = findCommand (first);
    if (command == nullptr)
        usageError ({}, "unknown command '" + first + "'");
    // Help is answered before the JUCE runtime is set up.
    if (asksForHelp (args))
    {
        print (command->help());
        return kExitOk;
    }

    // The processor owns a timer, so the message manager has to exist, and this thread is its
    // message thread (Learn runs the dispatch loop here); nothing here needs a display.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // The runtime stays up while the command runs and goes when dispatch ends.
    return command->run (args);
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    // argv[0], the program's own path, is skipped.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return dispatch (args);
    }
    catch (const Failure& failure)
    {
        // stdout is flushed first so that what the command already printed comes out before the
        // error line.
        std::fflush (stdout);
        printErr ("vx9: " + juce::String::fromUTF8 (failure.what()));
        return failure.exitCode;
    }
    catch (const std::bad_alloc&)
    {
        // An allocation failure anywhere below ends the run with kExitFailure.
        printErr ("vx9: out of memory");
        return kExitFailure;
    }
}
