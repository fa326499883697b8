#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "http/http_client.h"
#include "provider/folder_creation_gate.h"
#include "provider/remote_provider.h"
#include "webdav/webdav_config.h"
#include "webdav/webdav_paths.h"

namespace wendlemark {

// The remote provider contract over WebDAV (RFC 4918): listing by PROPFIND,
// folders by MKCOL, streamed PUT uploads, GET downloads and DELETE, with HTTP
// Basic authentication on every request.
//
// Threads: transfers may overlap from up to eight threads; they share one
// HttpClient (a handle per concurrent request) and the set of collections
// known to exist, which is guarded so that uploads into one new folder send a
// single MKCOL and wait for it before their PUT.
class WebDavProvider final : public RemoteProvider {
public:
    explicit WebDavProvider(WebDavConfig config, HttpClientOptions httpOptions = {});
    ~WebDavProvider() override;

    // Proves that the server URL (without the remote prefix) is a WebDAV
    // collection these credentials may read. Throws StateError
    // "WebDAV rejected these credentials" for 401 or 403, StateError
    // "No WebDAV collection at <URL> (server answered <status>)" for any other
    // status than 207, and network errors as they come.
    void testConnection(std::stop_token stop = {}) override;

    // Closes every connection; the provider is not used afterwards.
    void close() noexcept override;

    void ensureLayoutVersion(int version, std::stop_token stop) override;
    std::vector<RemoteEntry> list(std::stop_token stop) override;
    ProviderCapabilities capabilities() const override { return {false, ChecksumKind::none}; }
    bool isTransientError(const std::exception& error) const override;
    RemoteEntry upload(HashingFileSource& source, std::stop_token stop) override;
    void openDownload(const std::string& relPath, const ByteSink& sink,
                      std::stop_token stop) override;
    void deleteFile(const std::string& relPath, std::stop_token stop) override;

    const WebDavPaths& paths() const noexcept { return paths_; }

private:
    HttpResponse send(const std::function<HttpRequest()>& build, std::stop_token stop);
    HttpResponse propfind(const std::string& url, const char* depth, std::stop_token stop);
    HttpRequest request(const char* method, std::string url) const;
    HttpRequest propfindRequest(const std::string& url, const char* depth) const;
    void ensureCollections(const std::string& relPath, std::stop_token stop);

    WebDavConfig config_;
    WebDavPaths paths_;
    std::string authorization_;
    HttpClient http_;

    // Collections known to exist or being created, by relative path ("a",
    // "a/b"). Entries only go when their MKCOL fails.
    FolderCreationGate collections_;
};

}  // namespace wendlemark
