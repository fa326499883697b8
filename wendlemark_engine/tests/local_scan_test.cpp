/*
 * Runs scanLocalFiltered over real folder trees built on disk in a TempDir and checks what it
 * reports: included files with size and time, excluded paths, and names it refuses as unsafe. The
 * helpers set exact file times, create a socket, and turn results into ordered sets so that
 * comparisons don't depend on walk order. Later tests cover the order of the walk, how the root
 * path is normalised, which exception a bad root or a stop request raises, and what happens to
 * folders the user may not read. The permission case must run as an unprivileged user, so it goes
 * through its own fixture.
 */
#include "local/local_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using testkit::TempDir;
using testkit::writeFile;

// A set hides both the order and any path reported twice, so tests that care about either look at
// includedFiles directly.
std::set<std::string> includedPaths(const LocalScanResult& r) {
    std::set<std::string> out;
    for (const LocalEntry& e : r.includedFiles)
        out.insert(e.relPath);
    return out;
}

// Copies the hash set into an ordered one, so it compares with the expected std::set and prints in
// a stable order when a check fails.
std::set<std::string> sorted(const std::unordered_set<std::string>& s) {
    return {s.begin(), s.end()};
}

// Sets access and modification time to the same value. With AT_SYMLINK_NOFOLLOW a link would be
// stamped itself, not its target. A failed ASSERT returns from this helper only, so the calling
// test carries on, already marked as failed.
void setMtime(const fs::path& path, std::int64_t seconds, long nanos) {
    const struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Binding a Unix socket creates a node at the path, and that node is what the scan has to pass
// over. Nothing ever listens on it.
void makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less, because strcpy below also writes the terminating zero into the fixed-size
    // sun_path.
    ASSERT_LT(path.string().size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0)
        << std::strerror(errno);
    ::close(fd);  // the socket file stays
}

FilterEvaluator rules(std::vector<FilterRule> list) {
    return FilterEvaluator(std::move(list));
}

// Builds one tree that mixes files to be found with kinds of entry to be left out, then scans it
// twice, once collecting the entries and once through a sink, and expects the same outcome from
// both.
TEST(LocalScanTest, ScansRegularFilesAndSkipsEverythingElse) {
    TempDir dir;
    const fs::path root = dir / "root";
    writeFile(root / "a.txt", "hello");
    writeFile(root / "sub" / "deep" / "c.txt", "");
    writeFile(root / "sub" / "b.log", "log");
    writeFile(root / "sub" / ".wendlemark" / "format", "1\n");  // ordinary content below the root
    writeFile(root / ".wendlemark" / "format", "1\n");
    writeFile(root / ".wendlemark" / "inner" / "x", "x");
    writeFile(root / "x.wendlemark-tmp", "partial");
    writeFile(root / "sub" / "deep" / "y.wendlemark-tmp", "partial");
    // The metadata folder name and the temporary suffix are matched by exact letter case, so this
    // file and the next one are ordinary content and appear in the expected set.
    writeFile(root / ".Wendlemark" / "f", "case differs");
    writeFile(root / "z.WENDLEMARK-TMP", "case differs");
    writeFile(root / "excluded" / "inside.txt", "pruned");
    writeFile(root / "sub" / "excluded" / "inside.txt", "pruned at any depth");
    // Only files are reported, so a folder without any leaves no trace in the result.
    fs::create_directories(root / "empty-folder");
    // Links are not followed. If the folder link were, the files of sub would turn up a second
    // time under link-to-folder, and a.txt again as link-to-file.
    fs::create_symlink(root / "a.txt", root / "link-to-file");
    fs::create_directory_symlink(root / "sub", root / "link-to-folder");
    fs::create_symlink(root / "nowhere", root / "dangling");
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0644), 0);
    makeSocket(root / "sock");
    setMtime(root / "a.txt", 1, 500'000'000);
    setMtime(root / "sub" / "deep" / "c.txt", 1'700'000'000, 123'456'789);

    const LocalScanResult r = scanLocalFiltered(
        root.string(), rules({FilterRule(FilterAction::exclude, "excluded", FilterTarget::folders),
                              FilterRule(FilterAction::exclude, "*.log", FilterTarget::files)}));
    EXPECT_EQ(includedPaths(r),
              (std::set<std::string>{"a.txt", "sub/deep/c.txt", "sub/.wendlemark/format",
                                     ".Wendlemark/f", "z.WENDLEMARK-TMP"}));
    // The set above would swallow a duplicate, so the plain count is checked as well.
    EXPECT_EQ(r.includedFiles.size(), 5u) << "each file once";
    // Only the file matched by a file rule is listed. Files inside a pruned folder are not,
    // because the walk doesn't enter it, and neither are the engine's own files, links, the fifo
    // or the socket.
    EXPECT_EQ(sorted(r.excludedPaths), (std::set<std::string>{"sub/b.log"}));
    EXPECT_TRUE(r.unsafePaths.empty());
    for (const LocalEntry& e : r.includedFiles) {
        if (e.relPath == "a.txt") {
            EXPECT_EQ(e.size, 5);
            EXPECT_EQ(e.modifiedMicros, 1'500'000);
        }
        if (e.relPath == "sub/deep/c.txt") {
            EXPECT_EQ(e.size, 0);
            EXPECT_EQ(e.modifiedMicros, 1'700'000'000'123'456);
        }
    }

    // Handed to a sink instead: the same files in the same order, none kept.
    std::vector<LocalEntry> sunk;
    const LocalScanResult s = scanLocalFiltered(
        root.string(),
        rules({FilterRule(FilterAction::exclude, "excluded", FilterTarget::folders),
               FilterRule(FilterAction::exclude, "*.log", FilterTarget::files)}),
        [&sunk](std::string_view relPath, std::int64_t size, std::int64_t micros) {
            // The path arrives as a view, so it is copied into a string that outlives the
            // callback.
            sunk.push_back(LocalEntry{std::string(relPath), size, micros});
        });
    EXPECT_TRUE(s.includedFiles.empty());
    EXPECT_EQ(sorted(s.excludedPaths), sorted(r.excludedPaths));
    // An ASSERT, since the loop below uses one index for both vectors.
    ASSERT_EQ(sunk.size(), r.includedFiles.size());
    for (std::size_t i = 0; i < sunk.size(); ++i) {
        EXPECT_EQ(sunk[i].relPath, r.includedFiles[i].relPath);
        EXPECT_EQ(sunk[i].size, r.includedFiles[i].size);
        EXPECT_EQ(sunk[i].modifiedMicros, r.includedFiles[i].modifiedMicros);
    }
}

// At the root the metadata name is skipped even when it belongs to a regular file, and it isn't
// reported as excluded either.
TEST(LocalScanTest, RootFileNamedLikeTheMetadataFolderIsIgnored) {
    TempDir dir;
    writeFile(dir / ".wendlemark", "a file, not the folder");
    writeFile(dir / "kept", "k");
    const LocalScanResult r = scanLocalFiltered(dir.str(), FilterEvaluator());
    EXPECT_EQ(includedPaths(r), (std::set<std::string>{"kept"}));
    EXPECT_TRUE(r.excludedPaths.empty());
}

TEST(LocalScanTest, WalksDepthFirst) {
    TempDir dir;
    // Written in mixed order on purpose. Siblings may come back in any order, so the test asks
    // only for unbroken runs, not for one fixed sequence.
    const std::vector<std::string> files = {"f1",   "a/f2",   "a/b/f3", "a/b/c/f4", "a/f5",
                                            "d/f6", "d/e/f7", "g",      "a/b/f8"};
    for (const std::string& f : files)
        writeFile(dir / f, f);
    const LocalScanResult r = scanLocalFiltered(dir.str(), FilterEvaluator());
    ASSERT_EQ(r.includedFiles.size(), files.size());
    // Depth first: the files below any folder form one unbroken run.
    for (const std::string folder : {"a/", "a/b/", "d/"}) {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < r.includedFiles.size(); ++i) {
            if (r.includedFiles[i].relPath.starts_with(folder))
                at.push_back(i);
        }
        ASSERT_FALSE(at.empty());
        // Without gaps, last minus first plus one equals the count. The five files below "a/" at
        // positions 2 to 6 give 6 - 2 + 1 = 5; one foreign file among them would stretch the span
        // to 6.
        EXPECT_EQ(at.back() - at.front() + 1, at.size()) << folder;
    }
}

// A backslash is legal in a Linux file name but not in a safe relative path. Such a file is kept
// out of includedFiles and listed as excluded and as unsafe, also when the backslash is in a
// parent folder's name.
TEST(LocalScanTest, UnsafeLocalNamesAreExcludedAndReported) {
    TempDir dir;
    writeFile(dir / "ok.txt", "ok");
    writeFile(dir / "back\\slash.txt", "b");
    writeFile(dir / "dir\\name" / "inner.txt", "i");
    // The filter applies first: this path ends up in excludedPaths but not in unsafePaths, so
    // nobody is warned about a file they already left out.
    writeFile(dir / "left\\out.log", "a filter already leaves it out");
    const LocalScanResult r = scanLocalFiltered(
        dir.str(), rules({FilterRule(FilterAction::exclude, "*.log", FilterTarget::files)}));
    EXPECT_EQ(includedPaths(r), (std::set<std::string>{"ok.txt"}));
    EXPECT_EQ(sorted(r.excludedPaths),
              (std::set<std::string>{"back\\slash.txt", "dir\\name/inner.txt", "left\\out.log"}));
    EXPECT_EQ(std::set<std::string>(r.unsafePaths.begin(), r.unsafePaths.end()),
              (std::set<std::string>{"back\\slash.txt", "dir\\name/inner.txt"}));
}

TEST(LocalScanTest, MissingRootFailsNamingTheNormalisedPath) {
    TempDir dir;
    fs::create_directories(dir / "x");
    // After normalising, "/x/../missing/" becomes "/missing", without the dots or the trailing
    // slash. The error must show that form and not the text as given.
    const std::string given = dir.str() + "/x/../missing/";
    try {
        scanLocalFiltered(given, FilterEvaluator());
        ADD_FAILURE() << "a missing root read as a folder";
    } catch (const PathNotFoundError& e) {
        const std::string expected = "PathNotFoundError: Directory listing failed, path = '" +
                                     dir.str() +
                                     "/missing' (OS Error: No such file or directory, "
                                     "errno = 2)";
        EXPECT_EQ(std::string(e.what()), expected);
    }

    // A relative root is taken against the current folder.
    const std::string relative = "no-such-folder-" + std::to_string(::getpid());
    try {
        scanLocalFiltered(relative, FilterEvaluator());
        ADD_FAILURE();
    } catch (const PathNotFoundError& e) {
        // The process id makes an existing folder of that name unlikely. The error carries the
        // absolute path, although the root was given as a relative one.
        EXPECT_EQ(e.path(), (fs::current_path() / relative).string());
    }

    // A root that is a file is no folder either.
    writeFile(dir / "file", "f");
    EXPECT_THROW(scanLocalFiltered((dir / "file").string(), FilterEvaluator()), FileSystemError);
}

// "/r/./s/../" normalises to "/r". Entries are named relative to that folder, so the result is
// "s/f", with no dots or extra slashes carried over from the root.
TEST(LocalScanTest, RootGivenWithDotsAndTrailingSlashGivesPlainRelativePaths) {
    TempDir dir;
    writeFile(dir / "r" / "s" / "f", "f");
    const LocalScanResult r = scanLocalFiltered(dir.str() + "/r/./s/../", FilterEvaluator());
    EXPECT_EQ(includedPaths(r), (std::set<std::string>{"s/f"}));
}

TEST(LocalScanTest, StopsWhenCancelled) {
    TempDir dir;
    writeFile(dir / "a" / "f", "f");
    std::stop_source stop;
    // The stop is requested before the scan starts, so the outcome doesn't depend on timing.
    stop.request_stop();
    EXPECT_THROW(scanLocalFiltered(dir.str(), FilterEvaluator(), stop.get_token()), CancelledError);
}

// Root ignores permission bits, so the permission cases run in a child
// process as "nobody", on folders that user creates.
class LocalScanPermissionTest : public ::testing::Test {
protected:
    static bool runBodyHere() { return testkit::runBodyUnprivileged(); }
};

TEST_F(LocalScanPermissionTest, PrunesAnUnreadableExcludedFolderAndFailsOnAnIncludedOne) {
    // Comes before anything is created, because the folders must belong to the user who runs the
    // body. On false this process has nothing left to do here.
    if (!runBodyHere())
        return;
    TempDir dir;
    const fs::path root = dir / "root";
    writeFile(root / "kept.txt", "k");
    writeFile(root / "private" / "secret.txt", "s");
    writeFile(root / "noexec" / "listed-not-examinable.txt", "n");
    // With mode 0 the folder can't even be opened, so the first scan succeeds only if the exclude
    // rule is applied before the folder is read.
    ASSERT_EQ(::chmod((root / "private").c_str(), 0), 0);
    ASSERT_EQ(::chmod((root / "noexec").c_str(), 0444), 0);  // listable, entries not examinable
    // Declared after dir, so its destructor runs first and the folders are accessible again before
    // dir is destroyed, also when a check ends the test early.
    struct Restore {
        fs::path root;
        ~Restore() {
            ::chmod((root / "private").c_str(), 0755);
            ::chmod((root / "noexec").c_str(), 0755);
        }
    } restore{root};

    const LocalScanResult r = scanLocalFiltered(
        root.string(),
        rules({FilterRule(FilterAction::exclude, "private", FilterTarget::folders)}));
    EXPECT_EQ(includedPaths(r), (std::set<std::string>{"kept.txt"}));
    // A file that cannot be examined is kept out of this run instead of
    // reading as deleted.
    EXPECT_EQ(sorted(r.excludedPaths), (std::set<std::string>{"noexec/listed-not-examinable.txt"}));

    try {
        scanLocalFiltered(root.string(), FilterEvaluator());
        ADD_FAILURE() << "an unreadable folder read as empty";
    } catch (const FileSystemError& e) {
        EXPECT_EQ(e.osErrno(), EACCES);
        // Only "private" can be the path here: "noexec" can still be listed, and its unexaminable
        // file is excluded without an exception, whichever folder is visited first.
        EXPECT_EQ(e.path(), (root / "private").string());
    }
}

}  // namespace
}  // namespace wendlemark
