#include "http/http_client.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <string_view>

#include "http/curl_library.h"
#include "http/http_client_error.h"
#include "http/url.h"
#include "util/errors.h"
#include "util/text.h"

namespace wendlemark {
namespace {

constexpr long kBufferSize = 128 * 1024;

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl::library().slist_free_all(l); }
};

// The state of one transfer, shared with the curl callbacks. Callbacks never
// throw through curl: they store the error, make curl abort, and perform()
// rethrows it afterwards.
struct Transfer {
    const HttpRequest& request;
    std::stop_token stop;
    HttpResponse& response;
    CURL* curl;
    std::exception_ptr error;
    std::int64_t sent = 0;
    bool decided = false;
    bool streaming = false;

    bool cancelIfRequested() {
        if (!stop.stop_requested())
            return false;
        if (!error)
            error = std::make_exception_ptr(CancelledError());
        return true;
    }
};

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t total = size * count;
    // A header line with its CRLF; blanks around a field are HTTP's own.
    const std::string_view line = trimmed(std::string_view(data, total), blanks::kXml);
    // Each status line starts a new response (after 100 Continue, for one):
    // only the final response's headers are kept.
    if (line.substr(0, 5) == "HTTP/") {
        t.response.headers.clear();
        return total;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return total;
    t.response.headers.push_back({std::string(trimmed(line.substr(0, colon), blanks::kHttp)),
                                  std::string(trimmed(line.substr(colon + 1), blanks::kHttp))});
    return total;
}

std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t total = size * count;
    if (t.cancelIfRequested())
        return 0;
    const HttpRequest& r = t.request;
    if (!t.decided) {
        // The status line has been read before any body byte arrives.
        long status = 0;
        curl::library().easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
        t.decided = true;
        t.streaming =
            r.sink && (r.streamStatus ? r.streamStatus(status) : (status >= 200 && status <= 299));
        t.response.streamed = t.streaming;
        if (t.streaming && r.streamStart) {
            try {
                r.streamStart(status, t.response.headers);
            } catch (...) {
                t.error = std::current_exception();
                return 0;
            }
        }
    }
    if (t.streaming) {
        try {
            r.sink(data, total);
        } catch (...) {
            t.error = std::current_exception();
            return 0;
        }
        return total;
    }
    std::string& body = t.response.body;
    if (!r.sink) {
        if (body.size() + total > r.maxBufferedBody) {
            t.error = std::make_exception_ptr(HttpClientError(
                "The reply body is larger than " + std::to_string(r.maxBufferedBody) + " bytes"));
            return 0;
        }
        body.append(data, total);
    } else if (body.size() < HttpRequest::kMaxErrorBody) {
        // An error reply of a streamed request: keep its start for diagnosis.
        body.append(data, std::min(total, HttpRequest::kMaxErrorBody - body.size()));
    }
    return total;
}

std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.cancelIfRequested())
        return CURL_READFUNC_ABORT;
    HttpBody& body = *t.request.body;
    const std::int64_t remaining = body.size() - t.sent;
    if (remaining <= 0)
        return 0;
    const std::size_t capacity = static_cast<std::size_t>(
        std::min<std::int64_t>(remaining, static_cast<std::int64_t>(size * count)));
    std::size_t n = 0;
    try {
        n = body.read(buffer, capacity);
    } catch (...) {
        t.error = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
    if (n == 0 || n > capacity) {
        t.error = std::make_exception_ptr(HttpClientError("The request body ended after " +
                                                          std::to_string(t.sent) + " of " +
                                                          std::to_string(body.size()) + " bytes"));
        return CURL_READFUNC_ABORT;
    }
    t.sent += static_cast<std::int64_t>(n);
    return n;
}

// Called by curl at least about once a second, also while nothing moves: the
// place where a stalled transfer notices that its run was cancelled.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    return t.cancelIfRequested() ? 1 : 0;
}

bool isNetworkFailure(CURLcode rc) {
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3:
        case CURLE_QUIC_CONNECT_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PROXY:
        // A reused connection died before the request could be sent again:
        // a fresh attempt will do.
        case CURLE_SEND_FAIL_REWIND:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void throwCurlError(CURLcode rc, const char* errorBuffer, const HttpRequest& request) {
    std::string detail = errorBuffer[0] != '\0' ? errorBuffer : curl::library().easy_strerror(rc);
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r'))
        detail.pop_back();
    const std::string message =
        detail + " (" + request.method + " " + redactedUrl(request.url) + ")";
    if (isNetworkFailure(rc))
        throw SocketError(message);
    throw HttpClientError("HTTP request failed: " + message);
}

// Whether bytes wait to be read on a connection that has no request in
// flight. A server's close is none: libcurl sees a closed connection for
// itself and opens another on the same handle, keeping the handle's caches.
bool hasUnaskedInput(int socket) {
    if (socket < 0)
        return false;
    pollfd p{socket, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    char byte;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// The socket of the connection the transfer used, when it is an HTTP/1 one
// that libcurl keeps open; -1 otherwise. HTTP/2 frames its replies, and its
// servers send frames of their own on an idle connection (PING, SETTINGS).
int keptHttp1Socket(CURL* curl) {
    const curl::Library& lib = curl::library();
    long version = 0;
    if (lib.easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version) != CURLE_OK ||
        (version != CURL_HTTP_VERSION_1_0 && version != CURL_HTTP_VERSION_1_1)) {
        return -1;
    }
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (lib.easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
        socket == CURL_SOCKET_BAD) {
        return -1;
    }
    return static_cast<int>(socket);
}

}  // namespace

// libcurl loads with the first request (curl::library()), not with the client.
HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {}

HttpClient::~HttpClient() {
    close();
}

void* HttpClient::acquireHandle() {
    for (;;) {
        Idle idle{};
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                throw StateError("The HTTP client is closed");
            if (idle_.empty())
                break;
            idle = idle_.back();
            idle_.pop_back();
        }
        // Bytes that came while the handle rested would be read as the reply
        // to this request: the connection, and the handle with it, go.
        // libcurl is idle here, so the socket is still the connection's.
        if (!hasUnaskedInput(idle.socket))
            return idle.handle;
        curl::library().easy_cleanup(static_cast<CURL*>(idle.handle));
    }
    CURL* h = curl::library().easy_init();
    if (h == nullptr)
        throw HttpClientError("HTTP client could not create a handle");
    return h;
}

void HttpClient::releaseHandle(void* handle, int socket) {
    if (!hasUnaskedInput(socket)) {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            idle_.push_back({handle, socket});
            return;
        }
    }
    curl::library().easy_cleanup(static_cast<CURL*>(handle));
}

void HttpClient::close() {
    std::vector<Idle> handles;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        handles.swap(idle_);
    }
    for (const Idle& idle : handles)
        curl::library().easy_cleanup(static_cast<CURL*>(idle.handle));
}

HttpResponse HttpClient::perform(const HttpRequest& request, std::stop_token stop) {
    throwIfStopped(stop);
    const curl::Library& lib = curl::library();
    CURL* curl = static_cast<CURL*>(acquireHandle());
    struct Release {
        HttpClient* client;
        CURL* curl;
        int socket = -1;  // known once the transfer ran
        ~Release() { client->releaseHandle(curl, socket); }
    } release{this, curl};

    // Keeps the handle's open connections and caches, forgets the last request.
    lib.easy_reset(curl);

    HttpResponse response;
    Transfer t{request, stop, response, curl, nullptr};
    char errorBuffer[CURL_ERROR_SIZE] = {0};

    lib.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Straight to the server: no proxy picked up from the environment, which
    // could send requests (and their credentials) somewhere else.
    lib.easy_setopt(curl, CURLOPT_PROXY, "");
    lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                    static_cast<long>(options_.connectTimeout.count()));
    lib.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.stallTimeout.count()));
    lib.easy_setopt(curl, CURLOPT_USERAGENT, options_.userAgent.c_str());
    lib.easy_setopt(curl, CURLOPT_BUFFERSIZE, kBufferSize);
    lib.easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, kBufferSize);
    lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
    lib.easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onWrite);
    lib.easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
    lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (request.pathAsIs)
        lib.easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);

    if (request.body) {
        // A streamed body of declared length: curl sends Content-Length and
        // pulls the bytes through onRead, never chunked.
        lib.easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        lib.easy_setopt(curl, CURLOPT_READFUNCTION, &onRead);
        lib.easy_setopt(curl, CURLOPT_READDATA, &t);
        lib.easy_setopt(curl, CURLOPT_INFILESIZE_LARGE,
                        static_cast<curl_off_t>(request.body->size()));
        if (request.method != "PUT")
            lib.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "GET") {
        lib.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        lib.easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        lib.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    const auto addHeader = [&](const std::string& line) {
        curl_slist* next = lib.slist_append(headers.get(), line.c_str());
        if (next == nullptr)
            throw HttpClientError("HTTP client is out of memory");
        headers.release();
        headers.reset(next);
    };
    bool namesExpect = false;
    for (const auto& h : request.headers) {
        addHeader(h.name + ": " + h.value);
        namesExpect = namesExpect || equalsIgnoringAsciiCase(h.name, "expect");
    }
    // libcurl asks for 100 Continue before every body it sends as an upload
    // (PUT, and PROPFIND or POST through CURLOPT_UPLOAD), whatever its size.
    // It would save sending a body the server refuses, but every request of
    // a run comes after a listing that the same credentials passed, so a
    // refusal is rare, and libcurl stops sending once an early error reply
    // arrives. An empty value makes libcurl send no such header.
    if (request.body && !namesExpect)
        addHeader("Expect:");
    lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode rc = lib.easy_perform(curl);
    release.socket = keptHttp1Socket(curl);
    // The handle goes back to the pool: it must not point at this frame.
    lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    lib.easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);

    long status = 0;
    if (rc == CURLE_OK && !t.error)
        lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (options_.observer)
        options_.observer(request.method, request.url, status);

    if (t.error)
        std::rethrow_exception(t.error);
    if (rc != CURLE_OK) {
        throwIfStopped(stop);
        throwCurlError(rc, errorBuffer, request);
    }
    response.status = status;
    return response;
}

}  // namespace wendlemark
