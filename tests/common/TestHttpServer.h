#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vx9test
{
/** One request as the server received it. */
struct HttpRequest
{
    std::string method;
    std::string path;
    /** Header names as sent, in order. */
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    /** The values of every header of that name (any case). */
    std::vector<std::string> headerValues (const std::string& name) const;
};

/** What the server answers every request with. */
struct HttpReply
{
    enum class Kind
    {
        /** code, headers and body, then the connection closes. */
        normal,
        /** Nothing at all: the connection is held open until the client closes it or the server
            stops. */
        neverAnswer,
        /** 200 with a Content-Length of hugeBytes, streamed until sent or the client goes. */
        hugeBody,
        /** code (a 3xx) with "Location: " redirectPath and body; a request for redirectPath is
            answered 200 with body. */
        redirect
    };

    Kind kind = Kind::normal;
    int code = 200;
    std::string body;
    std::vector<std::string> extraHeaders;
    size_t hugeBytes = 0;
    std::string redirectPath;
};

/** A tiny HTTP/1.1 server for the tests: it listens on an ephemeral port of a loopback address,
    serves one connection at a time on its own thread, at most kMaxRequests of them, records every
    request and answers each with the scripted reply. A request must arrive within
    kRequestWaitMs; a held connection is held for at most kHoldMs. Stops (and joins its thread)
    in stop() or when destroyed. */
class TestHttpServer
{
public:
    static constexpr int kMaxRequests = 8;
    static constexpr int kRequestWaitMs = 10000;
    static constexpr int kHoldMs = 60000;
    /** The largest request (headers and body) read, in bytes. */
    static constexpr size_t kMaxRequestBytes = 1 << 20;

    /** Listens on bindAddress (a 127.x.y.z loopback address). Throws std::runtime_error when
        the socket cannot be set up. */
    explicit TestHttpServer (HttpReply reply, const char* bindAddress = "127.0.0.1");
    ~TestHttpServer();

    /** "http://address:port", the base address of the server. */
    std::string baseUrl() const;
    int port() const { return boundPort; }

    /** The requests received so far. */
    std::vector<HttpRequest> requests() const;
    /** How many connections the client closed while the server still held them open. */
    int connectionsDroppedByClient() const { return droppedByClient.load(); }

    void stop();

private:
    const HttpReply reply;
    std::string address;
    int listenFd = -1;
    int boundPort = 0;
    /** Written to wake the thread when it should stop. */
    int wakePipe[2] { -1, -1 };
    std::atomic<int> droppedByClient { 0 };
    mutable std::mutex requestsLock;
    std::vector<HttpRequest> received;
    std::thread thread;

    void serve();
    void handle (int fd);
    bool readRequest (int fd, HttpRequest& request);
    void answer (int fd, const HttpRequest& request);
    void holdUntilClosed (int fd);
    /** Waits for fd to be readable (or hung up) until timeoutMs passes or stop is asked. */
    bool waitReadable (int fd, int timeoutMs);
};

/** A loopback port that refuses connections: a socket bound to it that never listens, kept
    bound so that nothing else takes the port meanwhile. */
class RefusingPort
{
public:
    RefusingPort();
    ~RefusingPort();
    std::string baseUrl() const;

private:
    int fd = -1;
    int boundPort = 0;
};
} // namespace vx9test
