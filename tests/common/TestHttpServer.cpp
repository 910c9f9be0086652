/*
 * A loopback HTTP/1.1 server for tests: it answers each request with one scripted reply and
 * records what it received. The constructor binds an ephemeral port, listens and starts a thread
 * in serve. That thread accepts connections one at a time, up to kMaxRequests; for each it reads
 * the request with readRequest, stores it under requestsLock, then answers it and closes the
 * socket. A pipe shared with stop wakes every poll the thread makes, so it ends promptly.
 * RefusingPort binds a port but never listens, so a TCP connection to it is refused.
 */
#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace vx9test
{
namespace
{
constexpr int kListenBacklog = 4;
// Size of each recv and of each block of a huge body.
constexpr size_t kIoChunkBytes = 4096;
constexpr const char* kHeaderEnd = "\r\n\r\n";

// Header names compare case-insensitively through this; the unsigned char cast keeps tolower
// defined for bytes above 127.
std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

// Strips spaces and tabs at both ends, e.g. "  gzip \t" gives "gzip"; an all-blank value gives an
// empty string before any npos arithmetic.
std::string trimmed (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t");
    if (first == std::string::npos)
        return {};
    return text.substr (first, text.find_last_not_of (" \t") - first + 1);
}

/** A TCP socket bound to address on an ephemeral port; the port goes to boundPort. */
int bindLoopback (const char* address, int& boundPort)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error ("socket");
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    // Port 0 lets the kernel pick a free port, which getsockname then reads back.
    addr.sin_port = 0;
    socklen_t length = sizeof (addr);
    if (::inet_pton (AF_INET, address, &addr.sin_addr) != 1
        || ::bind (fd, reinterpret_cast<sockaddr*> (&addr), sizeof (addr)) != 0
        || ::getsockname (fd, reinterpret_cast<sockaddr*> (&addr), &length) != 0)
    {
        ::close (fd);
        throw std::runtime_error ("bind");
    }
    // getsockname gives the port in network byte order.
    boundPort = ntohs (addr.sin_port);
    return fd;
}

bool sendAll (int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size())
    {
        // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE in the test
        // binary; partial sends loop, and 0 or an error gives false.
        const auto n = ::send (fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += (size_t) n;
    }
    return true;
}

const char* reasonPhrase (int code)
{
    switch (code)
    {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        // Codes other than these four get a generic phrase; clients go by the number.
        default: return "Status";
    }
}

std::string statusAndHeaders (int code, size_t contentLength, const std::vector<std::string>& extraHeaders)
{
    std::string head = "HTTP/1.1 " + std::to_string (code) + " " + reasonPhrase (code) + "\r\n";
    // Connection: close matches serve closing every socket after one answer, and Content-Length
    // tells the client where the body ends.
    head += "Content-Length: " + std::to_string (contentLength) + "\r\nConnection: close\r\n";
    for (const auto& header : extraHeaders)
        head += header + "\r\n";
    return head + "\r\n";
}
} // namespace

// Every value of the header, matched without regard to case, in arrival order; empty when it is
// absent.
std::vector<std::string> HttpRequest::headerValues (const std::string& name) const
{
    std::vector<std::string> values;
    for (const auto& [key, value] : headers)
        if (lowerCase (key) == lowerCase (name))
            values.push_back (value);
    return values;
}

TestHttpServer::TestHttpServer (HttpReply scripted, const char* bindAddress)
    : reply (std::move (scripted)), address (bindAddress)
{
    listenFd = bindLoopback (bindAddress, boundPort);
    if (::listen (listenFd, kListenBacklog) != 0 || ::pipe2 (wakePipe, O_CLOEXEC) != 0)
    {
        ::close (listenFd);
        throw std::runtime_error ("listen");
    }
    // The thread starts only after the listening socket and both pipe ends exist, since serve
    // polls them.
    thread = std::thread ([this] { serve(); });
}

TestHttpServer::~TestHttpServer()
{
    // The thread is joined before the descriptors it polls are closed.
    stop();
    ::close (listenFd);
    ::close (wakePipe[0]);
    ::close (wakePipe[1]);
}

void TestHttpServer::stop()
{
    // A second stop, or the destructor after an explicit stop, returns here, so there is one wake
    // byte and one join.
    if (! thread.joinable())
        return;
    const char wake = 1;
    // The byte is never read, so wakePipe[0] stays readable and every later waitReadable returns
    // false; this ends the thread even inside readRequest or holdUntilClosed.
    [[maybe_unused]] const auto written = ::write (wakePipe[1], &wake, 1);
    thread.join();
}

std::string TestHttpServer::baseUrl() const
{
    return "http://" + address + ":" + std::to_string (boundPort);
}

std::vector<HttpRequest> TestHttpServer::requests() const
{
    // Returns a copy under the lock, as the server thread may be appending.
    std::lock_guard<std::mutex> lock (requestsLock);
    return received;
}

bool TestHttpServer::waitReadable (int fd, int timeoutMs)
{
    pollfd fds[2] { { fd, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
    // A timeout, a poll error or a stop all give false, so the caller gives up.
    if (::poll (fds, 2, timeoutMs) <= 0 || (fds[1].revents & POLLIN) != 0)
        return false;
    // Hangup or error counts as readable, so the following recv sees the end or the failure.
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void TestHttpServer::serve()
{
    // It returns when no connection arrives within kHoldMs, when accept fails or after
    // kMaxRequests connections.
    for (int served = 0; served < kMaxRequests; ++served)
    {
        if (! waitReadable (listenFd, kHoldMs))
            return;
        const int fd = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // A client that stops reading cannot hold the thread in send() for ever.
        const timeval sendTimeout { kRequestWaitMs / 1000, 0 };
        ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof (sendTimeout));
        handle (fd);
        ::close (fd);
    }
}

void TestHttpServer::handle (int fd)
{
    HttpRequest request;
    // An incomplete or malformed request is neither recorded nor answered; serve just closes the
    // socket.
    if (! readRequest (fd, request))
        return;
    {
        std::lock_guard<std::mutex> lock (requestsLock);
        // Recorded before the answer, so a test that has seen the reply also finds the request in
        // requests().
        received.push_back (request);
    }
    answer (fd, request);
}

bool TestHttpServer::readRequest (int fd, HttpRequest& request)
{
    std::string data;
    char chunk[kIoChunkBytes];
    auto readMore = [&] {
        // Reading stops once more than kMaxRequestBytes have arrived, on timeout or stop, or when
        // the peer closes.
        if (data.size() > kMaxRequestBytes || ! waitReadable (fd, kRequestWaitMs))
            return false;
        const auto n = ::recv (fd, chunk, sizeof (chunk), 0);
        if (n <= 0)
            return false;
        data.append (chunk, (size_t) n);
        return true;
    };

    size_t headerEnd;
    // Bytes read past the blank line are already the start of the body.
    while ((headerEnd = data.find (kHeaderEnd)) == std::string::npos)
        if (! readMore())
            return false;

    const auto head = data.substr (0, headerEnd);
    size_t lineEnd = head.find ("\r\n");
    const auto requestLine = head.substr (0, lineEnd);
    // For "GET /a HTTP/1.1" firstSpace is 3 and secondSpace 6, giving method "GET" and path "/a";
    // a line without two spaces is rejected.
    const auto firstSpace = requestLine.find (' ');
    const auto secondSpace = requestLine.find (' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos)
        return false;
    request.method = requestLine.substr (0, firstSpace);
    request.path = requestLine.substr (firstSpace + 1, secondSpace - firstSpace - 1);

    // Each pass takes the line after the previous CRLF and skips lines without a colon; head stops
    // before the final CRLF, so the last line finds npos and the loop ends.
    while (lineEnd != std::string::npos && lineEnd < head.size())
    {
        const auto start = lineEnd + 2;
        lineEnd = head.find ("\r\n", start);
        const auto line = head.substr (start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const auto colon = line.find (':');
        if (colon != std::string::npos)
            request.headers.emplace_back (line.substr (0, colon), trimmed (line.substr (colon + 1)));
    }

    const auto lengths = request.headerValues ("Content-Length");
    // Only the first Content-Length counts; without one the body is empty.
    const size_t bodyBytes = lengths.empty() ? 0 : (size_t) std::stoul (lengths.front());
    if (bodyBytes > kMaxRequestBytes)
        return false;
    // A client that waits for leave to send a large body gets it, as from any HTTP/1.1 server.
    const auto expect = request.headerValues ("Expect");
    if (! expect.empty() && lowerCase (expect.front()) == "100-continue")
        sendAll (fd, "HTTP/1.1 100 Continue\r\n\r\n");

    const auto bodyStart = headerEnd + std::string (kHeaderEnd).size();
    // Reads until the whole body has arrived; any bytes beyond it are dropped by the substr below.
    while (data.size() - bodyStart < bodyBytes)
        if (! readMore())
            return false;
    request.body = data.substr (bodyStart, bodyBytes);
    return true;
}

void TestHttpServer::answer (int fd, const HttpRequest& request)
{
    switch (reply.kind)
    {
        case HttpReply::Kind::normal:
            sendAll (fd, statusAndHeaders (reply.code, reply.body.size(), reply.extraHeaders) + reply.body);
            break;
        // neverAnswer sends nothing, only reads until the client closes or kHoldMs pass.
        case HttpReply::Kind::neverAnswer: holdUntilClosed (fd); break;
        case HttpReply::Kind::hugeBody:
        {
            if (! sendAll (fd, statusAndHeaders (200, reply.hugeBytes, reply.extraHeaders)))
                break;
            const std::string block (kIoChunkBytes, 'x');
            // Blocks of 'x', the last cut to what remains: hugeBytes 10000 sends 4096, 4096 and
            // 1808.
            for (size_t sent = 0; sent < reply.hugeBytes; sent += block.size())
                if (! sendAll (fd, block.substr (0, std::min (block.size(), reply.hugeBytes - sent))))
                    break;
            break;
        }
        case HttpReply::Kind::redirect:
        {
            // The redirect target itself gets 200 with the body; any other path gets reply.code
            // and a Location naming it, so a client that follows makes a second request.
            if (request.path == reply.redirectPath)
            {
                sendAll (fd, statusAndHeaders (200, reply.body.size(), {}) + reply.body);
                break;
            }
            auto headers = reply.extraHeaders;
            headers.push_back ("Location: " + reply.redirectPath);
            sendAll (fd, statusAndHeaders (reply.code, reply.body.size(), headers) + reply.body);
            break;
        }
    }
}

void TestHttpServer::holdUntilClosed (int fd)
{
    // A fixed deadline: each wait is given only the time still left.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (kHoldMs);
    char chunk[kIoChunkBytes];
    while (std::chrono::steady_clock::now() < until)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (until
                                                                                 - std::chrono::steady_clock::now());
        if (! waitReadable (fd, (int) left.count()))
            return;
        // recv returning 0 or an error means the client closed first; droppedByClient lets a test
        // see that it gave up, and any data sent is discarded.
        if (::recv (fd, chunk, sizeof (chunk), 0) <= 0)
        {
            ++droppedByClient;
            return;
        }
    }
}

RefusingPort::RefusingPort()
{
    // Bound but never listening, so a client connecting here is refused.
    fd = bindLoopback ("127.0.0.1", boundPort);
}

RefusingPort::~RefusingPort()
{
    ::close (fd);
}

std::string RefusingPort::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string (boundPort);
}
} // namespace vx9test
