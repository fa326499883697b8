#include "testkit/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace wendlemark::testing {
namespace {

std::string lower(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int listenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

void sendAll(int fd, const std::string& data) {
    std::size_t off = 0;
    while (off < data.size()) {
        const ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        off += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string ReceivedRequest::header(const std::string& name) const {
    for (const auto& [n, v] : headers) {
        if (lower(n) == lower(name))
            return v;
    }
    return {};
}

LoopbackServer::LoopbackServer(Handler handler, Options options)
    : handler_(std::move(handler)), options_(options) {
    listenFd_ = listenOnLoopback(port_);
    if (::listen(listenFd_, 64) != 0)
        throw std::runtime_error("listen failed");
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        for (int fd : connections_)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : threads_)
        t.join();
    ::close(listenFd_);
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<ReceivedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

namespace {

std::string replyText(int status, const std::string& body,
                      const std::vector<std::pair<std::string, std::string>>& headers, bool close) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    for (const auto& [n, v] : headers)
        out += n + ": " + v + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

}  // namespace

std::string LoopbackServer::reply(int status, const std::string& body,
                                  const std::vector<std::pair<std::string, std::string>>& headers) {
    return replyText(status, body, headers, true);
}

std::string LoopbackServer::keptAliveReply(
    int status, const std::string& body,
    const std::vector<std::pair<std::string, std::string>>& headers) {
    return replyText(status, body, headers, false);
}

void LoopbackServer::acceptLoop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex_);
        connections_.push_back(fd);
        threads_.emplace_back([this, fd] { serve(fd); });
    }
}

void LoopbackServer::serve(int fd) {
    // The descriptor leaves the list before it is closed, so the destructor
    // never shuts down a number that has been reused meanwhile.
    auto closeConnection = [&] {
        {
            std::lock_guard lock(mutex_);
            std::erase(connections_, fd);
        }
        ::close(fd);
    };
    std::string buffer;
    char chunk[65536];
    auto receive = [&]() -> bool {
        pollfd p{fd, POLLIN, 0};
        while (!stopping_) {
            if (::poll(&p, 1, 20) > 0) {
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0)
                    return false;
                buffer.append(chunk, static_cast<std::size_t>(n));
                return true;
            }
        }
        return false;
    };

    // One request from the buffer and the socket; false when the client
    // closed the connection (or the server stops) before a whole head came.
    const auto readRequest = [&](ReceivedRequest& request) -> bool {
        std::size_t headerEnd;
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!receive())
                return false;
        }
        const std::string head = buffer.substr(0, headerEnd);
        buffer.erase(0, headerEnd + 4);
        std::size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const std::size_t sp1 = requestLine.find(' ');
        const std::size_t sp2 = requestLine.find(' ', sp1 + 1);
        request.method = requestLine.substr(0, sp1);
        request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(
                start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.erase(0, 1);
            request.headers.emplace_back(line.substr(0, colon), value);
        }
        if (options_.answerContinue && lower(request.header("expect")) == "100-continue")
            sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        const std::string length = request.header("content-length");
        const std::size_t want = length.empty() ? 0 : std::stoull(length);
        while (buffer.size() < want) {
            if (!receive())
                break;
        }
        request.body = buffer.substr(0, std::min(want, buffer.size()));
        buffer.erase(0, request.body.size());
        return true;
    };

    for (;;) {
        ReceivedRequest request;
        if (!readRequest(request))
            break;
        const std::string answer = handler_(request);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        if (answer == kStall) {
            while (!stopping_)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (answer != kClose) {
            std::size_t from = 0;
            for (std::size_t at; (at = answer.find(kPause, from)) != std::string::npos;
                 from = at + kPause.size()) {
                sendAll(fd, answer.substr(from, at - from));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            sendAll(fd, answer.substr(from));
            ++repliesSent_;
            if (options_.keepAlive)
                continue;
        }
        ::shutdown(fd, SHUT_WR);
        // Let the client read everything before the socket goes away.
        while (receive())
            buffer.clear();
        break;
    }
    closeConnection();
}

int closedPort() {
    int port = 0;
    const int fd = listenOnLoopback(port);
    ::close(fd);
    return port;
}

}  // namespace wendlemark::testing
