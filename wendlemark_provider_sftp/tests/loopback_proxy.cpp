#include "loopback_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace wendlemark::testkit {
namespace {

int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

LoopbackProxy::LoopbackProxy(int targetPort, Mode mode) : targetPort_(targetPort), mode_(mode) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_, 16) != 0) {
        throw std::runtime_error("proxy: cannot listen");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0)
        throw std::runtime_error("proxy: pipe");
    stopRead_ = p[0];
    stopWrite_ = p[1];
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackProxy::~LoopbackProxy() {
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(stopWrite_, &byte, 1);
    acceptor_.join();
    for (auto& t : threads_)
        t.join();
    for (int fd : fds_)
        ::close(fd);
    ::close(listen_);
    ::close(stopRead_);
    ::close(stopWrite_);
}

void LoopbackProxy::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listen_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[1].revents)
            return;
        const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++connections_;
        std::lock_guard lock(mutex_);
        fds_.push_back(client);
        if (mode_ == Mode::blackhole)
            continue;
        const int server = connectLoopback(targetPort_);
        if (server < 0)
            continue;
        fds_.push_back(server);
        threads_.emplace_back([this, client, server] { relay(client, server); });
    }
}

void LoopbackProxy::relay(int client, int server) {
    char buffer[65536];
    for (;;) {
        if (stalled_) {
            pollfd stop{stopRead_, POLLIN, 0};
            if (::poll(&stop, 1, 20) > 0)
                return;
            continue;
        }
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stopRead_, POLLIN, 0}};
        ::poll(fds, 3, 20);
        if (fds[2].revents)
            return;
        if (stalled_)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::shutdown(client, SHUT_RDWR);
                ::shutdown(server, SHUT_RDWR);
                return;
            }
            const int to = i == 0 ? server : client;
            ssize_t done = 0;
            while (done < n) {
                const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
                if (w <= 0)
                    return;
                done += w;
            }
            if (i == 0)
                toServer_ += static_cast<std::uint64_t>(n);
        }
    }
}

}  // namespace wendlemark::testkit
