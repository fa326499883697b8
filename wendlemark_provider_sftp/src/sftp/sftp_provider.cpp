#include "sftp/sftp_provider.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "diff/remote_listing_check.h"
#include "sftp/sftp_client.h"
#include "sftp/sftp_errors.h"
#include "sftp/sftp_packet.h"
#include "sftp/sftp_temporary_name.h"
#include "sftp/ssh_connection.h"
#include "sftp/ssh_private_key.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using namespace sftp_protocol;

// Bytes per read or write request, and reads in flight per download:
// 1 MiB in flight keeps a transfer streaming over links with some latency
// while eight transfers together stay within a few MiB of memory. Uploads
// keep what the connection's write window allows (SftpClient::writeWindow).
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kInFlight = 16;

// How long close() waits for the clean-up of given-up transfers.
constexpr std::chrono::milliseconds kCloseGrace{2000};

constexpr std::uint32_t kUploadFlags = kOpenWrite | kOpenCreate | kOpenTruncate;

RemoteEntry entryOf(const std::string& relPath, const SftpAttributes& attributes) {
    RemoteEntry e;
    e.relPath = relPath;
    e.size = static_cast<std::int64_t>(attributes.size.value_or(0));
    e.sizeKnown = attributes.size.has_value();
    if (attributes.modifiedSeconds) {
        e.modifiedMs = static_cast<std::int64_t>(*attributes.modifiedSeconds) * 1000;
    }
    e.versionToken = std::to_string(attributes.size.value_or(0)) + ":" +
                     std::to_string(attributes.modifiedSeconds.value_or(0));
    return e;
}

// The folder part of an absolute path, with its final "/", and the name after it.
std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

std::string_view nameOf(const std::string& path) {
    return std::string_view(path).substr(path.rfind('/') + 1);
}

// A rename that failed because it cannot happen on this server, rather than
// because of what it was asked: OpenSSH answers a rename onto another file
// system or onto a mount point with the generic failure.
bool cannotRename(const SftpStatusError& e) {
    return e.code() == kStatusFailure || e.code() == kStatusOpUnsupported;
}

const std::string& metadataPrefix() {
    static const std::string prefix = std::string(remote_layout::kMetadataDir) + "/";
    return prefix;
}

// Whether `reply` ends a folder or file being read: the server's EOF status.
bool isEof(const SftpClient::Reply& reply) {
    return reply.type == kStatus && SftpReader(reply.body).u32() == kStatusEof;
}

// Each name of a READDIR reply with its attributes, "." and ".." left out.
// Throws SftpStatusError (for `path`) when the reply is a failure status.
template <typename Visit>
void forEachName(const SftpClient::Reply& reply, const std::string& path, Visit&& visit) {
    SftpClient::expectType(reply, kName, path);
    SftpReader reader(reply.body);
    const std::uint32_t count = reader.u32();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string name(reader.str());
        reader.str();  // the long, ls-style form
        const SftpAttributes attributes = reader.attributes();
        if (name == "." || name == "..")
            continue;
        visit(name, attributes);
    }
}

}  // namespace

SftpProvider::SftpProvider(SftpConfig config, std::string knownHostsPath)
    : SftpProvider(std::move(config), std::move(knownHostsPath), Options{}) {}

SftpProvider::SftpProvider(SftpConfig config, std::string knownHostsPath, Options options)
    : config_(std::move(config)), knownHosts_(std::move(knownHostsPath)), options_(options) {}

SftpProvider::~SftpProvider() {
    close();
}

bool SftpProvider::isTransientError(const std::exception& error) const {
    // Network failures, time-outs and a connection that ended. Status replies,
    // refused credentials and host keys, bad keys and bad settings are not.
    return dynamic_cast<const SocketError*>(&error) != nullptr;
}

std::string SftpProvider::cipher() const {
    std::lock_guard lock(mutex_);
    return client_ ? client_->cipher() : std::string();
}

std::uint64_t SftpProvider::requestsSent(std::uint8_t type) const {
    std::lock_guard lock(mutex_);
    return client_ ? client_->requestsSent(type) : 0;
}

std::shared_ptr<SftpClient> SftpProvider::connect(std::stop_token stop) {
    ConnectAttempt attempt(SshConnection::endpointOf(config_), options_.connectTimeout,
                           [this, stop] { return stop.stop_requested() || closing_.load(); });
    std::optional<SshPrivateKey> key;
    if (config_.privateKey()) {
        key.emplace(SshPrivateKey::decode(*config_.privateKey(), config_.privateKeyPassphrase()));
    }
    auto connection =
        SshConnection::open(config_, HostKeyTrust{knownHosts_, options_.acceptedHostKeySha256},
                            key ? &*key : nullptr, attempt);
    SftpClient::Timing timing;
    timing.idleTimeout = options_.idleTimeout;
    timing.keepAliveInterval = options_.keepAliveInterval;
    auto client = SftpClient::start(std::move(connection), timing, attempt);
    ++connectionsOpened_;
    return client;
}

void SftpProvider::checkHostKey(const std::string& host, int port,
                                const std::string& knownHostsPath,
                                std::optional<std::string> acceptedHostKeySha256,
                                std::chrono::milliseconds timeout, std::stop_token stop) {
    const KnownHostsStore store(knownHostsPath);
    const ConnectAttempt attempt(host + ":" + std::to_string(port), timeout,
                                 [stop] { return stop.stop_requested(); });
    SshConnection::checkHostKey(host, port, HostKeyTrust{store, std::move(acceptedHostKeySha256)},
                                attempt);
}

std::shared_ptr<SftpClient> SftpProvider::sftp(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (finalError_)
            std::rethrow_exception(finalError_);
        if (client_)
            return client_;
        if (!connecting_)
            break;
        // Another operation is connecting: share its outcome.
        const std::uint64_t attempt = attempt_;
        changed_.wait(lock, stop, [&] { return !connecting_; });
        throwIfStopped(stop);
        if (attempt_ == attempt && attemptError_)
            std::rethrow_exception(attemptError_);
    }
    connecting_ = true;
    ++attempt_;
    attemptError_ = nullptr;
    lock.unlock();

    std::shared_ptr<SftpClient> client;
    std::exception_ptr error;
    bool final = false;
    bool cancelled = false;
    try {
        client = connect(stop);
    } catch (const SshAuthError&) {
        error = std::current_exception();
        final = true;
    } catch (const SshHostKeyError&) {
        error = std::current_exception();
        final = true;
    } catch (const UnsupportedError&) {
        error = std::current_exception();
        final = true;
    } catch (const CancelledError&) {
        error = std::current_exception();
        cancelled = true;
    } catch (...) {
        error = std::current_exception();
    }

    lock.lock();
    connecting_ = false;
    if (client) {
        client_ = client;
    } else {
        if (final)
            finalError_ = error;
        // Waiters of a cancelled attempt try on their own.
        attemptError_ = cancelled ? nullptr : error;
    }
    changed_.notify_all();
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
    return client;
}

void SftpProvider::close() noexcept {
    std::shared_ptr<SftpClient> client;
    {
        std::unique_lock lock(mutex_);
        closing_ = true;
        changed_.wait(lock, [&] { return !connecting_; });
        client = std::move(client_);
        client_.reset();
        closing_ = false;
    }
    knownDirs_.clear();
    // Best effort: a session that fails to end politely is dropped all the same.
    try {
        if (client)
            client->shutdown(kCloseGrace);
    } catch (...) {
    }
}

// A folder is asked about before anything is made: most runs find their
// folders there, one stat each, where making every ancestor from the top
// would cost a round trip per level. Only what is missing is made, downwards
// from the deepest ancestor that exists. Below a folder known to exist
// (listed, or made on this connection) a folder the listing did not report
// is most likely new: it is made straight away, as making an existing one
// answers with a status that counts as success all the same.
void SftpProvider::ensureDirectory(SftpClient& client, const std::string& absolutePath,
                                   std::stop_token stop) {
    if (absolutePath.empty() || absolutePath == "/" || knownDirs_.isKnown(absolutePath))
        return;
    knownDirs_.ensure(absolutePath, stop, [&] {
        const std::size_t slash = absolutePath.rfind('/');
        const std::string parent =
            slash != std::string::npos && slash > 0 ? absolutePath.substr(0, slash) : std::string();
        bool belowKnown = false;
        for (std::string above = parent; !above.empty() && !belowKnown;) {
            belowKnown = knownDirs_.isKnown(above);
            const std::size_t cut = above.rfind('/');
            above = cut != std::string::npos && cut > 0 ? above.substr(0, cut) : std::string();
        }
        if (!belowKnown) {
            try {
                client.stat(absolutePath, stop);
                return;
            } catch (const SftpStatusError& e) {
                if (e.code() != kStatusNoSuchFile)
                    throw;
            }
        }
        if (!parent.empty())
            ensureDirectory(client, parent, stop);
        try {
            client.mkdir(absolutePath, stop);
        } catch (const SftpStatusError& e) {
            // Another client may have made it since the stat: servers answer
            // an existing directory with "failure" or "already exists".
            if (e.code() != kStatusFailure && e.code() != kStatusFileAlreadyExists)
                throw;
        }
    });
}

void SftpProvider::ensureAncestors(SftpClient& client, const std::string& relPath,
                                   std::stop_token stop) {
    const std::size_t slash = relPath.rfind('/');
    if (slash == std::string::npos)
        return;
    // Walking the deepest folder covers every cumulative one from the top.
    ensureDirectory(client, config_.absolutePath(relPath.substr(0, slash)), stop);
}

// Whether the file at `path` holds exactly `content` (a short one): the read
// and the close go out together, so a look costs two round trips. A file
// that cannot be opened holds nothing.
bool SftpProvider::holds(SftpClient& client, const std::string& path, std::string_view content,
                         std::stop_token stop) {
    std::string handle;
    try {
        handle = client.open(path, kOpenRead, stop);
    } catch (const SftpStatusError&) {
        return false;
    }
    SftpPacket read(kRead);
    read.str(handle).u64(0).u32(static_cast<std::uint32_t>(content.size() + 1));
    const std::uint32_t readId = client.send(std::move(read));
    SftpPacket close(kClose);
    close.str(handle);
    const std::uint32_t closeId = client.send(std::move(close));
    SftpClient::Reply reply;
    try {
        reply = client.wait(readId, stop);
    } catch (...) {
        client.abandon(closeId);
        throw;
    }
    client.wait(closeId, stop);  // a read-only handle: its status changes nothing
    if (reply.type != kData)
        return false;
    return SftpReader(reply.body).str() == content;
}

void SftpProvider::ensureLayoutVersion(int /*version*/, std::stop_token stop) {
    auto client = sftp(stop);
    const std::string rel(remote_layout::kFormatFile);
    const std::string path = config_.absolutePath(rel);
    // Most runs meet the marker as they left it: reading it costs what writing
    // it would, without the folders made first, and a run that changes
    // nothing then writes nothing. Anything else is written over.
    if (holds(*client, path, remote_layout::kFormatContent, stop))
        return;
    ensureAncestors(*client, rel, stop);
    const std::string handle = client->open(path, kUploadFlags, stop);
    // The close goes out behind the write, on the same handle, and both are
    // awaited together: the handle is closed whether the write succeeds or not.
    SftpPacket write(kWrite);
    write.str(handle).u64(0).str(remote_layout::kFormatContent);
    std::uint32_t writeId = 0;
    try {
        writeId = client->send(std::move(write));
    } catch (...) {
        client->closeQuietly(handle);
        throw;
    }
    SftpPacket close(kClose);
    close.str(handle);
    const std::uint32_t closeId = client->send(std::move(close));
    SftpClient::Reply written;
    try {
        written = client->wait(writeId, stop);
    } catch (...) {
        client->abandon(closeId);
        throw;
    }
    const SftpClient::Reply closed = client->wait(closeId, stop);
    SftpClient::expectOk(written, path);
    SftpClient::expectOk(closed, path);
}

// Every name of the folder at `path` with its attributes, in the server's
// order, "." and ".." left out. Throws SftpStatusError when the folder
// cannot be opened.
void SftpProvider::readFolder(
    SftpClient& client, const std::string& path, std::stop_token stop,
    const std::function<void(const std::string& name, const SftpAttributes&)>& visit) {
    const std::string handle = client.openDir(path, stop);
    try {
        for (;;) {
            throwIfStopped(stop);
            SftpPacket readdir(kReaddir);
            readdir.str(handle);
            const SftpClient::Reply reply = client.call(std::move(readdir), stop);
            if (isEof(reply))
                break;
            forEachName(reply, path, visit);
        }
    } catch (...) {
        client.closeQuietly(handle);
        throw;
    }
    client.closeQuietly(handle);
}

// Folders read at once on one connection by a listing. A few dozen keep the
// server busy over a slow link; OpenSSH's server answers them one after the
// other anyway.
constexpr std::size_t kFoldersInFlight = 32;
// A server works through one session's requests on one thread (OpenSSH's
// sftp-server is busy with its lstat calls while a large tree is listed), so
// a listing that finds more folders waiting than one connection keeps in
// flight reads them over this many connections in all: the provider's own
// and, for the listing alone, a few more that it opens meanwhile.
constexpr std::size_t kListingConnections = 4;

// The walk of one listing, shared by the connections that read its folders.
struct SftpProvider::ListingWalk {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<std::string> waiting{std::string()};  // folders to read, by relative path
    std::size_t reading = 0;   // taken from `waiting`, not yet read to the end
    std::exception_ptr error;  // the first failure ends the walk
    std::vector<RemoteEntry> entries;
    std::vector<OwnTemporary> temporaries;

    bool finished() const { return error || (waiting.empty() && reading == 0); }
    // A connection that fails or stops once every folder was read fails nothing.
    void fail(std::exception_ptr failure) {
        std::lock_guard lock(mutex);
        if (!finished())
            error = std::move(failure);
        changed.notify_all();
    }
};

// Reads folders of the walk on one connection until the walk is finished,
// several at once, one request of each on the wire: the server works
// through the next requests while the replies travel, instead of waiting a
// round trip per folder. Replies are taken in the order the requests went
// out; the listing's order does not matter.
void SftpProvider::readFolders(SftpClient& client, ListingWalk& walk, std::stop_token stop) {
    struct Folder {
        std::string relPath;
        std::string handle;  // empty until the folder is open
    };
    struct InFlight {
        std::uint32_t id;
        Folder folder;
    };
    std::deque<InFlight> inFlight;
    // After a failure: no reply is waited for any more, open folders close.
    const auto dropRequests = [&] {
        for (const InFlight& request : inFlight) {
            client.abandon(request.id);
            if (!request.folder.handle.empty())
                client.closeQuietly(request.folder.handle);
        }
        inFlight.clear();
    };
    const auto readNext = [&](Folder folder) {
        SftpPacket readdir(kReaddir);
        readdir.str(folder.handle);
        inFlight.push_back({client.send(std::move(readdir)), std::move(folder)});
    };
    // With the walk's lock held.
    const auto openNext = [&] {
        while (inFlight.size() < kFoldersInFlight && !walk.waiting.empty()) {
            Folder folder{std::move(walk.waiting.front()), {}};
            walk.waiting.pop_front();
            ++walk.reading;
            SftpPacket opendir(kOpendir);
            opendir.str(config_.absolutePath(folder.relPath));
            inFlight.push_back({client.send(std::move(opendir)), std::move(folder)});
        }
    };
    std::vector<RemoteEntry> found;
    std::vector<OwnTemporary> temporaries;
    std::vector<std::string> subfolders;
    const auto visit = [&](const std::string& folder, const std::string& name,
                           const SftpAttributes& attributes) {
        const std::string relPath = folder.empty() ? name : folder + "/" + name;
        if (attributes.isRegularFile()) {
            if (const auto own = SftpTemporaryName::parse(name)) {
                temporaries.push_back({relPath, std::string(own->of),
                                       own->kind == SftpTemporaryName::Kind::replaced, attributes});
                return;
            }
        }
        if (relPath.compare(0, metadataPrefix().size(), metadataPrefix()) == 0)
            return;
        if (!attributes.permissions)
            return;
        if (attributes.isDirectory()) {
            checkListedFolder(relPath);  // throw StateError
            knownDirs_.markKnown(config_.absolutePath(relPath));
            subfolders.push_back(relPath);
        } else if (attributes.isRegularFile()) {
            found.push_back(entryOf(relPath, attributes));
        }
        // Links are not followed; devices, sockets and pipes are no files to sync.
    };
    // What a reply brought goes to the walk, and the next folders come from it.
    const auto share = [&](bool folderDone) {
        std::lock_guard lock(walk.mutex);
        if (folderDone)
            --walk.reading;
        for (RemoteEntry& entry : found)
            walk.entries.push_back(std::move(entry));
        walk.temporaries.insert(walk.temporaries.end(),
                                std::make_move_iterator(temporaries.begin()),
                                std::make_move_iterator(temporaries.end()));
        const bool more = !subfolders.empty();
        for (std::string& folder : subfolders)
            walk.waiting.push_back(std::move(folder));
        found.clear();
        temporaries.clear();
        subfolders.clear();
        if (!walk.error)
            openNext();
        if (more || walk.finished())
            walk.changed.notify_all();
    };

    try {
        for (;;) {
            {
                std::unique_lock lock(walk.mutex);
                if (walk.error) {
                    lock.unlock();
                    dropRequests();
                    return;
                }
                openNext();
                if (inFlight.empty()) {
                    // Nothing of ours in flight: wait for folders another
                    // connection finds, or for the walk's end.
                    walk.changed.wait(lock, stop,
                                      [&] { return walk.finished() || !walk.waiting.empty(); });
                    if (walk.finished())
                        return;
                    throwIfStopped(stop);
                    continue;
                }
            }
            throwIfStopped(stop);
            InFlight request = std::move(inFlight.front());
            inFlight.pop_front();
            Folder& folder = request.folder;
            const std::string path = config_.absolutePath(folder.relPath);
            SftpClient::Reply reply;
            try {
                reply = client.wait(request.id, stop);
                if (folder.handle.empty()) {
                    SftpClient::expectType(reply, kHandle, path);
                    folder.handle = std::string(SftpReader(reply.body).str());
                    readNext(std::move(folder));
                    continue;
                }
            } catch (...) {
                if (!folder.handle.empty())
                    client.closeQuietly(folder.handle);
                throw;
            }
            if (isEof(reply)) {
                client.closeQuietly(folder.handle);
                share(true);
                continue;
            }
            try {
                forEachName(reply, path,
                            [&](const std::string& name, const SftpAttributes& attributes) {
                                visit(folder.relPath, name, attributes);
                            });
            } catch (...) {
                client.closeQuietly(folder.handle);
                throw;
            }
            readNext(std::move(folder));
            share(false);
        }
    } catch (...) {
        dropRequests();
        walk.fail(std::current_exception());
    }
}

std::vector<RemoteEntry> SftpProvider::list(std::stop_token stop) {
    auto client = sftp(stop);
    ListingWalk walk;

    // More connections join once the walk has more folders waiting than one
    // connection keeps in flight; a tree of a few dozen folders never opens
    // one. One that cannot connect leaves the walk to the others.
    std::stop_source helpersStop;
    const std::stop_callback forward(stop, [&helpersStop] { helpersStop.request_stop(); });
    std::vector<std::jthread> helpers;
    const auto startHelpers = [&] {
        for (std::size_t i = 1; i < kListingConnections; ++i) {
            helpers.emplace_back([this, &walk, token = helpersStop.get_token()] {
                std::shared_ptr<SftpClient> helper;
                try {
                    helper = connect(token);
                } catch (...) {
                    return;
                }
                readFolders(*helper, walk, token);
                helper->shutdown(std::chrono::milliseconds(0));
            });
        }
    };
    std::jthread watcher;
    if (kListingConnections > 1) {
        watcher = std::jthread([&](std::stop_token done) {
            std::unique_lock lock(walk.mutex);
            walk.changed.wait(lock, done, [&] {
                return walk.finished() || walk.waiting.size() > kFoldersInFlight;
            });
            if (done.stop_requested() || walk.finished())
                return;
            lock.unlock();
            try {
                startHelpers();
            } catch (...) {
                // Fewer connections still list the whole tree.
            }
        });
    }
    readFolders(*client, walk, stop);
    // The walk is finished (or failed): a helper still connecting gives up.
    helpersStop.request_stop();
    {
        std::lock_guard lock(walk.mutex);
        walk.changed.notify_all();
    }
    watcher = std::jthread();
    helpers.clear();

    if (walk.error) {
        try {
            std::rethrow_exception(walk.error);
        } catch (const SftpStatusError& e) {
            // A folder that cannot be listed never reads as empty: that would
            // read as the deletion of everything in it. Only a missing root is
            // told apart, for the run to judge.
            if (e.code() == kStatusNoSuchFile && e.path() == config_.absolutePath(std::string()))
                throw RemoteRootMissingError(config_.remoteRoot());
            throw;
        }
    }
    throwIfStopped(stop);
    knownDirs_.markKnown(config_.absolutePath(std::string()));
    std::vector<RemoteEntry> entries = std::move(walk.entries);
    restoreReplaced(*client, walk.temporaries, entries, stop);
    {
        std::lock_guard lock(temporariesMutex_);
        listedTemporaries_ = std::move(walk.temporaries);
    }
    return entries;
}

void SftpProvider::restoreReplaced(SftpClient& client, std::vector<OwnTemporary>& temporaries,
                                   std::vector<RemoteEntry>& entries, std::stop_token stop) {
    for (OwnTemporary& temporary : temporaries) {
        if (!temporary.replaced || temporary.relPath.starts_with(metadataPrefix()))
            continue;
        const std::size_t slash = temporary.relPath.rfind('/');
        const std::string target = slash == std::string::npos
                                       ? temporary.of
                                       : temporary.relPath.substr(0, slash + 1) + temporary.of;
        const std::string targetPath = config_.absolutePath(target);
        // Its file is back in place (or something else took the name): what
        // is left is the previous version of a replacement that went through.
        try {
            client.stat(targetPath, stop);
            continue;
        } catch (const SftpStatusError& e) {
            if (e.code() != kStatusNoSuchFile) {
                temporary.keep = true;
                continue;
            }
        }
        // A swap was cut short between its two renames: the file moved aside
        // is the one the path holds, never a deletion.
        try {
            client.rename(config_.absolutePath(temporary.relPath), targetPath, stop);
        } catch (const SftpStatusError&) {
            temporary.keep = true;
            continue;
        }
        entries.push_back(entryOf(target, temporary.attributes));
        temporary.keep = true;  // gone from its name
    }
}

std::vector<RemoteEntry> SftpProvider::listFolder(const std::string& folder, std::stop_token stop) {
    auto client = sftp(stop);
    std::vector<RemoteEntry> entries;
    try {
        readFolder(*client, config_.absolutePath(folder), stop,
                   [&](const std::string& name, const SftpAttributes& attributes) {
                       if (!attributes.permissions || !attributes.isRegularFile())
                           return;
                       // The provider's own temporary files are never listed.
                       if (SftpTemporaryName::parse(name))
                           return;
                       const std::string relPath = folder.empty() ? name : folder + "/" + name;
                       if (relPath.starts_with(metadataPrefix()))
                           return;
                       entries.push_back(entryOf(relPath, attributes));
                   });
    } catch (const SftpStatusError& e) {
        if (e.code() == kStatusNoSuchFile)
            return {};
        throw;
    }
    return entries;
}

std::vector<std::string> SftpProvider::removeStaleTemporaryFiles(
    std::chrono::system_clock::time_point olderThan, std::stop_token stop) {
    std::optional<std::vector<OwnTemporary>> temporaries;
    {
        std::lock_guard lock(temporariesMutex_);
        temporaries = listedTemporaries_;
    }
    // A run lists before it cleans up; without a listing, one finds them.
    if (!temporaries) {
        try {
            list(stop);
        } catch (const RemoteRootMissingError&) {
            return {};  // never uploaded anything
        }
        std::lock_guard lock(temporariesMutex_);
        temporaries = listedTemporaries_;
    }
    auto client = sftp(stop);
    const auto cutoff =
        std::chrono::duration_cast<std::chrono::seconds>(olderThan.time_since_epoch()).count();
    std::vector<std::string> removed;
    for (const OwnTemporary& temporary : temporaries.value_or(std::vector<OwnTemporary>())) {
        if (temporary.keep || !temporary.attributes.modifiedSeconds ||
            *temporary.attributes.modifiedSeconds >= cutoff) {
            continue;
        }
        try {
            client->remove(config_.absolutePath(temporary.relPath), stop);
        } catch (const SftpStatusError& e) {
            if (e.code() != kStatusNoSuchFile)
                throw;
            continue;
        }
        removed.push_back(temporary.relPath);
    }
    return removed;
}

bool SftpProvider::moveIntoPlace(SftpClient& client, const std::string& temp,
                                 const std::string& target, std::stop_token stop) {
    try {
        if (options_.usePosixRename && client.supportsPosixRename()) {
            try {
                client.posixRename(temp, target, stop);
                return true;
            } catch (const SftpStatusError& e) {
                if (!cannotRename(e))
                    throw;
            }
        } else if (swapInto(client, temp, target, stop)) {
            return true;
        }
    } catch (...) {
        forget(client, temp);
        throw;
    }
    forget(client, temp);
    return false;
}

bool SftpProvider::swapInto(SftpClient& client, const std::string& temp, const std::string& target,
                            std::stop_token stop) {
    try {
        client.rename(temp, target, stop);
        return true;
    } catch (const SftpStatusError& e) {
        // Plain SFTP version 3 renames refuse an existing target, with the
        // same generic failure that also stands for a rename that cannot
        // happen at all: only the target's attributes tell them apart.
        if (!cannotRename(e) && e.code() != kStatusFileAlreadyExists)
            throw;
        SftpAttributes existing;
        try {
            existing = client.stat(target, stop);
        } catch (const SftpStatusError& missing) {
            if (missing.code() == kStatusNoSuchFile)
                return false;  // the name is free, yet no rename reaches it
            throw;
        }
        if (!existing.isRegularFile())
            throw;
    }
    // The target is never removed before the new file holds its name: it is
    // moved aside under a name that says whose it is, and goes only once the
    // new file is in place. Should the connection or the program end between
    // the two renames, the next listing moves it back.
    const auto aside = SftpTemporaryName::replacedFor(nameOf(target));
    if (!aside)
        return false;
    const std::string previous = folderOf(target) + *aside;
    try {
        client.rename(target, previous, stop);
    } catch (const SftpStatusError& e) {
        if (cannotRename(e))
            return false;
        throw;
    }
    // Once the target is aside, a stop waits for the one round trip that
    // brings a file back to its name: a run that ends here would leave the
    // path empty until the next listing.
    const std::stop_token unstoppable;
    try {
        client.rename(temp, target, unstoppable);
    } catch (const SftpStatusError& e) {
        client.rename(previous, target, unstoppable);
        if (cannotRename(e))
            return false;
        throw;
    }
    try {
        client.remove(previous, stop);
    } catch (const SftpStatusError&) {
        // Left for the clean-up of stale temporary files.
    }
    return true;
}

void SftpProvider::forget(SftpClient& client, const std::string& temp) {
    SftpPacket remove(kRemove);
    remove.str(temp);
    client.sendAndForget(std::move(remove));
}

SftpAttributes SftpProvider::writeFile(SftpClient& client, const std::string& path,
                                       HashingFileSource& source, bool removeOnFailure,
                                       std::stop_token stop) {
    const std::string handle = client.open(path, kUploadFlags, stop);
    bool handleOpen = true;
    // The writes, then the fstat and the close, in the order they were sent:
    // the server answers a session's requests in that order, so the last
    // write, the fstat and the close are awaited together in one round trip.
    std::deque<std::uint32_t> inFlight;
    std::size_t bytesInFlight = 0;
    std::deque<std::size_t> sizes;
    try {
        auto reader = source.openRead();
        const auto announced =
            static_cast<std::uint64_t>(std::max<std::int64_t>(source.sizeBytes(), 0));
        std::uint64_t offset = 0;
        for (;;) {
            throwIfStopped(stop);
            // A packet holds no more than what is left of the announced size
            // (the reader hands out no more): a small file is sent in a small
            // packet, not in a whole chunk's worth of memory.
            const auto room = static_cast<std::size_t>(
                std::min<std::uint64_t>(kChunk, announced - std::min(offset, announced)));
            if (room == 0)
                break;
            SftpPacket write(kWrite);
            write.str(handle).u64(offset);
            char* data = write.reserveData(room);
            const std::size_t n = reader.read(data, room);
            if (n == 0)
                break;
            write.shrinkData(n);
            inFlight.push_back(client.sendWrite(std::move(write), stop));
            sizes.push_back(n);
            bytesInFlight += n;
            offset += n;
            // The connection's write window follows the link; one transfer
            // keeps no more than that in flight of its own, so a failed
            // write is noticed within a window rather than at the end.
            while (bytesInFlight >= client.writeWindow()) {
                SftpClient::expectOk(client.wait(inFlight.front(), stop), path);
                inFlight.pop_front();
                bytesInFlight -= sizes.front();
                sizes.pop_front();
            }
        }
        if (!reader.finished())
            reader.finish();
        // The fstat still gives the upload's own token, for when the folder's
        // listing cannot be read back after the uploads; behind the writes it
        // costs no round trip of its own.
        SftpPacket fstat(kFstat);
        fstat.str(handle);
        const std::uint32_t fstatId = client.send(std::move(fstat));
        inFlight.push_back(fstatId);
        SftpPacket close(kClose);
        close.str(handle);
        const std::uint32_t closeId = client.send(std::move(close));
        handleOpen = false;
        inFlight.push_back(closeId);
        // A write that failed fails the upload even though the fstat and the
        // close went out behind it: only a rename would make the file count,
        // and none is sent before every one of these replies is a success.
        while (inFlight.front() != fstatId) {
            SftpClient::expectOk(client.wait(inFlight.front(), stop), path);
            inFlight.pop_front();
        }
        const SftpClient::Reply attributesReply = client.wait(fstatId, stop);
        inFlight.pop_front();
        SftpClient::expectType(attributesReply, kAttrs, path);
        const SftpAttributes attributes = SftpReader(attributesReply.body).attributes();
        SftpClient::expectOk(client.wait(closeId, stop), path);
        inFlight.pop_front();
        return attributes;
    } catch (...) {
        for (std::uint32_t id : inFlight)
            client.abandon(id);
        if (handleOpen)
            client.closeQuietly(handle);
        if (removeOnFailure)
            forget(client, path);
        throw;
    }
}

RemoteEntry SftpProvider::upload(HashingFileSource& source, std::stop_token stop) {
    auto client = sftp(stop);
    const std::string target = config_.absolutePath(source.relPath());
    const std::string folder = folderOf(target);
    // The remote root and its missing parents too: a file in the root needs
    // them as well.
    ensureDirectory(*client, folder.substr(0, folder.size() - 1), stop);
    // The bytes go to a temporary file and replace the target only once
    // complete, so a failed or killed upload never leaves a truncated file
    // under the final name. The temporary file lies beside the target, where
    // a rename into it stays on one file system (any folder may be a mount
    // point on the server).
    const std::string temp = folder + SftpTemporaryName::uploadFor(nameOf(target));
    const SftpAttributes attributes = writeFile(*client, temp, source, true, stop);
    if (moveIntoPlace(*client, temp, target, stop))
        return entryOf(source.relPath(), attributes);
    // No rename reaches the target on this server: it can only be written in
    // place, as a server without renames needs.
    return entryOf(source.relPath(), writeFile(*client, target, source, false, stop));
}

void SftpProvider::openDownload(const std::string& relPath, const ByteSink& sink,
                                std::stop_token stop) {
    download(relPath, std::nullopt, sink, stop);
}

void SftpProvider::openDownloadOfSize(const std::string& relPath, std::int64_t listedSize,
                                      const ByteSink& sink, std::stop_token stop) {
    download(relPath, listedSize, sink, stop);
}

void SftpProvider::download(const std::string& relPath, std::optional<std::int64_t> listedSize,
                            const ByteSink& sink, std::stop_token stop) {
    auto client = sftp(stop);
    const std::string path = config_.absolutePath(relPath);
    const std::string handle = client->open(path, kOpenRead, stop);

    struct Request {
        std::uint32_t id;
        std::uint64_t offset;
        std::uint32_t length;
    };
    std::deque<Request> inFlight;
    auto giveUp = [&] {
        for (const Request& r : inFlight)
            client->abandon(r.id);
        inFlight.clear();
    };
    try {
        std::uint64_t next = 0;
        auto chunk = static_cast<std::uint32_t>(kChunk);
        bool atEnd = false;
        // With a listed size, a read is needed at each chunk's offset up to
        // and including the size itself, the last one finding the end. The
        // chunk before the end asks for just the bytes left, so that its
        // full answer is no short read and the read at the size goes out
        // with the others: a small file takes one round trip after its open.
        // A file that turns out longer is read on with the full window.
        constexpr auto kUnlimited = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t lastOffset = kUnlimited;
        if (listedSize && *listedSize >= 0)
            lastOffset = static_cast<std::uint64_t>(*listedSize);
        auto wanted = [&] { return next <= lastOffset; };
        for (;;) {
            while (!atEnd && inFlight.size() < kInFlight && wanted()) {
                std::uint32_t length = chunk;
                if (lastOffset != kUnlimited && next < lastOffset)
                    length = static_cast<std::uint32_t>(
                        std::min<std::uint64_t>(chunk, lastOffset - next));
                SftpPacket read(kRead);
                read.str(handle).u64(next).u32(length);
                inFlight.push_back({client->send(std::move(read)), next, length});
                next += length;
            }
            if (inFlight.empty())
                break;
            const Request request = inFlight.front();
            inFlight.pop_front();
            const SftpClient::Reply reply = client->wait(request.id, stop);
            if (isEof(reply)) {
                atEnd = true;
                giveUp();
                continue;
            }
            SftpClient::expectType(reply, kData, path);
            SftpReader reader(reply.body);
            const std::string_view data = reader.str();
            if (data.size() > request.length) {
                throw SocketError("Malformed SFTP reply: more data than asked for");
            }
            if (data.empty()) {
                atEnd = true;
                giveUp();
                continue;
            }
            throwIfStopped(stop);
            sink(data.data(), data.size());
            if (lastOffset != kUnlimited && request.offset + data.size() > lastOffset)
                lastOffset = kUnlimited;
            if (data.size() < request.length) {
                // A short read: the server reads less per request (or the file
                // ends here). The requests behind it no longer line up; ask again
                // from here in the size the server gave.
                giveUp();
                next = request.offset + data.size();
                chunk = static_cast<std::uint32_t>(data.size());
            }
        }
    } catch (...) {
        giveUp();
        client->closeQuietly(handle);
        throw;
    }
    client->closeQuietly(handle);
}

void SftpProvider::deleteFile(const std::string& relPath, std::stop_token stop) {
    auto client = sftp(stop);
    try {
        client->remove(config_.absolutePath(relPath), stop);
    } catch (const SftpStatusError& e) {
        if (e.code() != kStatusNoSuchFile)
            throw;
    }
}

std::optional<RemoteEntry> SftpProvider::entryAt(const std::string& relPath, std::stop_token stop) {
    auto client = sftp(stop);
    SftpAttributes attributes;
    try {
        attributes = client->stat(config_.absolutePath(relPath), stop);
    } catch (const SftpStatusError& e) {
        if (e.code() != kStatusNoSuchFile)
            throw;
        return std::nullopt;
    }
    if (!attributes.isRegularFile())
        return std::nullopt;
    return entryOf(relPath, attributes);
}

void SftpProvider::testConnection(std::stop_token stop) {
    auto client = sftp(stop);
    SftpAttributes attributes;
    try {
        attributes = client->stat(config_.basePath(), stop);
    } catch (const SftpStatusError& e) {
        throw StateError("Cannot open " + config_.basePath() + " on " + config_.host() + ": " +
                         e.message());
    }
    if (!attributes.isDirectory())
        throw StateError(config_.basePath() + " is not a directory");
}

}  // namespace wendlemark
