/*
 * Walks a local tree by recursion over directory descriptors and sorts what it meets into one
 * result. Walker opens the root; walk reads a folder's entries and hands them to visit, which
 * passes files to visitFile and folders to visitFolder, and that calls walk again. They share
 * rel_, the path of the entry in hand, which walk sets before each visit and cuts back afterwards.
 * An included file goes to the caller's sink if there is one, otherwise into the result. A folder
 * that cannot be listed ends the scan by exception, while a file that cannot be examined is only
 * set aside.
 */
#include "local/local_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "local/local_read_file.h"
#include "scan/ignore_rules.h"
#include "scan/rel_path.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

constexpr const char* kListingFailed = "Directory listing failed";

// Closes the stream however walk is left, also by an exception from a deeper level. A null stream
// closes nothing, so after a failed fdopendir the descriptor is still the caller's to close.
class DirStream {
public:
    explicit DirStream(DIR* dir) : dir_(dir) {}
    ~DirStream() {
        if (dir_ != nullptr)
            ::closedir(dir_);
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    DIR* get() const noexcept { return dir_; }

private:
    DIR* dir_;
};

// One walk. `rel_` is the relative path being looked at; each level appends
// its entry's name and cuts it off again, so the walk builds no path twice.
class Walker {
public:
    Walker(std::string absRoot, const FilterEvaluator& evaluator, const LocalFileSink* sink,
           std::stop_token stop)
        : absRoot_(std::move(absRoot)),
          evaluator_(evaluator),
          sink_(sink),
          stop_(std::move(stop)) {}

    // Good for one call, as the result is moved out at the end.
    LocalScanResult run() {
        throwIfStopped(stop_);
        int fd;
        do {
            // The root may itself be a symbolic link: O_NOFOLLOW is used only for the folders
            // below it.
            fd = ::open(absRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            throwFileSystemError(kListingFailed, absRoot_, errno);
        walk(fd);
        return std::move(result_);
    }

private:
    enum class Kind { file, folder, other, unknown };

    [[noreturn]] void listingFailed(int err) const {
        // rel_ holds the folder's path with its trailing "/" (or nothing at the root).
        throwFileSystemError(kListingFailed, localPathFor(absRoot_, rel_), err);
    }

    // Some file systems do not fill in the entry type; Kind::unknown makes visit ask fstatat
    // rather than drop the entry.
    static Kind kindOf(unsigned char type) {
        switch (type) {
            case DT_REG:
                return Kind::file;
            case DT_DIR:
                return Kind::folder;
            case DT_UNKNOWN:
                return Kind::unknown;
            default:
                return Kind::other;  // links, FIFOs, sockets, devices
        }
    }

    static Kind kindOf(const struct stat& st) {
        if (S_ISREG(st.st_mode))
            return Kind::file;
        if (S_ISDIR(st.st_mode))
            return Kind::folder;
        return Kind::other;
    }

    // Takes ownership of fd.
    void walk(int fd) {
        DirStream dir(::fdopendir(fd));
        if (dir.get() == nullptr) {
            // Saved first because close may change errno.
            const int err = errno;
            ::close(fd);
            listingFailed(err);
        }
        // Borrowed from the stream and valid only while dir lives. Entries are looked up relative
        // to it, so renaming a parent folder during the walk does not lead the lookups elsewhere.
        // One stream stays open per level: inside a/b/ there are three, counting the root's.
        const int dirFd = ::dirfd(dir.get());
        const std::size_t base = rel_.size();
        for (;;) {
            // readdir returns null both at the end and on failure, and only errno tells them
            // apart. It is cleared before every call because the visits in between may leave a
            // value behind.
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (entry == nullptr) {
                if (errno != 0) {
                    const int err = errno;
                    rel_.resize(base);
                    listingFailed(err);
                }
                break;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            // Cuts off the previous entry and the slash visitFolder may have added: with base 2,
            // "a/b/" goes back to "a/" and then becomes "a/d".
            rel_.resize(base);
            rel_.append(name);
            visit(dirFd, name, kindOf(entry->d_type));
        }
        rel_.resize(base);
    }

    void visit(int dirFd, const char* name, Kind kind) {
        struct stat st;
        bool haveStat = false;
        if (kind == Kind::unknown) {
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // Gone (or unexaminable) between the listing and now: whatever
                // it was, this run must not read it as deleted.
                if (!IgnoreRules::ignoresFile(rel_))
                    result_.excludedPaths.insert(rel_);
                return;
            }
            // The status is handed on, so that visitFile needs no second fstatat.
            haveStat = true;
            kind = kindOf(st);
        }
        if (kind == Kind::file) {
            visitFile(dirFd, name, haveStat ? &st : nullptr);
        } else if (kind == Kind::folder) {
            visitFolder(dirFd, name);
        }
    }

    // A non-null `known` must describe a regular file, since the type is checked only when the
    // status is read here.
    void visitFile(int dirFd, const char* name, const struct stat* known) {
        if (IgnoreRules::ignoresFile(rel_)) {
            if (rel_.ends_with(IgnoreRules::kTempSuffix))
                noteTemporaryFile(dirFd, name, known);
            return;
        }
        struct stat st;
        if (known != nullptr) {
            st = *known;
        } else {
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // Vanished or unexaminable since the listing: excluded for this
                // run, so that a two-way run never reads it as deleted.
                result_.excludedPaths.insert(rel_);
                return;
            }
            if (!S_ISREG(st.st_mode)) {
                // Replaced since the listing; only a folder is still of interest.
                if (S_ISDIR(st.st_mode))
                    visitFolder(dirFd, name);
                return;
            }
        }
        const LocalFileFacts facts = factsOf(st);
        const std::int64_t size = facts.size;
        const std::int64_t micros = facts.modifiedMicros;
        // The filter gets whole milliseconds: 1500999 microseconds are passed as 1500. It is asked
        // before the path check, so a file it leaves out is not also listed as unsafe.
        if (!evaluator_.includes(rel_, micros / 1000, size)) {
            result_.excludedPaths.insert(rel_);
            return;
        }
        if (!isSafeRelPath(rel_)) {
            result_.excludedPaths.insert(rel_);
            result_.unsafePaths.push_back(rel_);
            return;
        }
        if (sink_ != nullptr)
            (*sink_)(rel_, size, micros);
        else
            result_.includedFiles.push_back(LocalEntry{rel_, size, micros});
    }

    void noteTemporaryFile(int dirFd, const char* name, const struct stat* known) {
        struct stat st;
        if (known != nullptr) {
            st = *known;
        } else if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Left out without a trace, unlike an ordinary file, which would go into
            // excludedPaths.
            return;
        }
        if (!S_ISREG(st.st_mode))
            return;
        const LocalFileFacts facts = factsOf(st);
        result_.temporaryFiles.push_back(LocalEntry{rel_, facts.size, facts.modifiedMicros});
    }

    void visitFolder(int dirFd, const char* name) {
        if (IgnoreRules::underMetadataDir(rel_))
            return;
        if (evaluator_.explicitlyExcludesDirectory(rel_))
            return;
        // Stop is looked at once per folder entered, not between the files of a folder.
        throwIfStopped(stop_);
        int fd;
        do {
            // The flags make the open itself refuse a link or a file that has taken the folder's
            // place; a check made beforehand could be outdated by the time of the open.
            fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            const int err = errno;
            if (err == ENOTDIR || err == ELOOP) {
                // Replaced by a file or a link since the listing.
                struct stat st;
                if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
                    // Passing the status keeps visitFile from asking again and calling back here,
                    // so the two cannot go on calling each other while an entry keeps changing its
                    // kind.
                    visitFile(dirFd, name, &st);
                }
                return;
            }
            // Other errors, such as EACCES, or ENOENT for a folder just removed, fail the whole
            // scan.
            rel_.push_back('/');
            listingFailed(err);
        }
        rel_.push_back('/');
        walk(fd);
    }

    std::string absRoot_;
    // Held by reference, so the evaluator must outlive the walk.
    const FilterEvaluator& evaluator_;
    const LocalFileSink* sink_;  // null: included files go to the result
    std::stop_token stop_;
    std::string rel_;
    LocalScanResult result_;
};

// Works on the text alone, without resolving links: "/srv/data/../photos//" becomes "/srv/photos".
// The size check keeps the root "/" from being stripped to nothing.
std::string normalisedAbsoluteRoot(std::string_view root) {
    if (root.empty())
        throw PathNotFoundError(kListingFailed, "", ENOENT);
    std::string out = std::filesystem::absolute(std::filesystem::path(root)).lexically_normal();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

}  // namespace

LocalScanResult scanLocalFiltered(std::string_view root, const FilterEvaluator& evaluator,
                                  std::stop_token stop) {
    Walker walker(normalisedAbsoluteRoot(root), evaluator, nullptr, std::move(stop));
    return walker.run();  // throw FileSystemError, CancelledError
}

LocalScanResult scanLocalFiltered(std::string_view root, const FilterEvaluator& evaluator,
                                  const LocalFileSink& includedFile, std::stop_token stop) {
    // The walker keeps only the sink's address, which is enough because the walk ends before this
    // returns. An exception from the sink ends the scan and reaches the caller.
    Walker walker(normalisedAbsoluteRoot(root), evaluator, &includedFile, std::move(stop));
    return walker.run();  // throw FileSystemError, CancelledError
}

}  // namespace wendlemark
