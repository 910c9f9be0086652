#pragma once

// Child processes for tests that run the built programs (and the X tools) as a user would.

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vx9test
{
/** A child process; killed and reaped when still running at destruction. */
class Child
{
public:
    Child() = default;
    Child (const Child&) = delete;
    Child& operator= (const Child&) = delete;

    ~Child()
    {
        if (running())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    /** Starts args[0], found on PATH, with the given environment. Returns the errno of a failed
        start (ENOENT when the program is not installed), 0 on success. */
    int start (const std::vector<std::string>& args, const std::vector<std::string>& env,
               const posix_spawn_file_actions_t* actions = nullptr)
    {
        std::vector<char*> argv, envp;
        for (const auto& a : args)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        for (const auto& e : env)
            envp.push_back (const_cast<char*> (e.c_str()));
        envp.push_back (nullptr);

        // Default dispositions and an empty mask, whatever the test runner left us with.
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init (&attributes);
        sigset_t none, defaults;
        sigemptyset (&none);
        sigemptyset (&defaults);
        sigaddset (&defaults, SIGINT);
        sigaddset (&defaults, SIGTERM);
        ::posix_spawnattr_setsigmask (&attributes, &none);
        ::posix_spawnattr_setsigdefault (&attributes, &defaults);
        ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        const int error = ::posix_spawnp (&pid, argv[0], actions, &attributes, argv.data(), envp.data());
        ::posix_spawnattr_destroy (&attributes);
        if (error != 0)
            pid = -1;
        return error;
    }

    bool running() const { return pid > 0 && ! exited; }

    /** The process id; -1 before a successful start. */
    pid_t id() const { return pid; }

    /** Waits up to timeoutMs for the child to end; true when it has, with its wait status. */
    bool waitForExit (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (running())
        {
            const auto r = ::waitpid (pid, &status, WNOHANG);
            if (r == pid)
                exited = true;
            else if (juce::Time::getMillisecondCounter() >= end)
                return false;
            else
                juce::Thread::sleep (20);
        }
        return exited;
    }

    void signal (int sig) const
    {
        if (running())
            ::kill (pid, sig);
    }

    /** How the child ended, for failure messages. */
    std::string describeExit() const
    {
        if (! exited)
            return "still running";
        if (WIFEXITED (status))
            return "exited with status " + std::to_string (WEXITSTATUS (status));
        if (WIFSIGNALED (status))
            return std::string ("killed by signal ") + ::strsignal (WTERMSIG (status));
        return "ended with wait status " + std::to_string (status);
    }

    int status = 0;

private:
    pid_t pid = -1;
    bool exited = false;
};

/** True when a program of that name lies in a folder of PATH. */
inline bool onPath (const juce::String& program)
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (juce::File (folder).getChildFile (program).existsAsFile())
            return true;
    return false;
}

/** The current environment with some variables replaced. */
inline std::vector<std::string> environmentWith (const std::vector<std::pair<std::string, std::string>>& overrides)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        const auto name = entry.substr (0, entry.find ('='));
        bool replaced = false;
        for (const auto& o : overrides)
            replaced = replaced || o.first == name;
        if (! replaced)
            env.push_back (entry);
    }
    for (const auto& o : overrides)
        env.push_back (o.first + "=" + o.second);
    return env;
}

/** ASAN_OPTIONS for a child that shows windows: every check but the leak report at exit. JUCE
    loads libX11 at run time and unloads it on shutdown, so what Xlib keeps for itself shows up
    as leaks from an unknown module. */
inline std::string asanOptionsWithoutLeakReport()
{
    const auto* asanOptions = std::getenv ("ASAN_OPTIONS");
    return (asanOptions != nullptr && *asanOptions != 0 ? std::string (asanOptions) + ":" : std::string())
           + "detect_leaks=0";
}

/** Runs a program to its end, with at most timeoutMs to get there. Gives its standard output,
    or nothing when it could not start, failed or overran; what went wrong is then in *error. */
inline std::optional<std::string> runProgram (const std::vector<std::string>& args, const std::vector<std::string>& env,
                                              int timeoutMs, std::string* error = nullptr)
{
    const auto output = juce::File::createTempFile (".out");
    const auto messages = juce::File::createTempFile (".err");
    const juce::ScopeGuard removeFiles { [&] {
        output.deleteFile();
        messages.deleteFile();
    } };
    const auto outputPath = output.getFullPathName().toStdString();
    const auto messagesPath = messages.getFullPathName().toStdString();

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_addopen (&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_addopen (&actions, 2, messagesPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    auto report = [&] (const std::string& what) -> std::optional<std::string> {
        if (error != nullptr)
            *error = args[0] + " " + what + "\n" + output.loadFileAsString().toStdString()
                     + messages.loadFileAsString().toStdString();
        return std::nullopt;
    };

    Child child;
    const int started = child.start (args, env, &actions);
    ::posix_spawn_file_actions_destroy (&actions);
    if (started != 0)
        return report (std::string ("did not start (") + ::strerror (started) + ")");
    if (! child.waitForExit (timeoutMs))
        return report ("still running after " + std::to_string (timeoutMs) + " ms");
    if (! WIFEXITED (child.status) || WEXITSTATUS (child.status) != 0)
        return report (child.describeExit());
    return output.loadFileAsString().toStdString();
}

/** Runs xdotool with the arguments on the display that env names, with at most timeoutMs: its
    output, or nothing; what went wrong is then in problem, followed by the log of the program
    whose window it drives. */
inline std::optional<std::string> runXdotool (std::vector<std::string> args, const std::vector<std::string>& env,
                                              int timeoutMs, std::string& problem, const juce::File& log)
{
    args.insert (args.begin(), "xdotool");
    auto output = runProgram (args, env, timeoutMs, &problem);
    if (! output)
        problem += "\n" + log.loadFileAsString().toStdString();
    return output;
}
} // namespace vx9test
