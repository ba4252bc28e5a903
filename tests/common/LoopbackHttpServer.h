#pragma once

// A small HTTP/1.1 server on 127.0.0.1 that stands in for the factory-content
// server in the tests. It answers GET requests from a table of canned replies,
// one request per connection, and can break a reply off or hold it mid-body.
// It is started by its constructor and stopped by its destructor; every loop is
// bounded by a stop flag, a request count and time-outs.

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vxmtest
{
struct HttpReply
{
    int status = 200;
    std::string body;

    /** Announce the body's length; without it the reply ends when the connection closes. */
    bool sendLength = true;

    /** Send only this many bytes of the body, then close (a broken transfer). */
    size_t cutAfter = std::string::npos;

    /** After cutAfter bytes keep the connection open, sending nothing, until
        releaseHeld() or the server stops (a stalled transfer). */
    bool holdAfterCut = false;

    /** More header lines, each ending in "\r\n" (a redirect's Location, say). */
    std::string extraHeaders;
};

class LoopbackHttpServer
{
public:
    static constexpr int maxRequests = 200;

    LoopbackHttpServer()
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = 0;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

        if (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
            && ::listen (listener, 16) == 0)
        {
            socklen_t length = sizeof (address);
            ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
            port = ntohs (address.sin_port);
            thread = std::thread ([this] { serve(); });
        }
    }

    ~LoopbackHttpServer()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
            holdChanged.notify_all();
        }


        if (thread.joinable())
            thread.join();

        ::close (listener);
    }

    bool isRunning() const { return port != 0; }

    juce::String getBaseAddress() const { return "http://127.0.0.1:" + juce::String (port); }

    void setReply (const std::string& path, HttpReply reply)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        replies[path] = std::move (reply);
    }

    int getRequestCount (const std::string& path) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = requestCounts.find (path);
        return found != requestCounts.end() ? found->second : 0;
    }

    /** True once a held reply has sent its first part and waits. */
    bool isHolding() const { return holding.load(); }

    /** Lets the replies held now go on (and end); later ones hold again. */
    void releaseHeld()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++releases;
        holdChanged.notify_all();
    }

private:
    void serve()
    {
        for (int served = 0; served < maxRequests && ! stopping.load();)
        {
            pollfd waiting { listener, POLLIN, 0 };

            if (::poll (&waiting, 1, 50) <= 0)
                continue;

            const auto connection = ::accept (listener, nullptr, nullptr);

            if (connection < 0)
                continue;

            ++served;
            answer (connection);
            ::shutdown (connection, SHUT_RDWR);
            ::close (connection);
        }
    }

    // Reads the request head (bounded in size and time) and returns its path.
    std::string readRequestPath (int connection)
    {
        std::string head;
        char buffer[1024];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

        while (head.find ("\r\n\r\n") == std::string::npos && head.size() < 16384
               && std::chrono::steady_clock::now() < deadline && ! stopping.load())
        {
            pollfd readable { connection, POLLIN, 0 };

            if (::poll (&readable, 1, 50) <= 0)
                continue;

            const auto count = ::recv (connection, buffer, sizeof (buffer), 0);

            if (count <= 0)
                break;

            head.append (buffer, (size_t) count);
        }

        const auto firstSpace = head.find (' ');
        const auto secondSpace = head.find (' ', firstSpace + 1);

        if (head.compare (0, 4, "GET ") != 0 || secondSpace == std::string::npos)
            return {};

        return head.substr (firstSpace + 1, secondSpace - firstSpace - 1);
    }

    void answer (int connection)
    {
        const auto path = readRequestPath (connection);
        HttpReply reply { 404, "404 page not found" };

        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++requestCounts[path];

            if (const auto found = replies.find (path); found != replies.end())
                reply = found->second;
        }

        std::string head = "HTTP/1.1 " + std::to_string (reply.status) + " Canned\r\n"
                           "Content-Type: application/octet-stream\r\nConnection: close\r\n";

        if (reply.sendLength)
            head += "Content-Length: " + std::to_string (reply.body.size()) + "\r\n";

        head += reply.extraHeaders + "\r\n";

        if (! sendAll (connection, head.data(), head.size()))
            return;

        const auto bodyBytes = std::min (reply.cutAfter, reply.body.size());

        if (! sendAll (connection, reply.body.data(), bodyBytes))
            return;

        if (reply.holdAfterCut)
        {
            std::unique_lock<std::mutex> lock (mutex);
            const auto releasesBefore = releases;
            holding = true;
            holdChanged.wait_for (lock, std::chrono::seconds (30),
                                  [&] { return releases != releasesBefore || stopping.load(); });
            holding = false;
        }
    }

    bool sendAll (int connection, const char* data, size_t size)
    {
        for (size_t sent = 0; sent < size && ! stopping.load();)
        {
            const auto count = ::send (connection, data + sent, size - sent, MSG_NOSIGNAL);

            if (count <= 0)
                return false;

            sent += (size_t) count;
        }

        return true;
    }

    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<bool> holding { false };
    mutable std::mutex mutex;
    std::condition_variable holdChanged;
    int releases = 0;
    std::map<std::string, HttpReply> replies;
    std::map<std::string, int> requestCounts;
    std::thread thread;
};

} // namespace vxmtest
