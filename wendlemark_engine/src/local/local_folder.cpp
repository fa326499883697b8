/*
 * Performs downloads, renames, removals, checks and reads below one root folder, working through
 * folder descriptors instead of full paths. An operation splits its relative path, lets openParent
 * walk from the root's descriptor to the folder that holds the last segment, and then acts on that
 * one name inside the folder. A download writes to a temporary name in the target's folder and
 * goes through write, finishWriting, complete and commit in that order, where each later step
 * first runs the one before it if that is still due. Until commit has renamed the temporary file,
 * destroying the download deletes it. The calls on the folder share just the root's descriptor,
 * which stays open as long as the object lives.
 */
#include "local/local_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "local/temporary_name.h"
#include "scan/ignore_rules.h"
#include "scan/rel_path.h"
#include "util/errors.h"
#include "util/md5.h"
#include "util/text.h"

namespace wendlemark {
namespace {

// openParent throws with the text its caller passes, so a refusal names the kind of operation that
// was stopped. Both renames use the write text, for the source side as well.
constexpr std::string_view kWriteRefusal = "Refusing to write below a symbolic link";
constexpr std::string_view kDeleteRefusal = "Refusing to delete below a symbolic link";
constexpr std::string_view kReadRefusal = "Refusing to read below a symbolic link";

// Ignores a negative descriptor, so moved-from and released owners can call it without a check of
// their own.
void closeFd(int fd) noexcept {
    if (fd >= 0)
        ::close(fd);
}

// Repeats an open that a signal interrupted; any other failure returns -1 with errno still set for
// the caller. The mode matters only when the flags hold O_CREAT.
int openAt(int dirFd, const char* name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::openat(dirFd, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The last segment of a relative path and the folder segments before it.
struct SplitPath {
    // These views point into the path given to split, so that path must outlive the struct.
    std::vector<std::string_view> folders;
    std::string_view name;
};

// Empty segments are dropped, so "a//b/c.txt" gives the folders "a" and "b" and the name "c.txt",
// and "a/" gives the name "a" with no folders. A path without any segment, such as "" or "/",
// throws ArgumentError.
SplitPath split(std::string_view relPath) {
    SplitPath out;
    std::size_t start = 0;
    std::vector<std::string_view> segments;
    // The bound includes the size itself, so a path that is empty or ends in a slash gets one more
    // round with an empty segment, which is dropped. After the last segment, start is size + 1 and
    // the loop ends.
    while (start <= relPath.size()) {
        std::size_t slash = relPath.find('/', start);
        if (slash == std::string_view::npos)
            slash = relPath.size();
        const std::string_view segment = relPath.substr(start, slash - start);
        if (!segment.empty())
            segments.push_back(segment);
        start = slash + 1;
    }
    if (segments.empty())
        throw ArgumentError("Not a file path", "relPath", std::string(relPath));
    for (const std::string_view segment : segments) {
        // Paths come from the scan or from a listing that passed the safety
        // check; this only keeps a mistake from ever climbing out of the root.
        if (segment == "." || segment == "..") {
            throw ArgumentError("Not a safe relative path", "relPath", std::string(relPath));
        }
    }
    // The name must be taken before pop_back removes it from the list that becomes the folders.
    out.name = segments.back();
    segments.pop_back();
    out.folders = std::move(segments);
    return out;
}

}  // namespace

// An owned folder descriptor.
class LocalFolder::DirFd {
public:
    // Takes ownership: the descriptor is closed with this object unless release() or a move hands
    // it on.
    explicit DirFd(int fd) : fd_(fd) {}
    DirFd(DirFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    DirFd& operator=(DirFd&& other) noexcept {
        if (this != &other) {
            // The old descriptor is closed before the new one is taken over. The walk in
            // openParent relies on this to let go of each parent once its child is open.
            closeFd(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    DirFd(const DirFd&) = delete;
    DirFd& operator=(const DirFd&) = delete;
    ~DirFd() { closeFd(fd_); }
    int get() const noexcept { return fd_; }
    // Gives the descriptor to the caller, who must close it from then on.
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The path is resolved once, here. Later calls start from this descriptor, so they stay with the
// same folder even if it is renamed while the object lives.
LocalFolder::LocalFolder(std::string root) : root_(std::move(root)) {
    rootFd_ = openAt(AT_FDCWD, root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd_ < 0)
        throwFileSystemError("Cannot open the local folder", root_, errno);
}

LocalFolder::~LocalFolder() {
    closeFd(rootFd_);
}

// The full path serves error texts and the name given to an opened file; the operations themselves
// go through descriptors.
std::string LocalFolder::pathOf(std::string_view relPath) const {
    return localPathFor(root_, relPath);
}

// Opens one segment after another, each relative to the folder opened before. For "a/b/c.txt" it
// opens "a" in the root, then "b" in "a", and returns "b"; for "c.txt" it returns a duplicate of
// the root's descriptor. An empty result is possible only without create, so callers that pass
// true may dereference it directly.
std::optional<LocalFolder::DirFd> LocalFolder::openParent(std::string_view relPath, bool create,
                                                          std::string_view refusal) const {
    const SplitPath parts = split(relPath);
    int dupFd;
    do {
        // A duplicate is needed because the walk closes each folder it leaves, and rootFd_ must
        // stay open for other calls.
        dupFd = ::fcntl(rootFd_, F_DUPFD_CLOEXEC, 0);
    } while (dupFd < 0 && errno == EINTR);
    if (dupFd < 0)
        throwFileSystemError("Cannot open the local folder", root_, errno);
    DirFd current(dupFd);
    // The part of the path walked so far, kept for error texts.
    std::string relDir;
    for (const std::string_view segment : parts.folders) {
        if (!relDir.empty())
            relDir += '/';
        relDir += segment;
        const std::string name(segment);
        int fd =
            openAt(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            if (!create)
                return std::nullopt;
            // EEXIST is no failure: another thread or process may have made the folder since the
            // open above. The second open, again without following links, then decides whether
            // what stands there is a folder.
            if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
                throwFileSystemError("Cannot create folder", pathOf(relDir), errno);
            }
            fd = openAt(current.get(), name.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            // Saved because the fstatat below may overwrite errno.
            const int err = errno;
            // With O_DIRECTORY and O_NOFOLLOW together, a link can be reported as either of these
            // codes, and ENOTDIR also stands for a plain file. Only a look at the entry itself
            // tells the two apart.
            if (err == ELOOP || err == ENOTDIR) {
                struct stat st;
                if (::fstatat(current.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(st.st_mode)) {
                    throw FileSystemError(std::string(refusal), pathOf(relDir), 0);
                }
                if (!create && err == ENOTDIR)
                    return std::nullopt;  // a file: nothing below it
                throw FileSystemError("Not a folder", pathOf(relDir), err);
            }
            if (!create && err == ENOENT)
                return std::nullopt;
            throwFileSystemError("Cannot open folder", pathOf(relDir), err);
        }
        // Closes the parent and keeps the child. The child's descriptor does not depend on the
        // parent's staying open.
        current = DirFd(fd);
    }
    return current;
}

// ---- Download ---------------------------------------------------------------

LocalFolder::Download::Download(int dirFd, std::string name, std::string tempName,
                                std::string displayPath, std::optional<std::int64_t> expectedSize)
    : dirFd_(dirFd),
      name_(std::move(name)),
      tempName_(std::move(tempName)),
      displayPath_(std::move(displayPath)),
      expectedSize_(expectedSize),
      md5_(std::make_unique<Md5>()) {}

// Leaves the source with no descriptors and marked as committed, so its destructor neither closes
// anything nor deletes the temporary file that now belongs to the new object.
LocalFolder::Download::Download(Download&& other) noexcept
    : dirFd_(std::exchange(other.dirFd_, -1)),
      fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      tempName_(std::move(other.tempName_)),
      displayPath_(std::move(other.displayPath_)),
      expectedSize_(other.expectedSize_),
      written_(other.written_),
      md5_(std::move(other.md5_)),
      md5Hex_(std::move(other.md5Hex_)),
      facts_(other.facts_),
      writingFinished_(other.writingFinished_),
      completed_(other.completed_),
      committed_(std::exchange(other.committed_, true)) {}

// The order matters: discard deletes the temporary file relative to dirFd_, so that descriptor
// must still be open.
LocalFolder::Download::~Download() {
    discard();
    closeFd(dirFd_);
}

// After a commit the temporary name is no longer this object's, so only an uncommitted download
// unlinks it. A failed unlink is ignored, since this runs from the destructor and must not throw.
void LocalFolder::Download::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!committed_ && dirFd_ >= 0) {
        ::unlinkat(dirFd_, tempName_.c_str(), 0);
        committed_ = true;  // nothing left to clean up
    }
}

void LocalFolder::Download::write(const char* data, std::size_t size) {
    if (fd_ < 0 || writingFinished_)
        throw StateError("The download of " + displayPath_ + " is closed");
    // Checked before hashing and writing, so a refused chunk leaves both untouched. With 10 bytes
    // expected and 8 written, a chunk of 2 is accepted and a chunk of 3 throws.
    if (expectedSize_ &&
        static_cast<std::uint64_t>(written_) + size > static_cast<std::uint64_t>(*expectedSize_)) {
        // Stop at once: a server that sends more than the listing announced
        // must not fill the disk.
        throw DownloadSizeError("Download of " + printableName(displayPath_) +
                                " passed the listed " + std::to_string(*expectedSize_) + " bytes");
    }
    // The hash takes the whole chunk once, outside the loop, because the loop may need several
    // writes to place the same bytes.
    md5_->update(data, size);
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwFileSystemError("Cannot write file",
                                 displayPath_ + std::string(IgnoreRules::kTempSuffix), errno);
        }
        // A write may take fewer bytes than asked. Of 100 bytes with 60 taken, the next round
        // starts at byte 60 with 40 left.
        data += n;
        size -= static_cast<std::size_t>(n);
        written_ += n;
    }
}

void LocalFolder::Download::finishWriting() {
    if (writingFinished_)
        return;
    if (fd_ < 0)
        throw StateError("The download of " + displayPath_ + " is closed");
    // Too many bytes were stopped in write, so a difference here means too few. Without an
    // expected size any length is accepted, including an empty file.
    if (expectedSize_ && written_ != *expectedSize_) {
        // A reply without a length that ended early looks complete to the
        // transfer; only the listed size shows it is not.
        throw DownloadSizeError("Download of " + printableName(displayPath_) + " ended after " +
                                std::to_string(written_) + " of the listed " +
                                std::to_string(*expectedSize_) + " bytes");
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        throwFileSystemError("Cannot read file status", displayPath_, errno);
#ifdef SYNC_FILE_RANGE_WRITE
    // Only a head start for the fsync to come, which alone makes the file
    // durable: where the call is refused, that fsync does all the work.
    if (written_ > 0)
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    // Taken once, from the temporary file's own descriptor. commit() returns this copy and does
    // not examine the target again after the rename.
    facts_ = factsOf(st);
    md5Hex_ = md5_->finishHex();
    // Set last, so a throw above leaves the download unfinished. Once set, write refuses further
    // data and the hash is not finished a second time.
    writingFinished_ = true;
}

void LocalFolder::Download::complete() {
    if (completed_)
        return;
    finishWriting();  // throw DownloadSizeError, FileSystemError
    // Durable before it becomes visible: a crash after the rename must find
    // the new content at the target, never an empty or half-written file.
    if (::fsync(fd_) != 0)
        throwFileSystemError("Cannot flush file", displayPath_, errno);
    // fd_ is cleared before the close, so discard cannot close the same number again after it may
    // have been reused. EINTR is accepted because the content is already flushed and Linux has
    // released the descriptor by then.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR)
        throwFileSystemError("Cannot close file", displayPath_, errno);
    completed_ = true;
}

LocalFileFacts LocalFolder::Download::commit() {
    complete();  // throw DownloadSizeError, FileSystemError
    // Reached on a second commit, because complete() returns at once when it has already run.
    if (committed_)
        throw StateError("The download of " + displayPath_ + " is closed");
    // A rename would silently replace a link at the target, so the type is checked first. An
    // absent target makes fstatat fail, and the rename goes ahead.
    struct stat target;
    if (::fstatat(dirFd_, name_.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(target.st_mode)) {
        throw FileSystemError("Refusing to replace something that is not a regular file",
                              displayPath_, 0);
    }
    // Both names are in the same folder, so the rename swaps the content in one step. If it fails,
    // committed_ stays false and the destructor removes the temporary file.
    if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0) {
        throwFileSystemError("Cannot move the download into place", displayPath_, errno);
    }
    committed_ = true;
    return facts_;
}

LocalFolder::Download LocalFolder::beginDownload(std::string_view relPath,
                                                 std::optional<std::int64_t> expectedSize) const {
    const std::string display = pathOf(relPath);
    // With create set, openParent returns a folder or throws, so the dereference needs no check.
    DirFd dir = std::move(*openParent(relPath, true, kWriteRefusal));  // throw FileSystemError
    const std::string name(split(relPath).name);
    struct stat target;
    // Refuses before any data is fetched. commit() checks again, because the target may change
    // while the download runs.
    if (::fstatat(dir.get(), name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(target.st_mode)) {
        throw FileSystemError("Refusing to replace something that is not a regular file", display,
                              0);
    }
    std::string tempName = temporaryNameFor(name);
    // O_EXCL makes the open fail on an existing name instead of reusing the file behind it. The
    // mode 0666 below is reduced by the process's umask.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = openAt(dir.get(), tempName.c_str(), kFlags, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Left by an interrupted run (or planted): remove the name itself,
        // never what a link there points to, and start afresh.
        if (::unlinkat(dir.get(), tempName.c_str(), 0) != 0 && errno != ENOENT) {
            throwFileSystemError("Cannot remove an old temporary file of", display, errno);
        }
        // One retry only: if the name has appeared again in the meantime, this open fails with
        // EEXIST and the error is thrown.
        fd = openAt(dir.get(), tempName.c_str(), kFlags, 0666);
    }
    if (fd < 0)
        throwFileSystemError("Cannot create the temporary file of", display, errno);
    // The download takes over the folder's descriptor and, on the next line, the file's. From then
    // on its destructor closes both and removes the temporary file.
    Download download(dir.release(), name, std::move(tempName), display, expectedSize);
    download.fd_ = fd;
    return download;
}

// ---- Renames and removals ---------------------------------------------------

LocalFolder::RenameResult LocalFolder::renameNoReplace(std::string_view fromRelPath,
                                                       std::string_view toRelPath) const {
    // Both paths are split before anything is touched, so a malformed one throws before a folder
    // is created.
    const std::string fromName(split(fromRelPath).name);
    const std::string toName(split(toRelPath).name);
    std::optional<DirFd> fromDir = openParent(fromRelPath, false, kWriteRefusal);
    if (!fromDir)
        return RenameResult::sourceMissing;
    struct stat st;
    if (::fstatat(fromDir->get(), fromName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return RenameResult::sourceMissing;
        throwFileSystemError("Cannot read file status", pathOf(fromRelPath), errno);
    }
    if (!S_ISREG(st.st_mode))
        throw FileSystemError("Not a regular file", pathOf(fromRelPath), 0);
    // Opened only after the source has proved to be a regular file, so a missing source leaves no
    // new folders behind.
    DirFd toDir = std::move(*openParent(toRelPath, true, kWriteRefusal));
    if (::renameat2(fromDir->get(), fromName.c_str(), toDir.get(), toName.c_str(),
                    RENAME_NOREPLACE) == 0) {
        return RenameResult::renamed;
    }
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // No RENAME_NOREPLACE on this file system: a hard link refuses an
        // existing name just as well.
        if (::linkat(fromDir->get(), fromName.c_str(), toDir.get(), toName.c_str(), 0) == 0) {
            // Between the link and this unlink the file has both names. If the unlink fails, both
            // remain and the error is thrown.
            if (::unlinkat(fromDir->get(), fromName.c_str(), 0) != 0) {
                throwFileSystemError("Cannot remove the old name after renaming",
                                     pathOf(fromRelPath), errno);
            }
            return RenameResult::renamed;
        }
        // From here on err describes the hard link attempt, so the checks below serve both ways of
        // renaming.
        err = errno;
    }
    if (err == EEXIST)
        return RenameResult::targetTaken;
    // The source was there at the check above, so this is taken to mean that it vanished in
    // between.
    if (err == ENOENT)
        return RenameResult::sourceMissing;
    throwFileSystemError("Cannot rename to " + printableName(pathOf(toRelPath)),
                         pathOf(fromRelPath), err);
}

// Follows the same order as renameNoReplace, with the source checked before the target's folders
// are made, but a regular file at the target is replaced in one step by a plain rename.
bool LocalFolder::renameReplacing(std::string_view fromRelPath, std::string_view toRelPath) const {
    const std::string fromName(split(fromRelPath).name);
    const std::string toName(split(toRelPath).name);
    std::optional<DirFd> fromDir = openParent(fromRelPath, false, kWriteRefusal);
    if (!fromDir)
        return false;
    struct stat st;
    if (::fstatat(fromDir->get(), fromName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return false;
        throwFileSystemError("Cannot read file status", pathOf(fromRelPath), errno);
    }
    if (!S_ISREG(st.st_mode))
        throw FileSystemError("Not a regular file", pathOf(fromRelPath), 0);
    DirFd toDir = std::move(*openParent(toRelPath, true, kWriteRefusal));
    struct stat target;
    if (::fstatat(toDir.get(), toName.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(target.st_mode)) {
        throw FileSystemError("Refusing to replace something that is not a regular file",
                              pathOf(toRelPath), 0);
    }
    if (::renameat(fromDir->get(), fromName.c_str(), toDir.get(), toName.c_str()) == 0)
        return true;
    const int err = errno;
    // ENOENT alone does not say which side is missing. The result is false only if a second look
    // finds the source gone; otherwise the saved error is thrown.
    if (err == ENOENT) {
        // Gone between the check and the move: nothing was moved.
        if (::fstatat(fromDir->get(), fromName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT) {
            return false;
        }
    }
    throwFileSystemError("Cannot rename to " + printableName(pathOf(toRelPath)),
                         pathOf(fromRelPath), err);
}

// A missing parent folder and a missing file both give false. A folder at the path makes unlinkat
// fail without its removal flag, and that error is thrown.
bool LocalFolder::removeFile(std::string_view relPath) const {
    const std::optional<DirFd> dir = openParent(relPath, false, kDeleteRefusal);
    if (!dir)
        return false;
    const std::string name(split(relPath).name);
    if (::unlinkat(dir->get(), name.c_str(), 0) == 0)
        return true;
    const int err = errno;
    if (err == ENOENT)
        return false;
    throwFileSystemError("Cannot delete file", pathOf(relPath), err);
}

// A missing folder on the way, or a plain file in a folder's place, counts as nothing there, while
// a link on the way throws.
std::optional<LocalFileFacts> LocalFolder::regularFileFacts(std::string_view relPath) const {
    const std::optional<DirFd> dir = openParent(relPath, false, kReadRefusal);
    if (!dir)
        return std::nullopt;
    const std::string name(split(relPath).name);
    struct stat st;
    if (::fstatat(dir->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throwFileSystemError("Cannot read file status", pathOf(relPath), errno);
    }
    if (!S_ISREG(st.st_mode))
        throw FileSystemError("Not a regular file", pathOf(relPath), 0);
    return factsOf(st);
}

// Only a clear absence gives false. If "a" is a plain file, "a/b" is free, because nothing can
// stand below it; if "a" is a link, openParent throws and "a/b" counts as taken, as does a
// malformed path.
bool LocalFolder::isTaken(std::string_view relPath) const noexcept {
    try {
        const std::optional<DirFd> dir = openParent(relPath, false, kReadRefusal);
        if (!dir)
            return false;
        const std::string name(split(relPath).name);
        struct stat st;
        // errno is read only when fstatat has failed, so it belongs to that call.
        return ::fstatat(dir->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
               errno != ENOENT;
    } catch (...) {
        return true;
    }
}

LocalReadFile LocalFolder::openRead(std::string_view relPath) const {
    const std::string display = pathOf(relPath);
    const std::optional<DirFd> dir = openParent(relPath, false, kReadRefusal);
    if (!dir)
        throw PathNotFoundError("Cannot open file", display);
    const std::string name(split(relPath).name);
    // O_NONBLOCK only keeps a FIFO that took the file's place from hanging the open.
    const int fd =
        openAt(dir->get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st;
        // O_NOFOLLOW reports a link at the last segment as ELOOP. The entry is looked at again so
        // that the refusal is given only for a real link; otherwise the original error is thrown.
        if (err == ELOOP && ::fstatat(dir->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode)) {
            throw FileSystemError("Refusing to read a symbolic link", display, 0);
        }
        throwFileSystemError("Cannot open file", display, err);
    }
    return LocalReadFile::adopt(fd, display);  // throw FileSystemError
}

}  // namespace wendlemark
