#pragma once

// A JACK server of a test's own, on the dummy driver: no sound card, no other clients.

#include "common/ChildProcess.h"
#include "common/XServer.h"

#include <atomic>

namespace vx9test
{
class PrivateJack
{
public:
    /** Starts jackd under a name of its own (so that it meets no other server), at the rate with
        blocks of the size, its output in jackd.log in the desktop's home; ready tells whether it
        accepts clients. The server runs synchronously: it waits for every client to finish its
        cycle, so that a client slowed down (a sanitizer build, a busy machine) delays the cycle
        instead of handing on a half-written buffer. */
    PrivateJack (const PrivateDesktop& desktopIn, double rate, int block)
        : serverName ("vx9-" + std::to_string (::getpid()) + "-" + std::to_string (++started)), desktop (desktopIn)
    {
        const auto logPath = desktop.home.getChildFile ("jackd.log").getFullPathName().toStdString();
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init (&actions);
        ::posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        const int error = server.start ({ "jackd", "--no-realtime", "--sync", "-n", serverName, "-d", "dummy", "-r",
                                          std::to_string ((int) rate), "-p", std::to_string (block) },
                                        environment(), &actions);
        ::posix_spawn_file_actions_destroy (&actions);
        if (error != 0)
            return;
        std::string waitError;
        ready = runProgram ({ "jack_wait", "-s", serverName, "-w", "-t", std::to_string (kStartLimitMs / 1000) },
                            environment(), kStartLimitMs + kStopLimitMs, &waitError)
                    .has_value();
    }

    ~PrivateJack()
    {
        server.signal (SIGTERM);
        if (! server.waitForExit (kStopLimitMs))
            server.signal (SIGKILL);
    }

    /** The environment of a client of this server, on the test's desktop: it reaches this server
        and never starts one of its own. */
    std::vector<std::string> environment() const
    {
        return environmentWith ({ { "DISPLAY", desktop.display },
                                  { "HOME", desktop.home.getFullPathName().toStdString() },
                                  { "ASAN_OPTIONS", asanOptionsWithoutLeakReport() },
                                  { "JACK_DEFAULT_SERVER", serverName },
                                  { "JACK_NO_START_SERVER", "1" },
                                  { "JACK_NO_AUDIO_RESERVATION", "1" } });
    }

    /** What jackd printed, for failure messages. */
    juce::String log() const { return desktop.home.getChildFile ("jackd.log").loadFileAsString(); }

    /** Bounds for the server to start and to stop; a healthy one takes a fraction of them. */
    static constexpr int kStartLimitMs = 20000;
    static constexpr int kStopLimitMs = 10000;

    /** The server's name (JACK_DEFAULT_SERVER of its clients). */
    const std::string serverName;
    bool ready = false;

private:
    /** Servers started by this process: a new name each, which no server still stopping holds. */
    static inline std::atomic<int> started { 0 };

    const PrivateDesktop& desktop;
    Child server;
};
} // namespace vx9test
