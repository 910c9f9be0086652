#pragma once

// A JACK client inside the test: it plays a signal into other clients' inputs and records what
// comes out of their outputs, as a user's player and recorder would.

#include <jack/jack.h>

#include <atomic>
#include <string>
#include <vector>

namespace vx9test
{
class JackTestClient
{
public:
    /** Opens a client named `name` on the server `serverName` (never starting one) with two
        output ports, play_1 and play_2, which both play `signal` in a loop from its start, and
        two input ports, record_1 and record_2, which can record up to recordCapacity samples.
        isOpen() tells whether it runs; error says why not. */
    JackTestClient (const std::string& serverName, const std::string& name, std::vector<float> signal,
                    int recordCapacity);
    ~JackTestClient();

    JackTestClient (const JackTestClient&) = delete;
    JackTestClient& operator= (const JackTestClient&) = delete;

    bool isOpen() const { return client != nullptr; }
    std::string error;

    /** The server's sample rate (Hz). */
    double sampleRate() const;

    /** The full names of the ports whose names match the regular expression, with the flags
        (JackPortIsInput, JackPortIsOutput), in the server's order. */
    std::vector<std::string> ports (const std::string& pattern, unsigned long flags) const;

    /** How many connections the port of that full name has (0 for no such port). */
    int connectionCount (const std::string& port) const;

    /** The full name of one of this client's own ports ("play_1", "record_2", ...). */
    std::string portName (const std::string& shortName) const;

    /** Connects an output port to an input port; false (and error set) when the server refuses. */
    bool connect (const std::string& source, const std::string& destination);

    /** Starts recording `samples` samples per channel from the next cycle on, up to the capacity,
        over what was recorded before. Only while no recording runs (recorded() is true). */
    void record (int samples);
    /** True once the recording asked for is complete. */
    bool recorded() const;
    /** A recorded channel (0 or 1): the samples recorded so far. */
    std::vector<float> recording (int channel) const;

    /** The samples played since the client started. */
    long long playedSamples() const { return played.load (std::memory_order_acquire); }

private:
    static int processCallback (jack_nframes_t frames, void* self);
    void process (jack_nframes_t frames) noexcept;

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> playPorts, recordPorts;
    const std::vector<float> signal;
    std::vector<std::vector<float>> recordings;
    size_t signalPosition = 0; // audio thread only
    std::atomic<long long> played { 0 };
    std::atomic<int> recordTarget { 0 }, recordedCount { 0 };
};
} // namespace vx9test
