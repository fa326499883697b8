#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "local/local_read_file.h"
#include "util/errors.h"

namespace wendlemark {

class Md5;

// A download that delivered another number of bytes than the listing gave:
// cut short (a reply without a length that ended early), or longer (a file
// that grew, or a server that sends more than it announced). Another attempt
// may get the whole file, so the executor retries it.
class DownloadSizeError : public Exception {
public:
    explicit DownloadSizeError(const std::string& message) : Exception(message) {}
    FailureCategory category() const noexcept override { return FailureCategory::network; }
};

// The one gateway to a pairing's local folder (with the scan beside it in
// local_scan.h): every read and change a run makes below the root, made so
// that they never pass through a symbolic link inside the root: every folder
// below the root is opened one segment at a time without following links,
// and all work happens relative to the opened folder, so a folder that is
// swapped for a link half-way cannot redirect a read, a write or a delete. A
// path below a link fails with FileSystemError ("Refusing to write below a
// symbolic link" / "... to delete ..." / "... to read ..."). The root itself
// is opened as the user named it, link or not.
//
// Safe to use from several threads at once: the object holds only the
// root's descriptor, and every call opens its own folders.
//
// A concrete class on purpose: it becomes an interface (with decorators for
// fault injection or case-insensitive volumes) when a second implementation
// is needed, not before.
class LocalFolder {
public:
    // Throws FileSystemError (PathNotFoundError when missing) when the root
    // cannot be opened as a folder.
    explicit LocalFolder(std::string root);
    ~LocalFolder();
    LocalFolder(const LocalFolder&) = delete;
    LocalFolder& operator=(const LocalFolder&) = delete;

    const std::string& root() const noexcept { return root_; }

    // A download in progress: the bytes go to a temporary file beside the
    // target, created afresh (O_EXCL | O_NOFOLLOW: never an existing file or
    // a link planted at that name), and hashed on the way. finishWriting()
    // checks its length; complete() makes the file durable; commit() moves
    // it over the target. A download that is abandoned (destroyed without
    // commit, or a step failed) removes its temporary file, so the target is
    // either untouched or complete.
    //
    // The steps may run on different threads one after the other (the
    // object moves between them), never at once.
    class Download {
    public:
        Download(Download&&) noexcept;
        Download& operator=(Download&&) = delete;
        ~Download();

        // Throws FileSystemError, and DownloadSizeError as soon as the bytes
        // would pass the expected size (nothing of that chunk is written).
        void write(const char* data, std::size_t size);
        // Ends the writing: throws DownloadSizeError when fewer bytes than
        // expected arrived. Afterwards md5() and facts() describe exactly
        // the bytes written, read from the file's own handle, and the kernel
        // has begun writing them out, so that complete() later mostly waits
        // for what is under way. The file stays open and is not durable yet.
        // Calling it again does nothing. Throws FileSystemError.
        void finishWriting();
        // finishWriting(), then makes the file durable (fsync) and closes
        // it. Calling it again does nothing. Throws DownloadSizeError,
        // FileSystemError.
        void complete();
        // complete(), then rename over the target. Refuses (FileSystemError)
        // when the target is anything but a regular file or absent: a link,
        // a folder or a special file the run never saw stays as it is.
        // Returns facts().
        LocalFileFacts commit();
        // The MD5 of everything written; valid after finishWriting().
        const std::string& md5() const noexcept { return md5Hex_; }
        const LocalFileFacts& facts() const noexcept { return facts_; }
        std::int64_t bytesWritten() const noexcept { return written_; }

    private:
        friend class LocalFolder;
        Download(int dirFd, std::string name, std::string tempName, std::string displayPath,
                 std::optional<std::int64_t> expectedSize);
        void discard() noexcept;

        int dirFd_;
        int fd_ = -1;
        std::string name_;
        std::string tempName_;
        std::string displayPath_;  // the target's full path, for error texts
        std::optional<std::int64_t> expectedSize_;
        std::int64_t written_ = 0;
        std::unique_ptr<Md5> md5_;
        std::string md5Hex_;
        LocalFileFacts facts_;
        bool writingFinished_ = false;
        bool completed_ = false;
        bool committed_ = false;
    };

    // Creates the target's missing parent folders and its temporary file.
    // A temporary file left by an interrupted run is removed first. With an
    // expected size (the size the listing gave), the download must deliver
    // exactly that many bytes. Throws FileSystemError, also when the target
    // exists and is not a regular file.
    Download beginDownload(std::string_view relPath,
                           std::optional<std::int64_t> expectedSize = std::nullopt) const;

    enum class RenameResult { renamed, sourceMissing, targetTaken };
    // Moves a regular file to another name, never replacing what is there
    // (RENAME_NOREPLACE, or link + unlink where the file system lacks it).
    // Creates the target's parent folders. Throws FileSystemError for
    // everything else, including a source that is not a regular file.
    RenameResult renameNoReplace(std::string_view fromRelPath, std::string_view toRelPath) const;

    // Moves a regular file over another name in one step, replacing a
    // regular file there (the user's choice of one version over the other).
    // Neither side is ever reached through a link, and a link, folder or
    // special file at the target is refused, never replaced. Creates the
    // target's parent folders. Returns false when there was nothing to
    // move. Throws FileSystemError, also for a source that is not a regular
    // file.
    bool renameReplacing(std::string_view fromRelPath, std::string_view toRelPath) const;

    // Opens a regular file for reading, never through a link (neither a
    // folder on the way nor the file itself may be one). Throws
    // FileSystemError (PathNotFoundError when nothing is there).
    LocalReadFile openRead(std::string_view relPath) const;

    // Removes one file (a link itself, never its target; never a folder).
    // Returns false when there was nothing to remove. Throws FileSystemError.
    bool removeFile(std::string_view relPath) const;

    // The facts of a regular file, without following a link; absent when
    // nothing is there. Throws FileSystemError when something other than a
    // regular file is there or it cannot be examined.
    std::optional<LocalFileFacts> regularFileFacts(std::string_view relPath) const;

    // Whether anything (a file, a folder, a link, a special file) stands at
    // the path, without following a link. A path below a link, or one that
    // cannot be examined, counts as taken: a new name must avoid it.
    bool isTaken(std::string_view relPath) const noexcept;

private:
    class DirFd;
    // The folder that holds relPath, opened without following links. With
    // `create`, missing folders are made; without it, a missing folder gives
    // an empty result.
    std::optional<DirFd> openParent(std::string_view relPath, bool create,
                                    std::string_view refusal) const;
    std::string pathOf(std::string_view relPath) const;

    std::string root_;
    int rootFd_ = -1;
};

}  // namespace wendlemark
