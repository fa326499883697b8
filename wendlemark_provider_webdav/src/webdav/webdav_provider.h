#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "http/http_client.h"
#include "provider/folder_creation_gate.h"
#include "provider/remote_provider.h"
#include "webdav/webdav_config.h"
#include "webdav/webdav_paths.h"

namespace wendlemark {

// Bounds on one folder's PROPFIND reply during a listing. The reply is read
// as it arrives, and its files are kept until it is whole; a server that
// never ends its reply must neither hold a run for ever nor fill the memory.
// Both lie far above any real folder.
struct WebDavListingLimits {
    std::int64_t maxReplyBytes = std::int64_t{1} << 30;
    std::size_t maxEntries = 2'000'000;
};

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
    explicit WebDavProvider(WebDavConfig config, HttpClientOptions httpOptions = {},
                            WebDavListingLimits listingLimits = {});
    ~WebDavProvider() override;

    // Proves that the server URL (without the remote prefix) is a WebDAV
    // collection these credentials may read. Throws StateError
    // "WebDAV rejected these credentials" for 401 or 403, StateError
    // "No WebDAV collection at <URL> (server answered <status>)" for any other
    // status than 207, and network errors as they come.
    void testConnection(std::stop_token stop = {}) override;

    // Closes every connection; the provider is not used afterwards.
    void close() noexcept override;

    // Reads the layout marker (one GET), and writes it only when it is
    // missing or holds anything else. The engine asks for it before the
    // listing only where a missing remote root may be created (a push, a
    // two-way run that has never synced): when the metadata folder's MKCOL
    // finds no parent (409), the root and its missing folders below the
    // server URL are created, top down, and the marker is written into it.
    void ensureLayoutVersion(int version, std::stop_token stop) override;
    // A breadth-first walk, one depth-1 PROPFIND per folder, several at once.
    // A folder's reply counts only when it is whole: a reply that cannot be
    // read to the end of its root element, that does not list the folder
    // itself, or that passes the listing limits fails the listing with a
    // FormatError naming the folder. Nothing of a failed listing is returned.
    std::vector<RemoteEntry> list(std::stop_token stop) override;
    ProviderCapabilities capabilities() const override { return {false, ChecksumKind::none}; }
    bool isTransientError(const std::exception& error) const override;
    // The entry's token is the PUT reply's entity tag, absent when the reply
    // has none: a listing may report another tag than the PUT's reply, or
    // none at all, so a recorded upload takes its token from listFolder().
    RemoteEntry upload(HashingFileSource& source, std::stop_token stop) override;
    bool uploadReturnsListedToken() const override { return false; }
    // One depth-1 PROPFIND of the folder, read as a listing reads it.
    std::vector<RemoteEntry> listFolder(const std::string& folder, std::stop_token stop) override;
    void openDownload(const std::string& relPath, const ByteSink& sink,
                      std::stop_token stop) override;
    // A GET whose ETag is not the listed one fails with DownloadMismatchError
    // before any byte reaches the sink; where the listing or the reply has no
    // entity tag there is nothing to compare.
    void openListedDownload(const RemoteEntry& listed, const ByteSink& sink,
                            std::stop_token stop) override;
    void deleteFile(const std::string& relPath, std::stop_token stop) override;
    // A PROPFIND of depth 0 of the path itself: 404 and a collection are no file.
    std::optional<RemoteEntry> entryAt(const std::string& relPath, std::stop_token stop) override;

    const WebDavPaths& paths() const noexcept { return paths_; }

private:
    HttpResponse send(const std::function<HttpRequest()>& build, std::stop_token stop);
    HttpResponse propfind(const std::string& url, const char* depth, std::stop_token stop);
    HttpRequest request(const char* method, std::string url) const;
    HttpRequest propfindRequest(const std::string& url, const char* depth) const;
    void download(const std::string& relPath, const RemoteEntry* listed, const ByteSink& sink,
                  std::stop_token stop);
    // One folder's files and subfolders from its depth-1 PROPFIND; the
    // failures of a listing (a missing root: RemoteRootMissingError).
    struct FolderReply {
        std::vector<RemoteEntry> files;
        std::vector<std::string> folders;
    };
    FolderReply readFolder(const std::string& folder, std::stop_token stop);
    void ensureCollections(const std::string& relPath, std::stop_token stop);
    void createRoot(std::stop_token stop);

    WebDavConfig config_;
    WebDavPaths paths_;
    std::string authorization_;
    HttpClient http_;
    WebDavListingLimits listingLimits_;

    // Collections known to exist or being created, by relative path ("a",
    // "a/b"). Entries only go when their MKCOL fails.
    FolderCreationGate collections_;
};

}  // namespace wendlemark
