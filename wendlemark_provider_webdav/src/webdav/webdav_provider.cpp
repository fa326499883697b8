#include "webdav/webdav_provider.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <vector>

#include "diff/remote_listing_check.h"
#include "http/etag.h"
#include "http/http_client_error.h"
#include "http/source_body.h"
#include "util/errors.h"
#include "util/text.h"
#include "util/thread_pool.h"
#include "webdav/webdav_exception.h"
#include "webdav/webdav_resource.h"

namespace wendlemark {
namespace {

constexpr std::string_view kPropfindBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:propfind xmlns:D=\"DAV:\"><D:prop>"
    "<D:resourcetype/><D:getcontentlength/><D:getlastmodified/><D:getetag/></D:prop></D:propfind>";

// The statuses that another attempt may overcome; every other status fails
// the operation at once (notably 401, 403, 404, 409 and 507).
constexpr RetryableStatus kRetryableStatuses[] = {
    {408, 408, "Request Timeout: the server gave up waiting; a fresh request may arrive in time"},
    {423, 423, "Locked: another client's lock on the file is released after a while"},
    {429, 429, "Too Many Requests: the server asks for the pause that the retry waits"},
    {500, 506, "server errors that usually pass (a restart, an overloaded backend)"},
    // 507 Insufficient Storage is no passing trouble: another attempt will
    // not free space, and the user must.
    {508, 599, "server errors that usually pass"},
};

bool isSuccess(long status) {
    return status >= 200 && status <= 299;
}

// How the listing's failures name a folder: "<root>" for the remote root.
std::string propfindOf(const std::string& folder) {
    return "WebDAV PROPFIND of " + (folder.empty() ? std::string(webdav_texts::kRootPath)
                                                   : "'" + printableName(folder) + "'");
}

}  // namespace

WebDavProvider::WebDavProvider(WebDavConfig config, HttpClientOptions httpOptions,
                               WebDavListingLimits listingLimits)
    : config_(std::move(config)),
      paths_(config_.baseUrl, config_.folderPrefix),
      authorization_(basicAuthorization(config_.username, config_.password)),
      http_(std::move(httpOptions)),
      listingLimits_(listingLimits) {}

WebDavProvider::~WebDavProvider() = default;

void WebDavProvider::close() noexcept {
    // Best effort: a connection that fails to close politely goes with the
    // client all the same.
    try {
        http_.close();
    } catch (...) {
    }
}

HttpRequest WebDavProvider::request(const char* method, std::string url) const {
    HttpRequest r;
    r.method = method;
    r.url = std::move(url);
    r.headers.push_back({"authorization", authorization_});
    return r;
}

// A connection error is most often a kept-alive connection that the server
// closed meanwhile: one fresh attempt at once, with a freshly built request
// (and body). It is the only resend besides the executor's attempts, and
// downloads never take it (see openDownload).
HttpResponse WebDavProvider::send(const std::function<HttpRequest()>& build, std::stop_token stop) {
    try {
        return http_.perform(build(), stop);  // throw SocketError, HttpClientError
    } catch (const SocketError&) {
    } catch (const HttpClientError&) {
    }
    return http_.perform(build(), stop);
}

HttpRequest WebDavProvider::propfindRequest(const std::string& url, const char* depth) const {
    HttpRequest r = request("PROPFIND", url);
    r.headers.push_back({"depth", depth});
    r.headers.push_back({"content-type", "application/xml; charset=utf-8"});
    r.body = std::make_shared<StringBody>(std::string(kPropfindBody));
    return r;
}

HttpResponse WebDavProvider::propfind(const std::string& url, const char* depth,
                                      std::stop_token stop) {
    return send([&] { return propfindRequest(url, depth); }, stop);
}

void WebDavProvider::testConnection(std::stop_token stop) {
    const std::string url = paths_.urlFor("", /*withPrefix=*/false, /*collection=*/true);
    const HttpResponse r = propfind(url, "0", stop);
    if (r.status == 207)
        return;
    if (r.status == 401 || r.status == 403) {
        throw StateError(std::string(webdav_texts::kRejectedCredentials));
    }
    // The request asks for the collection's URL with its "/"; the user reads
    // the server URL as the account names it.
    std::string shown = url;
    if (shown.ends_with('/'))
        shown.pop_back();
    throw StateError(std::string(webdav_texts::kNoCollectionAt) + shown + " (server answered " +
                     std::to_string(r.status) + ")");
}

void WebDavProvider::ensureLayoutVersion(int /*version*/, std::stop_token stop) {
    const std::string marker(remote_layout::kFormatFile);
    // Most runs meet the marker as they left it: reading it is one request
    // where writing it takes two, and a run that changes nothing then writes
    // nothing. Whatever else the server answers (no marker, another content,
    // a reply too long for one) is written over as before.
    try {
        const HttpResponse current = send(
            [&] {
                HttpRequest q = request("GET", paths_.urlFor(marker));
                q.maxBufferedBody = 4096;
                return q;
            },
            stop);
        if (current.status == 200 && current.body == remote_layout::kFormatContent)
            return;
    } catch (const HttpClientError&) {
    }
    try {
        ensureCollections(marker, stop);  // throw WebDavException
    } catch (const WebDavException& e) {
        // 409: the metadata folder has no parent, that is no root.
        if (e.statusCode() != 409 || paths_.prefixSegments().empty())
            throw;
        createRoot(stop);                 // throw
        ensureCollections(marker, stop);  // throw
    }
    const HttpResponse r = send(
        [&] {
            HttpRequest q = request("PUT", paths_.urlFor(marker));
            q.headers.push_back({"content-type", "application/octet-stream"});
            q.body = std::make_shared<StringBody>(std::string(remote_layout::kFormatContent));
            return q;
        },
        stop);
    if (!isSuccess(r.status)) {
        throw WebDavException("PUT", static_cast<int>(r.status),
                              std::string(webdav_texts::kFormatMarkerPath));
    }
}

WebDavProvider::FolderReply WebDavProvider::readFolder(const std::string& folder,
                                                       std::stop_token stop) {
    const std::string metadataPrefix = std::string(remote_layout::kMetadataDir) + "/";
    // The reply is read as it arrives, so that a folder of many files
    // costs its entries and not its reply as well.
    std::vector<RemoteEntry> files;
    std::vector<std::string> folders;
    std::unique_ptr<MultistatusReader> parser;
    // A depth-1 PROPFIND of a collection always lists the collection
    // itself. A reply without it answers for something else (a server
    // that writes its hrefs under another base path, say), and read as
    // an empty folder it would delete every file of this one.
    bool listedItself = false;
    std::int64_t replyBytes = 0;
    const auto take = [&](WebDavResource&& resource) {
        const auto rel = paths_.relPathOf(resource.href);
        // Compared as relative paths: servers write the folder's own href
        // with or without its final "/", percent-encoded their own way.
        if (rel && *rel == folder)
            listedItself = true;
        if (!rel || rel->starts_with(metadataPrefix))
            return;
        // Nothing in the metadata folder is listed, so it is not read either.
        if (resource.isCollection && *rel == remote_layout::kMetadataDir && *rel != folder)
            return;
        // Taken for a file, a folder the server would not describe would
        // read as the deletion of everything in it.
        if (resource.unreadableStatus) {
            // The reader names the folder.
            throw FormatError("the server answered " + std::to_string(*resource.unreadableStatus) +
                              " for " +
                              (rel->empty() ? std::string(webdav_texts::kRootPath)
                                            : "'" + printableName(*rel) + "'") +
                              " instead of its properties");
        }
        if (rel->empty() || *rel == folder)
            return;
        if (resource.isCollection) {
            checkListedFolder(*rel);  // throw StateError
            folders.push_back(*rel);
            return;
        }
        RemoteEntry e;
        e.relPath = *rel;
        e.size = resource.size.value_or(0);
        e.sizeKnown = resource.size.has_value();
        e.modifiedMs = resource.lastModifiedMs;
        e.versionToken = std::move(resource.etag);
        files.push_back(std::move(e));
    };
    // The reader's failures, named after the folder.
    const auto reading = [&](const auto& step) {
        try {
            step();  // throw FormatError, StateError
        } catch (const FormatError& e) {
            throw FormatError(propfindOf(folder) + ": " + e.message());
        }
    };
    const auto newParser = [&](const std::string& charset) {
        parser = std::make_unique<MultistatusReader>(charset, take, listingLimits_.maxEntries);
    };
    const std::string url = paths_.urlFor(folder, true, true);
    const HttpResponse r = send(
        [&] {
            // A resent request starts the folder afresh.
            files.clear();
            folders.clear();
            parser.reset();
            listedItself = false;
            replyBytes = 0;
            HttpRequest q = propfindRequest(url, "1");
            q.streamStatus = [](long status) { return status == 207; };
            q.streamStart = [&](long, const std::vector<HttpHeader>& headers) {
                std::string charset;
                for (const HttpHeader& h : headers) {
                    if (equalsIgnoringAsciiCase(h.name, "content-type")) {
                        charset = charsetOfContentType(h.value);
                        break;
                    }
                }
                newParser(charset);
            };
            q.sink = [&](const char* data, std::size_t size) {
                replyBytes += static_cast<std::int64_t>(size);
                if (replyBytes > listingLimits_.maxReplyBytes) {
                    throw FormatError(propfindOf(folder) + ": the reply is longer than " +
                                      std::to_string(listingLimits_.maxReplyBytes) + " bytes");
                }
                reading([&] { parser->feed(data, size); });
            };
            return q;
        },
        stop);
    // A folder that cannot be listed never reads as empty: that would
    // read as the deletion of everything in it.
    if (r.status == 404 && folder.empty())
        throw RemoteRootMissingError(paths_.rootPath());
    if (r.status != 207)
        throw WebDavException("PROPFIND", static_cast<int>(r.status), folder);
    if (!parser)  // an empty body
        newParser(r.charset());
    reading([&] { parser->finish(); });
    if (!listedItself)
        throw FormatError(propfindOf(folder) + " did not list the folder itself");
    return FolderReply{std::move(files), std::move(folders)};
}

// Folders read at once by a listing, each on a connection of the client's
// pool: the server works on several while the replies travel.
constexpr int kListingsInFlight = 8;
// The lane of the readers besides the calling thread (util/thread_pool.h).
constexpr char kReaderLane[] = "webdav-reader";

namespace {

// Moves the files of `replies` to the end of `entries`, and frees the
// replies.
void appendReplies(std::vector<RemoteEntry>& entries,
                   std::deque<std::vector<RemoteEntry>>& replies) {
    for (std::vector<RemoteEntry>& files : replies) {
        if (entries.empty()) {
            entries = std::move(files);
        } else {
            entries.insert(entries.end(), std::make_move_iterator(files.begin()),
                           std::make_move_iterator(files.end()));
        }
    }
    replies.clear();
}

}  // namespace

std::vector<RemoteEntry> WebDavProvider::list(std::stop_token stop) {
    std::vector<RemoteEntry> entries;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue{""};
    int busy = 0;  // folders being read
    std::exception_ptr failure;
    // A server that reports a folder inside its own descendant must not make
    // the walk go round forever, nor report a file twice.
    std::set<std::string> queued{""};
    // The folders' files not yet in `entries`. Only the calling thread moves
    // them there, between its own folders and at the end: the listing's
    // large vector then always grows on the same thread, in the same malloc
    // arena run after run, and a reader holds no more than the replies it
    // has handed over.
    std::deque<std::vector<RemoteEntry>> replies;
    // The first failure (or the caller's stop) ends every reader.
    std::stop_source halt;
    const std::stop_callback forward(stop, [&] { halt.request_stop(); });

    const auto read = [&](const std::string& folder) {
        FolderReply reply = readFolder(folder, halt.get_token());
        std::lock_guard lock(mutex);
        for (std::string& rel : reply.folders) {
            collections_.markKnown(rel);
            if (queued.insert(rel).second)
                queue.push_back(std::move(rel));
        }
        if (!reply.files.empty())
            replies.push_back(std::move(reply.files));
    };
    const auto reader = [&](bool merges) {
        std::deque<std::vector<RemoteEntry>> taken;
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return failure || !queue.empty() || busy == 0; });
            if (failure || queue.empty())
                break;
            const std::string folder = std::move(queue.front());
            queue.pop_front();
            ++busy;
            if (merges)
                taken.swap(replies);
            lock.unlock();
            std::exception_ptr error;
            try {
                appendReplies(entries, taken);
                throwIfStopped(halt.get_token());
                read(folder);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            --busy;
            if (error && !failure) {
                failure = error;
                halt.request_stop();
            }
            changed.notify_all();
        }
        changed.notify_all();
    };
    {
        std::vector<PooledThread> readers;
        for (int i = 1; i < kListingsInFlight; ++i)
            readers.emplace_back(kReaderLane, [&reader] { reader(false); });
        reader(true);
    }
    // The caller's stop shows as the cancellation it is, not as whatever a
    // reader made of its interrupted request.
    throwIfStopped(stop);
    if (failure)
        std::rethrow_exception(failure);
    appendReplies(entries, replies);
    // A file that two folders' replies both name is reported once.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const RemoteEntry& a, const RemoteEntry& b) { return a.relPath < b.relPath; });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const RemoteEntry& a, const RemoteEntry& b) {
                                  return a.relPath == b.relPath;
                              }),
                  entries.end());
    return entries;
}

std::vector<RemoteEntry> WebDavProvider::listFolder(const std::string& folder,
                                                    std::stop_token stop) {
    try {
        FolderReply reply = readFolder(folder, stop);
        for (const std::string& rel : reply.folders)
            collections_.markKnown(rel);
        return std::move(reply.files);
    } catch (const RemoteRootMissingError&) {
        return {};
    } catch (const WebDavException& e) {
        if (e.statusCode() == 404)
            return {};
        throw;
    }
}

void WebDavProvider::ensureCollections(const std::string& relPath, std::stop_token stop) {
    const std::size_t lastSlash = relPath.rfind('/');
    if (lastSlash == std::string::npos)
        return;
    std::string path;
    std::size_t start = 0;
    while (start < lastSlash) {
        const std::size_t slash = relPath.find('/', start);
        if (slash > start) {
            if (!path.empty())
                path += '/';
            path += relPath.substr(start, slash - start);
            collections_.ensure(path, stop, [&] {
                const HttpResponse r =
                    send([&] { return request("MKCOL", paths_.urlFor(path, true, true)); }, stop);
                // 405: the collection exists already.
                if (!isSuccess(r.status) && r.status != 405)
                    throw WebDavException("MKCOL", static_cast<int>(r.status), path);
            });
        }
        start = slash + 1;
    }
}

// Every folder of the prefix in turn, from the server URL down; 405 is one
// that exists. The server URL itself is the account's and is never created.
void WebDavProvider::createRoot(std::stop_token stop) {
    std::string path;
    for (const std::string& segment : paths_.prefixSegments()) {
        if (!path.empty())
            path += '/';
        path += segment;
        const HttpResponse r =
            send([&] { return request("MKCOL", paths_.urlFor(path, /*withPrefix=*/false, true)); },
                 stop);
        if (!isSuccess(r.status) && r.status != 405)
            throw WebDavException("MKCOL", static_cast<int>(r.status), "");  // "for <root>"
    }
}

RemoteEntry WebDavProvider::upload(HashingFileSource& source, std::stop_token stop) {
    const std::string& rel = source.relPath();
    const std::string url = paths_.urlFor(rel);
    ensureCollections(rel, stop);

    std::shared_ptr<SourceBody> body;
    const HttpResponse r = send(
        [&] {
            HttpRequest q = request("PUT", url);
            q.headers.push_back({"content-type", "application/octet-stream"});
            body = std::make_shared<SourceBody>(source);  // throw FileSystemError
            q.body = body;
            return q;
        },
        stop);
    if (!isSuccess(r.status))
        throw WebDavException("PUT", static_cast<int>(r.status), rel);
    body->finish();  // throw FileSystemError

    // The reply's entity tag where it has one; Apache's has none, and the
    // token a recorded upload keeps comes from its folder's listing anyway
    // (uploadReturnsListedToken), so no further request is made here.
    RemoteEntry e;
    e.relPath = rel;
    e.size = source.sizeBytes();
    if (const auto header = r.header("etag"))
        e.versionToken = cleanEtag(*header);
    return e;
}

void WebDavProvider::openDownload(const std::string& relPath, const ByteSink& sink,
                                  std::stop_token stop) {
    download(relPath, nullptr, sink, stop);
}

void WebDavProvider::openListedDownload(const RemoteEntry& listed, const ByteSink& sink,
                                        std::stop_token stop) {
    download(listed.relPath, &listed, sink, stop);
}

void WebDavProvider::download(const std::string& relPath, const RemoteEntry* listed,
                              const ByteSink& sink, std::stop_token stop) {
    // The listing's entity tag, when it gave one rather than the token made
    // up from size and time.
    std::optional<std::string> listedTag;
    if (listed && listed->versionToken &&
        *listed->versionToken != tokenWithoutEtag(listed->size, listed->modifiedMs)) {
        listedTag = listed->versionToken;
    }
    bool checked = false;
    const auto check = [&](const std::vector<HttpHeader>& headers) {
        checked = true;
        if (!listedTag)
            return;
        for (const HttpHeader& h : headers) {
            if (!equalsIgnoringAsciiCase(h.name, "etag"))
                continue;
            // Cleaned as the listing's tags are, so that the weak tag a
            // server sends for a second after a change matches its strong one.
            const auto tag = cleanEtag(h.value);
            if (tag && *tag != *listedTag)
                throw DownloadMismatchError(relPath, "entity tag", *tag, *listedTag);
            return;
        }
    };
    HttpRequest q = request("GET", paths_.urlFor(relPath));
    q.sink = sink;
    q.streamStatus = [](long status) { return status == 200; };
    q.streamStart = [&](long, const std::vector<HttpHeader>& headers) { check(headers); };
    // Sent once: a broken download is the executor's to retry.
    const HttpResponse r = http_.perform(q, stop);
    if (r.status != 200)
        throw WebDavException("GET", static_cast<int>(r.status), relPath);
    // An empty body never starts the stream.
    if (!checked)
        check(r.headers);
}

void WebDavProvider::deleteFile(const std::string& relPath, std::stop_token stop) {
    const std::string url = paths_.urlFor(relPath);
    const HttpResponse r = send([&] { return request("DELETE", url); }, stop);
    // A file that is already gone counts as deleted.
    if (isSuccess(r.status) || r.status == 404)
        return;
    throw WebDavException("DELETE", static_cast<int>(r.status), relPath);
}

std::optional<RemoteEntry> WebDavProvider::entryAt(const std::string& relPath,
                                                   std::stop_token stop) {
    const HttpResponse p = propfind(paths_.urlFor(relPath), "0", stop);  // throw
    if (p.status == 404)
        return std::nullopt;
    if (p.status != 207)
        throw WebDavException("PROPFIND", static_cast<int>(p.status), relPath);
    const auto resources = parseMultistatus(p.body, p.charset());  // throw FormatError
    if (resources.empty())
        throw FormatError("The WebDAV reply for " + printableName(relPath) + " lists no resource");
    const WebDavResource& resource = resources.front();
    // Neither a file nor a folder for sure: the caller must not read it as none.
    if (resource.unreadableStatus)
        throw FormatError("the server answered " + std::to_string(*resource.unreadableStatus) +
                          " for '" + printableName(relPath) + "' instead of its properties");
    if (resource.isCollection)
        return std::nullopt;
    RemoteEntry e;
    e.relPath = relPath;
    e.size = resource.size.value_or(0);
    e.sizeKnown = resource.size.has_value();
    e.modifiedMs = resource.lastModifiedMs;
    e.versionToken = resource.etag;
    return e;
}

bool WebDavProvider::isTransientError(const std::exception& error) const {
    // Every failure of the HTTP client: the network (refused, reset, timed
    // out, a broken TLS handshake) and the client's own (a malformed reply).
    if (dynamic_cast<const SocketError*>(&error) != nullptr)
        return true;
    if (dynamic_cast<const HttpClientError*>(&error) != nullptr)
        return true;
    if (const auto* e = dynamic_cast<const WebDavException*>(&error))
        return isRetryableStatus(kRetryableStatuses, e->statusCode());
    return false;
}

}  // namespace wendlemark
