// A TCP relay on 127.0.0.1 in front of the test server, which the tests can
// stall (to play a server that stops answering) or let swallow connections.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace wendlemark::testkit {

class LoopbackProxy {
public:
    enum class Mode {
        forward,    // relay bytes both ways
        blackhole,  // accept connections and never answer
    };

    LoopbackProxy(int targetPort, Mode mode);
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    int port() const noexcept { return port_; }
    // While stalled, no byte moves in either direction.
    void setStalled(bool stalled) { stalled_ = stalled; }
    std::uint64_t bytesToServer() const noexcept { return toServer_; }
    int connections() const noexcept { return connections_; }

private:
    void acceptLoop();
    void relay(int client, int server);

    int targetPort_;
    Mode mode_;
    int listen_ = -1;
    int port_ = 0;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    std::atomic<bool> stalled_{false};
    std::atomic<std::uint64_t> toServer_{0};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::vector<int> fds_;
    std::thread acceptor_;
};

}  // namespace wendlemark::testkit
