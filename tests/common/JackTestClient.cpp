/*
 * Opens a JACK client on a named server that loops a mono signal into two output ports and, on
 * request, copies two input ports into buffers sized up front. The constructor registers the
 * ports, installs processCallback and activates; any failure leaves client null with error set,
 * and the queries then return 0, empty or the short name. process runs on the audio thread, which
 * alone touches signalPosition and writes the recordings; the test thread meets it only through
 * the atomics played, recordTarget and recordedCount. A test calls record, polls recorded until
 * true, then reads recording.
 */
#include "common/JackTestClient.h"

#include <algorithm>

namespace vx9test
{
namespace
{
constexpr int kChannels = 2;
} // namespace

JackTestClient::JackTestClient (const std::string& serverName, const std::string& name, std::vector<float> signalIn,
                                int recordCapacity)
    : signal (std::move (signalIn)),
      recordings ((size_t) kChannels, std::vector<float> ((size_t) std::max (0, recordCapacity)))
{
    jack_status_t status {};
    // JackNoStartServer keeps a missing server from being started; JackServerName makes the call
    // read serverName as its extra argument.
    client = jack_client_open (name.c_str(), (jack_options_t) (JackNoStartServer | JackServerName), &status,
                               serverName.c_str());
    if (client == nullptr)
    {
        error = "cannot open a client on the JACK server " + serverName + " (status 0x" + std::to_string (status) + ")";
        return;
    }
    for (int ch = 1; ch <= kChannels; ++ch)
    {
        playPorts.push_back (jack_port_register (client, ("play_" + std::to_string (ch)).c_str(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        recordPorts.push_back (jack_port_register (client, ("record_" + std::to_string (ch)).c_str(),
                                                   JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    }
    const bool registered = std::none_of (playPorts.begin(), playPorts.end(), [] (auto* p) { return p == nullptr; })
                            && std::none_of (recordPorts.begin(), recordPorts.end(),
                                             [] (auto* p) { return p == nullptr; });
    // An empty signal is refused because process indexes it modulo its size; the callback must be
    // set before activation.
    if (! registered || signal.empty() || jack_set_process_callback (client, processCallback, this) != 0
        || jack_activate (client) != 0)
    {
        error = "cannot register and start the client's ports";
        // Nulling client makes the destructor skip deactivation and every query take its no-client
        // branch.
        jack_client_close (client);
        client = nullptr;
    }
}

JackTestClient::~JackTestClient()
{
    if (client != nullptr)
    {
        jack_deactivate (client);
        jack_client_close (client);
    }
}

double JackTestClient::sampleRate() const
{
    return client != nullptr ? (double) jack_get_sample_rate (client) : 0.0;
}

std::vector<std::string> JackTestClient::ports (const std::string& pattern, unsigned long flags) const
{
    std::vector<std::string> names;
    if (client == nullptr)
        return names;
    // jack_get_ports returns a null-terminated array, or null when nothing matches, which the
    // caller frees with jack_free.
    if (const char** found = jack_get_ports (client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (const char** p = found; *p != nullptr; ++p)
            names.emplace_back (*p);
        jack_free (found);
    }
    return names;
}

int JackTestClient::connectionCount (const std::string& port) const
{
    int count = 0;
    if (client == nullptr)
        return count;
    if (auto* found = jack_port_by_name (client, port.c_str()))
        if (const char** connections = jack_port_get_all_connections (client, found))
        {
            while (connections[count] != nullptr)
                ++count;
            jack_free (connections);
        }
    return count;
}

std::string JackTestClient::portName (const std::string& shortName) const
{
    // Without a client the short name comes back unchanged.
    return client != nullptr ? std::string (jack_get_client_name (client)) + ":" + shortName : shortName;
}

bool JackTestClient::connect (const std::string& source, const std::string& destination)
{
    const int result = client != nullptr ? jack_connect (client, source.c_str(), destination.c_str()) : -1;
    if (result != 0)
        error = "cannot connect " + source + " to " + destination + " (" + std::to_string (result) + ")";
    return result == 0;
}

void JackTestClient::record (int samples)
{
    // Zeroing the target first means a cycle running between these stores finds done >= target and
    // writes nothing while the count resets.
    recordTarget.store (0, std::memory_order_release);
    recordedCount.store (0, std::memory_order_release);
    recordTarget.store (std::clamp (samples, 0, (int) recordings[0].size()), std::memory_order_release);
}

bool JackTestClient::recorded() const
{
    // Also true before any record call, since both start at 0.
    return recordedCount.load (std::memory_order_acquire) >= recordTarget.load (std::memory_order_acquire);
}

std::vector<float> JackTestClient::recording (int channel) const
{
    const auto& r = recordings[(size_t) channel];
    // Only the samples published so far, even while the recording runs.
    return { r.begin(), r.begin() + recordedCount.load (std::memory_order_acquire) };
}

int JackTestClient::processCallback (jack_nframes_t frames, void* self)
{
    static_cast<JackTestClient*> (self)->process (frames);
    return 0;
}

void JackTestClient::process (jack_nframes_t frames) noexcept
{
    const auto n = (size_t) frames;
    // The signal, from where the last cycle left it, into both outputs.
    const size_t start = signalPosition;
    for (auto* port : playPorts)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (port, frames));
        // Each port starts from the same position, so both outputs carry identical samples; e.g.
        // signal size 100, start 90, 32 frames leaves position 22.
        size_t position = start;
        for (size_t i = 0; i < n; ++i)
        {
            out[i] = signal[position];
            position = (position + 1) % signal.size();
        }
        signalPosition = position;
    }
    // Counts frames per cycle, not per channel.
    played.fetch_add ((long long) n, std::memory_order_release);

    // What the inputs bring, while a recording wants more.
    const int target = recordTarget.load (std::memory_order_acquire);
    const int done = recordedCount.load (std::memory_order_relaxed);
    if (done >= target)
        return;
    // E.g. target 1000, done 960, 256 frames: take is 40, filling samples 960 to 999.
    const int take = std::min (target - done, (int) frames);
    for (size_t ch = 0; ch < recordPorts.size(); ++ch)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (recordPorts[ch], frames));
        std::copy (in, in + take, recordings[ch].begin() + done);
    }
    // The release store publishes the copied samples before recording() reads them with acquire.
    recordedCount.store (done + take, std::memory_order_release);
}
} // namespace vx9test
