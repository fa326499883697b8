// A tiny HTTP/1.1 server on 127.0.0.1 for testing the client's own behaviour
// (streaming, time-outs, cancellation, broken replies, replies smuggled onto
// a kept-alive connection) that no well-behaved server would show on demand.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wendlemark::testing {

struct ReceivedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // First header of that name (case-insensitive), "" when absent.
    std::string header(const std::string& name) const;
};

class LoopbackServer {
public:
    // What the handler answers: the raw bytes of a reply, or one of these.
    static inline const std::string kStall = "\x01stall";  // never answer
    static inline const std::string kClose = "\x01close";  // close without a reply
    // Inside a reply: the bytes before it go out, and the rest 100 ms later.
    static inline const std::string kPause = "\x01pause";

    using Handler = std::function<std::string(const ReceivedRequest&)>;

    struct Options {
        // Serve one request per connection and close it (replies made with
        // reply()), or serve requests on a connection until the client
        // closes it (replies made with keptAliveReply()).
        bool keepAlive = false;
        // Answer "Expect: 100-continue" with an interim 100 Continue, as
        // HTTP/1.1 servers should, or never, as some servers do: the client
        // then waits before it sends the body.
        bool answerContinue = true;
    };

    explicit LoopbackServer(Handler handler) : LoopbackServer(std::move(handler), Options{}) {}
    LoopbackServer(Handler handler, Options options);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const;
    std::vector<ReceivedRequest> requests() const;
    // How many replies went out whole (their last byte sent).
    int repliesSent() const { return repliesSent_; }

    // A full reply with Content-Length and "Connection: close".
    static std::string reply(int status, const std::string& body,
                             const std::vector<std::pair<std::string, std::string>>& headers = {});
    // The same without "Connection: close", for a server with keepAlive.
    static std::string keptAliveReply(
        int status, const std::string& body,
        const std::vector<std::pair<std::string, std::string>>& headers = {});

private:
    void acceptLoop();
    void serve(int fd);

    Handler handler_;
    Options options_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> repliesSent_{0};
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> requests_;
    std::vector<int> connections_;
    std::vector<std::thread> threads_;
    std::thread acceptThread_;
};

// A port on 127.0.0.1 on which nothing listens (bound, then released).
int closedPort();

}  // namespace wendlemark::testing
