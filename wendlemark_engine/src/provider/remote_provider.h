#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "model/remote_entry.h"
#include "provider/hashing_file_source.h"
#include "provider/remote_layout.h"
#include "util/enum_names.h"
#include "util/errors.h"
#include "util/text.h"

namespace wendlemark {

enum class ChecksumKind { none, md5 };

inline constexpr std::array<std::string_view, 2> kChecksumKindNames = {"none", "md5"};
constexpr std::string_view toName(ChecksumKind v) {
    return enumName(kChecksumKindNames, v);
}

// What a provider promises about the checksums it reports.
struct ProviderCapabilities {
    // A reported checksum is the MD5 of the content and may be compared with a local MD5.
    bool checksumComparable = false;
    // The kind of checksum reported. Part of the contract and declared by
    // every provider, but the engine decides by checksumComparable alone.
    ChecksumKind checksumKind = ChecksumKind::none;
};

// Receives the chunks of a download in order.
using ByteSink = std::function<void(const char* data, std::size_t size)>;

// What list() raises when the remote root itself does not exist (a folder
// that was renamed or removed, a prefix without a single object). The engine
// decides what that means for the run: a missing root never reads as an
// empty one where that would delete local files. `root` names the folder as
// the storage knows it, without credentials:
//   "PathNotFoundError: Remote folder does not exist, path = '<root>'"
class RemoteRootMissingError : public PathNotFoundError {
public:
    explicit RemoteRootMissingError(const std::string& root)
        : PathNotFoundError("Remote folder does not exist", root, 0) {}
};

// What a download raises when the reply shows that its bytes are not the
// file the listing described: another entity tag than the listed one, or
// content whose MD5 is not the listed checksum. Either a reply that was meant
// for another request (a server that sent one response too many on a
// kept-alive connection) or a file that changed since it was listed. The
// operation fails and leaves the local file as it was; the next run lists
// the file again. `what` names the evidence ("entity tag", "MD5"):
//   "Exception: Download of '<path>' is not the listed file: the <what> is
//    <received> where the listing gave <listed>"
class DownloadMismatchError : public Exception {
public:
    DownloadMismatchError(const std::string& relPath, std::string_view what,
                          std::string_view received, std::string_view listed)
        : Exception("Download of '" + printableName(relPath) + "' is not the listed file: the " +
                    std::string(what) + " is " + printableName(received) +
                    " where the listing gave " + printableName(listed)) {}
    FailureCategory category() const noexcept override { return FailureCategory::conflict; }
};

// The one interface through which the engine reaches remote storage. Every
// path is relative to the provider's remote root and "/"-separated.
//
// Threads: a provider serves one run at a time, but within it up to eight
// transfers (upload, openDownload) may be in progress at once on different
// threads, each with its own connection or handle, or behind a lock where the
// protocol allows only one; deletes come one at a time after all transfers.
// capabilities() and isTransientError() may be called from any of those
// threads at the same time. Every blocking call takes a stop token and gives
// up promptly (throwing CancelledError) once stop is requested; connect and
// idle time-outs are bounded, so no call waits forever on a silent peer.
// Failures are thrown as errors, never returned.
//
// Every provider is also tested against its own server by one conformance
// suite (tests/testkit/provider_contract.h).
class RemoteProvider {
public:
    virtual ~RemoteProvider() = default;

    // Proves that the account's storage is reachable with these settings and
    // credentials, for the account editor; each provider defines what it
    // asks and its failure texts. Throws the provider's errors.
    virtual void testConnection(std::stop_token stop = {}) = 0;

    // Releases the provider's connections; it is not used for transfers
    // afterwards. Never throws; a second call does nothing.
    virtual void close() noexcept {}

    // Afterwards ".wendlemark/format" exists under the remote root holding
    // "1\n". The engine always passes remote_layout::kLayoutVersion; the
    // providers of this system write that one layout and do not read it.
    virtual void ensureLayoutVersion(int version, std::stop_token stop) = 0;

    // Every file (never a folder) under the remote root at any depth, once each,
    // in any order; nothing inside the metadata folder. A folder that cannot
    // be listed fails the listing with an error naming it, never reads as
    // empty; a missing remote root raises RemoteRootMissingError. A folder
    // deeper than the relative-path limits allow (a folder that lists itself
    // as its child) fails it too, before it is entered.
    virtual std::vector<RemoteEntry> list(std::stop_token stop) = 0;

    // A constant answer per provider class.
    virtual ProviderCapabilities capabilities() const = 0;

    // Whether another attempt may overcome an error raised by upload,
    // openDownload or deleteFile. False for CancelledError, and for errors
    // that the provider did not raise itself (a failing ByteSink, a local file
    // that changed while it was read): those pass through unchanged.
    virtual bool isTransientError(const std::exception& error) const = 0;

    // Stores the source's bytes at source.relPath(), replacing an existing file
    // and creating missing folders. Reads the content only through
    // source.openRead(), to its end (or calls finish() on the reader once the
    // announced size was sent). Returns the stored file's entry. Its
    // versionToken equals what a later listing reports for the unchanged
    // file when uploadReturnsListedToken() says so; otherwise it is the
    // storage's word right after the write, or absent where that would cost
    // a request of its own.
    virtual RemoteEntry upload(HashingFileSource& source, std::stop_token stop) = 0;

    // Whether upload() returns the very token a listing reports (S3: the
    // entity tag of the put). Where it does not (an SFTP server whose
    // attributes of an open file differ from what its folder listing says,
    // a WebDAV PUT reply without an entity tag), whoever records an upload
    // takes the token from listFolder() of its folder once that folder's
    // uploads are done (readBackToken(), provider/upload_token.h): a file
    // this device just wrote must not read as someone else's change.
    virtual bool uploadReturnsListedToken() const { return true; }

    // How many transfers one lane of the run's concurrency carries at once.
    // A transfer that spends its time waiting for replies rather than moving
    // bytes (SFTP: every small file waits three round trips on a connection
    // all lanes share) leaves the link idle between its requests; a second
    // transfer per lane has its requests on the wire while the first one
    // waits. A constant answer per provider class, at least 1.
    virtual int transfersPerLane() const { return 1; }

    // The files directly in `folder` ("" for the remote root), each as
    // list() reports it, relPath relative to the remote root; none when the
    // folder is not there. It may overlap the transfers of the run, as a
    // transfer does. This default filters list().
    virtual std::vector<RemoteEntry> listFolder(const std::string& folder, std::stop_token stop);

    // Streams the file's content to the sink in order, on the calling thread.
    // An error fails the operation; the sink may already have received some
    // chunks. An exception thrown by the sink ends the download and propagates
    // out of openDownload unchanged, after the provider has released the
    // transfer.
    virtual void openDownload(const std::string& relPath, const ByteSink& sink,
                              std::stop_token stop) = 0;
    // The same for a file whose listing gave its size: a provider that asks
    // for a file in pieces may ask for no more at once than that size needs.
    // The content still goes to its real end, whatever the file holds now.
    virtual void openDownloadOfSize(const std::string& relPath, std::int64_t listedSize,
                                    const ByteSink& sink, std::stop_token stop) {
        static_cast<void>(listedSize);
        openDownload(relPath, sink, stop);
    }
    // The same for a file the listing gave, as `listed`: a provider whose
    // replies say what they carry (an entity tag, a checksum) checks them
    // against the listing and raises DownloadMismatchError when they differ,
    // from a tag before the first chunk goes to the sink, from the content
    // after the last (the caller keeps what it received apart until the
    // call returns). By default the download of the listed size.
    virtual void openListedDownload(const RemoteEntry& listed, const ByteSink& sink,
                                    std::stop_token stop) {
        if (listed.sizeKnown)
            openDownloadOfSize(listed.relPath, listed.size, sink, stop);
        else
            openDownload(listed.relPath, sink, stop);
    }

    // Afterwards the file is gone; deleting a missing file succeeds.
    virtual void deleteFile(const std::string& relPath, std::stop_token stop) = 0;

    // The file at relPath as its own storage answers for it alone, or none
    // when no file is there (nothing at all, or a folder). Some servers
    // leave names out of their listings (nginx every name that begins with
    // "."), so a path a listing lacks is asked here before the run acts on
    // its absence. The entry's path, size and checksum are those a listing
    // would report; its version token may not be (an SFTP stat can give a
    // file's time a second off its folder listing), so a run takes only the
    // answer that the file is there from it.
    virtual std::optional<RemoteEntry> entryAt(const std::string& relPath,
                                               std::stop_token stop) = 0;

    // Removes what this provider's own interrupted uploads left on the
    // storage (a temporary file not yet moved into place) when last changed
    // before `olderThan`, and nothing else; returns their paths relative to
    // the remote root. Providers that write no such files have none.
    virtual std::vector<std::string> removeStaleTemporaryFiles(
        std::chrono::system_clock::time_point /*olderThan*/, std::stop_token /*stop*/) {
        return {};
    }
};

}  // namespace wendlemark
