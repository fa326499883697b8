#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "http/http_request.h"
#include "http/http_response.h"

namespace wendlemark {

struct HttpClientOptions {
    // Giving up on connecting (TCP and TLS handshake).
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
    // A transfer that moves no byte for this long fails with a SocketError,
    // so a stalled server cannot hold a run forever.
    std::chrono::seconds stallTimeout{60};
    std::string userAgent = "Wendlemark/0.1";
    // Called after every request with its method, URL and final status (0 when
    // no status was received). Runs on the requesting thread; must be
    // thread-safe when requests overlap. Sees no header, hence no credential.
    std::function<void(const std::string& method, const std::string& url, long status)> observer;
};

// An HTTP/1.1 (or HTTP/2 over TLS) client on libcurl, safe to use from many
// threads at once.
//
// Each request borrows an easy handle from the client's pool for its whole
// duration, so a handle serves one thread at a time and keeps its connections
// open for the next request; there are as many handles as requests that ever
// ran at the same time. TLS certificates and host names are always verified.
//
// An HTTP/1 connection is reused only while it is quiet: one on which bytes
// arrived that no request asked for (a second response after a body, or
// anything else a server sends unasked) goes with its handle, since libcurl
// would read those bytes as the reply to the next request sent on it. (Excess
// bytes that come with a reply libcurl drops itself, and closes the
// connection.)
//
// A request with a body is sent without "Expect: 100-continue": the server
// gets the body at once instead of after a round trip, or after libcurl's
// one-second wait for servers that never answer it. A request that does want
// to wait names the header itself.
class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request and returns the final response, whatever its status.
    // Throws SocketError for network failures (refused, reset, time-outs,
    // malformed replies), HttpClientError for other client failures,
    // CancelledError once `stop` is requested (within about a second, also
    // while the server is silent), StateError after close(), and whatever the
    // request's body or sink throw.
    HttpResponse perform(const HttpRequest& request, std::stop_token stop = {});

    // Closes every connection. Later requests throw StateError.
    void close();

private:
    // A handle at rest, with the socket of the HTTP/1 connection its last
    // request used (-1 when there is none, or it spoke HTTP/2).
    struct Idle {
        void* handle;
        int socket;
    };

    void* acquireHandle();
    void releaseHandle(void* handle, int socket);

    HttpClientOptions options_;
    std::mutex mutex_;
    std::vector<Idle> idle_;
    bool closed_ = false;
};

}  // namespace wendlemark
