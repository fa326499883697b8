#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wendlemark {

class Md5;

// Size and modification time of a local file, as the index records them.
struct LocalFileFacts {
    std::int64_t size = 0;
    std::int64_t modifiedMicros = 0;
};

// The name of the temporary file a download of `name` writes beside it: the
// name with ".wendlemark-tmp" appended, or, where that would pass the file
// system's 255-byte name limit, a prefix of the name (cut at a character
// boundary), "~", 16 hex digits of the name's MD5 and the same suffix, so
// that the scan still ignores it and two long names sharing a prefix still
// get different temporary files.
std::string temporaryNameFor(std::string_view name);

// The changes a run makes below a pairing's local root, made so that they
// never pass through a symbolic link inside the root: every folder below
// the root is opened one segment at a time without following links, and all
// work happens relative to the opened folder, so a folder that is swapped
// for a link half-way cannot redirect a write or a delete. A path below a
// link fails with FileSystemError ("Refusing to write below a symbolic
// link" / "... to delete ..."). The root itself is opened as the user named
// it, link or not.
//
// Safe to use from several threads at once: the object holds only the
// root's descriptor, and every call opens its own folders.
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
    // a link planted at that name), and hashed on the way. commit() makes
    // the file durable and moves it over the target; a download that is
    // abandoned (destroyed without commit, or commit failed) removes its
    // temporary file, so the target is either untouched or complete.
    class Download {
    public:
        Download(Download&&) noexcept;
        Download& operator=(Download&&) = delete;
        ~Download();

        // Throws FileSystemError.
        void write(const char* data, std::size_t size);
        // fsync, then rename over the target. Refuses (FileSystemError) when
        // the target is anything but a regular file or absent: a link, a
        // folder or a special file the run never saw stays as it is.
        // Returns the facts of the written file, read from its own handle,
        // so they describe exactly the bytes written.
        LocalFileFacts commit();
        // The MD5 of everything written; valid after commit().
        const std::string& md5() const noexcept { return md5Hex_; }
        std::int64_t bytesWritten() const noexcept { return written_; }

    private:
        friend class LocalFolder;
        Download(int dirFd, std::string name, std::string tempName, std::string displayPath);
        void discard() noexcept;

        int dirFd_;
        int fd_ = -1;
        std::string name_;
        std::string tempName_;
        std::string displayPath_;  // the target's full path, for error texts
        std::int64_t written_ = 0;
        std::unique_ptr<Md5> md5_;
        std::string md5Hex_;
        bool committed_ = false;
    };

    // Creates the target's missing parent folders and its temporary file.
    // A temporary file left by an interrupted run is removed first. Throws
    // FileSystemError, also when the target exists and is not a regular file.
    Download beginDownload(std::string_view relPath) const;

    enum class RenameResult { renamed, sourceMissing, targetTaken };
    // Moves a regular file to another name, never replacing what is there
    // (RENAME_NOREPLACE, or link + unlink where the file system lacks it).
    // Creates the target's parent folders. Throws FileSystemError for
    // everything else, including a source that is not a regular file.
    RenameResult renameNoReplace(std::string_view fromRelPath, std::string_view toRelPath) const;

    // Removes one file (a link itself, never its target; never a folder).
    // Returns false when there was nothing to remove. Throws FileSystemError.
    bool removeFile(std::string_view relPath) const;

    // The facts of a regular file, without following a link; absent when
    // nothing is there. Throws FileSystemError when something other than a
    // regular file is there or it cannot be examined.
    std::optional<LocalFileFacts> regularFileFacts(std::string_view relPath) const;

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
