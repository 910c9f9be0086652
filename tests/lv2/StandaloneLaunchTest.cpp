// Starts the built Standalone application on a private X server (Xvfb), lets it run, asks it to
// quit the way a terminal's Ctrl+C does, and checks that it ran and shut down cleanly.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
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
    int start (const std::vector<std::string>& args,
               const std::vector<std::string>& env,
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

/** The current environment with some variables replaced. */
std::vector<std::string> environmentWith (const std::vector<std::pair<std::string, std::string>>& overrides)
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

/** Starts Xvfb on a free display; it names the display through a pipe (-displayfd) once it
    accepts clients. Returns the display (":N"), or an empty string when no X server can be had. */
std::string startXvfb (Child& server)
{
    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return {};
    // The write end goes to Xvfb as fd 3; the read end stays here.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
    ::posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    const int error = server.start ({ "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x800x24" },
                                    environmentWith ({}),
                                    &actions);
    ::posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);

    std::string number;
    if (error == 0)
    {
        // Xvfb writes the display number and a newline; EOF means it gave up.
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        for (;;)
        {
            pollfd p { fds[0], POLLIN, 0 };
            const auto left = (int) (end - juce::Time::getMillisecondCounter());
            if (left <= 0 || ::poll (&p, 1, left) <= 0)
                break;
            char c = 0;
            if (::read (fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
    }
    ::close (fds[0]);
    return number.empty() ? std::string() : ":" + number;
}
} // namespace

TEST (Standalone, RunsUnderXAndQuitsCleanlyOnInterrupt)
{
    const juce::File app { VX9_STANDALONE_PATH };
    ASSERT_TRUE (app.existsAsFile()) << app.getFullPathName();

    Child server;
    const auto display = startXvfb (server);
    if (display.empty())
        GTEST_SKIP() << "no X server: install xvfb to run the Standalone";

    // A private home, so that the application's settings neither read nor touch the user's.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("vx9-standalone-home", {}, false);
    ASSERT_TRUE (home.createDirectory());
    const juce::ScopeGuard removeHome { [&] { home.deleteRecursively(); } };
    const auto log = home.getChildFile ("standalone.log");

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    const auto logPath = log.getFullPathName().toStdString();
    ::posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    // In sanitizer builds the application keeps every check but the leak report at exit: JUCE
    // loads libX11 at run time and unloads it on shutdown, so what Xlib keeps for itself shows
    // up as leaks from an unknown module.
    const auto* asanOptions = std::getenv ("ASAN_OPTIONS");
    const auto asan = (asanOptions != nullptr && *asanOptions != 0 ? std::string (asanOptions) + ":" : std::string())
                    + "detect_leaks=0";

    Child standalone;
    const int error = standalone.start ({ app.getFullPathName().toStdString() },
                                        environmentWith ({ { "DISPLAY", display },
                                                           { "HOME", home.getFullPathName().toStdString() },
                                                           { "ASAN_OPTIONS", asan } }),
                                        &actions);
    ::posix_spawn_file_actions_destroy (&actions);
    ASSERT_EQ (error, 0) << ::strerror (error);

    // Alive after two seconds: it got past start-up (window, audio device set-up, processor).
    EXPECT_FALSE (standalone.waitForExit (2000))
        << standalone.describeExit() << "\n" << log.loadFileAsString();

    // Interrupt: JUCE's message loop turns SIGINT into a normal quit, which shuts the
    // application down, deletes the processor and saves the settings.
    standalone.signal (SIGINT);
    const bool quit = standalone.waitForExit (20000);
    if (! quit)
        standalone.signal (SIGKILL);
    ASSERT_TRUE (quit) << "still running 20 s after SIGINT\n" << log.loadFileAsString();
    EXPECT_TRUE (WIFEXITED (standalone.status) && WEXITSTATUS (standalone.status) == 0)
        << standalone.describeExit() << "\n" << log.loadFileAsString();

    // The main window stores its position when it is deleted: proof that it existed and that
    // the shutdown ran to the end.
    const auto settings = home.getChildFile (".config/VX-9.settings");
    EXPECT_TRUE (settings.loadFileAsString().contains ("windowX"))
        << "no window position saved in " << settings.getFullPathName() << "\n" << log.loadFileAsString();

    server.signal (SIGTERM);
    server.waitForExit (5000);
}
