#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the network tests and benchmarks. It listens on a port the system
// chooses, reads one request per connection (one thread each), hands it to the test's handler and closes the
// connection when the handler returns. Handlers write whatever bytes they like, so bare or odd status lines,
// stalls and connections closed in the middle of a body are all plain handler code. It records every request
// and counts the connections open.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qz::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

inline std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// One request as it arrived.
struct HttpExchange {
    std::string method;
    std::string target;
    std::string version;
    HeaderList headers; // in arrival order, names as sent
    std::string body;

    // The first value under a name compared without case, or "" when there is none.
    std::string header(std::string_view name) const {
        const std::string wanted = lowerCase(name);
        for (const auto &[key, value] : headers) {
            if (lowerCase(key) == wanted) return value;
        }
        return {};
    }
    bool hasHeader(std::string_view name) const {
        const std::string wanted = lowerCase(name);
        return std::any_of(headers.begin(), headers.end(), [&](const auto &h) { return lowerCase(h.first) == wanted; });
    }
};

class LoopbackServer;

// The connection a handler answers on.
class Reply {
public:
    Reply(LoopbackServer &server, int fd, const HttpExchange &request) : request(request), _server(server), _fd(fd) {}

    // False once the peer is gone or the server stops.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // A whole response with "Connection: close" and, unless the headers give a transfer encoding, its
    // Content-Length; a HEAD request gets the headers only.
    bool respond(int status, std::string_view reason, const HeaderList &headers, std::string_view body) {
        std::string head = "HTTP/1.1 " + std::to_string(status);
        if (!reason.empty()) head += " " + std::string(reason);
        head += "\r\n";
        bool chunked = false;
        for (const auto &[name, value] : headers) {
            head += name + ": " + value + "\r\n";
            if (lowerCase(name) == "transfer-encoding") chunked = true;
        }
        if (!chunked) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!send(head)) return false;
        if (request.method == "HEAD") return true;
        return send(body);
    }

    // Waits for `milliseconds`; returns false early when the server stops.
    bool stall(int milliseconds);
    // Stalls in short steps until `released` is set or the server stops.
    void stallUntil(const std::atomic<bool> &released) {
        while (!released.load() && stall(5)) {
        }
    }

    const HttpExchange &request;

private:
    LoopbackServer &_server;
    int _fd;
};

class LoopbackServer {
public:
    using Handler = std::function<void(const HttpExchange &request, Reply &reply)>;

    explicit LoopbackServer(Handler handler) : _handler(std::move(handler)) {
        _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(_listenFd, 64) != 0) {
            ::close(_listenFd);
            _listenFd = -1;
            return;
        }
        socklen_t length = sizeof(address);
        getsockname(_listenFd, reinterpret_cast<sockaddr *>(&address), &length);
        _port = ntohs(address.sin_port);
        _acceptThread = std::thread([this]() { acceptLoop(); });
    }

    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    // Ends every connection (handlers' sends fail, stalls return) and joins all threads.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping) return;
            _stopping = true;
            for (int fd : _openFds) ::shutdown(fd, SHUT_RDWR);
        }
        _wake.notify_all();
        if (_listenFd >= 0) ::shutdown(_listenFd, SHUT_RDWR);
        if (_acceptThread.joinable()) _acceptThread.join();
        if (_listenFd >= 0) ::close(_listenFd);
        std::list<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            threads.swap(_connectionThreads);
        }
        for (std::thread &thread : threads) thread.join();
    }

    bool listening() const { return _port != 0; }
    uint16_t port() const { return _port; }
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + std::string(path);
    }

    std::vector<HttpExchange> requests() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }
    size_t requestCount() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests.size();
    }
    // Connections accepted and not yet closed.
    int connectionCount() const { return _connections.load(); }

    // A loopback port nothing listens on.
    static uint16_t closedPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    friend class Reply;

    void acceptLoop() {
        while (true) {
            const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping) {
                ::close(fd);
                return;
            }
            ++_connections;
            _openFds.push_back(fd);
            _connectionThreads.emplace_back([this, fd]() { serve(fd); });
        }
    }

    // Reads up to the end of the headers and then the body its Content-Length announces.
    bool readRequest(int fd, HttpExchange &out) {
        std::string data;
        size_t headerEnd = std::string::npos;
        char chunk[16384];
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data.append(chunk, static_cast<size_t>(n));
        }
        std::string_view head(data.data(), headerEnd);
        size_t lineEnd = head.find("\r\n");
        std::string_view requestLine = head.substr(0, lineEnd);
        const size_t firstSpace = requestLine.find(' ');
        const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
        if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos) return false;
        out.method = std::string(requestLine.substr(0, firstSpace));
        out.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
        out.version = std::string(requestLine.substr(secondSpace + 1));
        while (lineEnd != std::string_view::npos && lineEnd < head.size()) {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            std::string_view line = head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            out.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
        const std::string lengthText = out.header("Content-Length");
        const size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
        if (lowerCase(out.header("Expect")) == "100-continue") {
            const std::string go = "HTTP/1.1 100 Continue\r\n\r\n";
            ::send(fd, go.data(), go.size(), MSG_NOSIGNAL);
        }
        out.body = data.substr(headerEnd + 4);
        while (out.body.size() < length) {
            const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            out.body.append(chunk, static_cast<size_t>(n));
        }
        return true;
    }

    void serve(int fd) {
        HttpExchange request;
        if (readRequest(fd, request)) {
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _requests.push_back(request);
            }
            Reply reply(*this, fd, request);
            _handler(request, reply);
        }
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _openFds.erase(std::remove(_openFds.begin(), _openFds.end(), fd), _openFds.end());
            --_connections;
        }
        ::shutdown(fd, SHUT_WR);
        // Drains what the client still sends, so the close does not turn into a reset that could cut off the
        // end of the response.
        pollfd waitFor{fd, POLLIN, 0};
        char sink[4096];
        while (::poll(&waitFor, 1, 200) > 0 && ::recv(fd, sink, sizeof(sink), 0) > 0) {
        }
        ::close(fd);
    }

    Handler _handler;
    int _listenFd{-1};
    uint16_t _port{0};
    std::thread _acceptThread;
    std::list<std::thread> _connectionThreads;
    std::vector<int> _openFds;
    std::vector<HttpExchange> _requests;
    std::atomic<int> _connections{0};
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping{false};
};

inline bool Reply::stall(int milliseconds) {
    std::unique_lock<std::mutex> lock(_server._mutex);
    return !_server._wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this]() { return _server._stopping; });
}

// Serves `body` as a resource: HEAD and GET, with a "Range: bytes=N-" request answered 206 when ranges are
// offered ("Accept-Ranges: bytes") and 416 when N lies past the end.
inline void serveResource(const HttpExchange &request, Reply &reply, std::string_view body, bool offerRanges) {
    HeaderList headers;
    if (offerRanges) headers.emplace_back("Accept-Ranges", "bytes");
    const std::string range = request.header("Range");
    if (offerRanges && range.rfind("bytes=", 0) == 0 && request.method == "GET") {
        const size_t from = std::stoul(range.substr(6));
        if (from >= body.size()) {
            headers.emplace_back("Content-Range", "bytes */" + std::to_string(body.size()));
            reply.respond(416, "Requested Range Not Satisfiable", headers, "");
            return;
        }
        headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) +
                                                  "/" + std::to_string(body.size()));
        reply.respond(206, "Partial Content", headers, body.substr(from));
        return;
    }
    reply.respond(200, "OK", headers, body);
}

} // namespace qz::test
