// What only the SFTP provider does, against the real OpenSSH server on
// 127.0.0.1 (scripts/test-servers/start sftp), whose files this machine can
// see: size-and-time tokens, uploads through a temporary file beside the
// target (also into a folder that is a mount point, and in place where no
// rename reaches the target), links and special files on the server, the
// replacement without posix-rename and what it leaves when cut short,
// directory creation below the deepest folder that exists. The contract every provider keeps is in
// sftp_contract_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stop_token>
#include <thread>

#include "provider/hashing_file_source.h"
#include "sftp/sftp_errors.h"
#include "sftp/sftp_provider.h"
#include "testkit/remote_files.h"
#include "testkit/sftp_test_server.h"
#include "testkit/testkit.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using testkit::randomContent;
using testkit::readFile;
using testkit::writeFile;

constexpr std::size_t kMiB = 1024 * 1024;

// A file system mounted below the server's folder for one test, so that a
// rename into it meets the server as a real cross-device or busy target
// does; unmounted when the test ends, also when it fails. Mounting needs
// root (CAP_SYS_ADMIN): where that is missing, the test is skipped.
class ScratchMount {
public:
    ScratchMount() = default;
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ~ScratchMount() {
        if (!path_.empty())
            ::umount2(path_.c_str(), MNT_DETACH);
    }

    // A small tmpfs at `folder` (created), owned like `ownerOf`.
    bool tmpfs(const fs::path& folder, const fs::path& ownerOf) {
        struct stat owner {};
        if (::stat(ownerOf.c_str(), &owner) != 0)
            return fail("stat " + ownerOf.string());
        fs::create_directories(folder);
        const std::string options = "size=4m,mode=0755,uid=" + std::to_string(owner.st_uid) +
                                    ",gid=" + std::to_string(owner.st_gid);
        return mount("tmpfs", folder, "tmpfs", 0, options.c_str());
    }

    // `source` seen at `target` (an existing file): a name no rename can replace.
    bool bind(const fs::path& source, const fs::path& target) {
        return mount(source.string(), target, nullptr, MS_BIND, nullptr);
    }

    const std::string& error() const { return error_; }

private:
    bool mount(const std::string& source, const fs::path& target, const char* type,
               unsigned long flags, const char* options) {
        if (::mount(source.c_str(), target.c_str(), type, flags, options) != 0)
            return fail("mount " + target.string());
        path_ = target.string();
        return true;
    }
    bool fail(const std::string& what) {
        error_ = what + ": " + std::strerror(errno);
        return false;
    }

    std::string path_;
    std::string error_;
};

class SftpProviderIntegrationTest : public testkit::SftpIntegrationFixture {
protected:
    fs::path localFile(const std::string& content) {
        const auto file = local.path() / ("src-" + std::to_string(counter_++));
        writeFile(file, content);
        return file;
    }

    RemoteEntry uploadText(SftpProvider& provider, const std::string& relPath,
                           const std::string& content) {
        const auto file = localFile(content);
        HashingFileSource source(testkit::openForRead(file), relPath,
                                 static_cast<std::int64_t>(content.size()));
        RemoteEntry entry = provider.upload(source, {});
        EXPECT_EQ(source.md5(), testkit::md5OfPath(file));
        return entry;
    }

    std::map<std::string, RemoteEntry> listed(SftpProvider& provider) {
        std::map<std::string, RemoteEntry> out;
        for (auto& e : provider.list({})) {
            EXPECT_TRUE(out.emplace(e.relPath, e).second) << "listed twice: " << e.relPath;
        }
        return out;
    }

    std::vector<std::string> listedPaths(SftpProvider& provider) {
        std::vector<std::string> out;
        for (auto& [path, entry] : listed(provider))
            out.push_back(path);
        return out;
    }

    // Temporary files left anywhere below the remote folder, by relative
    // path (the clean-up of a failed upload is not waited for, so give it a
    // moment).
    std::vector<std::string> leftoverTemporaries(std::chrono::milliseconds patience) {
        const auto until = Clock::now() + patience;
        for (;;) {
            std::vector<std::string> names;
            std::error_code ec;
            for (const auto& e : fs::recursive_directory_iterator(serverPath(""), ec)) {
                if (e.path().filename().string().ends_with(".wendlemark-tmp"))
                    names.push_back(fs::relative(e.path(), serverPath("")).string());
            }
            if (names.empty() || Clock::now() >= until)
                return names;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    int counter_ = 0;
};

TEST_F(SftpProviderIntegrationTest, UploadReturnsTheTokenOfTheNextListing) {
    auto provider = makeProvider();
    const RemoteEntry up = uploadText(*provider, "hello.txt", "hello world!");
    EXPECT_EQ(up.relPath, "hello.txt");
    EXPECT_EQ(up.size, 12);
    ASSERT_TRUE(up.modifiedMs);
    const std::string token = "12:" + std::to_string(*up.modifiedMs / 1000);
    EXPECT_EQ(up.versionToken, token);
    EXPECT_FALSE(up.checksum);

    const auto entries = listed(*provider);
    ASSERT_EQ(entries.size(), 1u);
    const RemoteEntry& e = entries.at("hello.txt");
    EXPECT_EQ(e.size, 12);
    EXPECT_EQ(e.versionToken, token);
    EXPECT_EQ(e.modifiedMs, up.modifiedMs);
    EXPECT_FALSE(e.checksum);
    EXPECT_EQ(readFile(serverPath("hello.txt")), "hello world!");

    // A fresh provider (a later run) reports the same token.
    auto later = makeProvider();
    EXPECT_EQ(listed(*later).at("hello.txt").versionToken, token);
}

TEST_F(SftpProviderIntegrationTest, ListsNestedFilesButNoLinksOrSpecialFiles) {
    auto provider = makeProvider();
    uploadText(*provider, "a.txt", "a");
    uploadText(*provider, "d/b.txt", "bb");
    uploadText(*provider, "d/e/c.txt", "ccc");
    uploadText(*provider, ".wendlemark.txt", "a name that only begins like the metadata folder");
    fs::create_directories(serverPath("empty/inner"));
    fs::create_symlink("a.txt", serverPath("link.txt"));
    fs::create_directory_symlink("d", serverPath("dirlink"));
    fs::create_symlink("/etc/passwd", serverPath("d/outside"));
    ASSERT_EQ(::mkfifo(serverPath("d/pipe").c_str(), 0644), 0);

    const auto entries = listed(*provider);
    std::vector<std::string> paths;
    for (auto& [path, e] : entries)
        paths.push_back(path);
    EXPECT_THAT(paths, UnorderedElementsAre("a.txt", "d/b.txt", "d/e/c.txt", ".wendlemark.txt"));
    EXPECT_EQ(entries.at("d/e/c.txt").size, 3);
}

TEST_F(SftpProviderIntegrationTest, ListingOfAMissingRemoteFolderFailsNamingIt) {
    // As after the remote folder was renamed: read as empty, every synced
    // file would read as deleted remotely.
    auto provider = makeProvider();
    try {
        provider->list({});
        FAIL() << "a missing root must not list as empty";
    } catch (const RemoteRootMissingError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "PathNotFoundError: Remote folder does not exist, path = '" +
                      provider->config().remoteRoot() + "'");
    }
    EXPECT_FALSE(fs::exists(serverPath(""))) << "listing creates nothing";
}

TEST_F(SftpProviderIntegrationTest, AWideTreeListsWholeAndAnUnreadableFolderFailsIt) {
    // More folders than a listing reads at once, each with a file and a
    // subfolder holding another.
    std::set<std::string> expected;
    for (int i = 0; i < 80; ++i) {
        const std::string name = "f" + std::to_string(i);
        writeFile(serverPath(name + "/a.txt"), "a");
        writeFile(serverPath(name + "/sub/b.txt"), "bb");
        expected.insert(name + "/a.txt");
        expected.insert(name + "/sub/b.txt");
    }
    auto provider = makeProvider();
    const auto paths = listedPaths(*provider);
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), expected);

    // A folder the server refuses to open fails the whole listing rather
    // than reading as empty, and the requests still on the wire are dropped
    // cleanly: the next listing on the same connection is whole again.
    fs::permissions(serverPath("f41/sub"), fs::perms::none);
    try {
        provider->list({});
        FAIL() << "an unreadable folder must not list as empty";
    } catch (const SftpStatusError& e) {
        EXPECT_EQ(e.path(), provider->config().absolutePath("f41/sub"));
    }
    fs::permissions(serverPath("f41/sub"), fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
    const auto again = listedPaths(*provider);
    EXPECT_EQ(std::set<std::string>(again.begin(), again.end()), expected);
}

// A tree of many folders is read over more connections than the
// provider's own, on both servers: every file once, and a folder that
// cannot be read fails the whole listing whichever connection met it,
// after which the next listing is whole again.
TEST(SftpWideListingIntegrationTest, ManyFoldersAreReadOverSeveralConnections) {
    for (const std::string prefix : {"WENDLEMARK_SFTP", "WENDLEMARK_PROFTPD"}) {
        SCOPED_TRACE(prefix);
        const std::optional<testkit::SftpTestServer> server =
            testkit::SftpTestServer::fromEnvironment(prefix);
        WENDLEMARK_REQUIRE_SFTP_SERVER(server);
        const std::string folder = "wide-" + std::to_string(::getpid());
        const fs::path top = fs::path(server->basePath) / folder;
        std::set<std::string> expected;
        for (int i = 0; i < 1000; ++i) {
            const std::string name = "f" + std::to_string(i);
            writeFile(top / name / "a.txt", "a");
            writeFile(top / name / "sub" / "b.txt", "bb");
            expected.insert(name + "/a.txt");
            expected.insert(name + "/sub/b.txt");
        }
        // A key login: quick enough that the extra connections join a
        // listing of this size on a loaded machine too.
        SftpConfig::Fields fields = server->fields(folder);
        fields.password.reset();
        fields.privateKey = server->key("openssh");
        testkit::TempDir state;
        SftpProvider provider(SftpConfig(std::move(fields)),
                              (state.path() / "known_hosts").string(), server->trusting());
        const auto paths = [&] {
            std::set<std::string> out;
            for (const RemoteEntry& e : provider.list({}))
                EXPECT_TRUE(out.insert(e.relPath).second) << "listed twice: " << e.relPath;
            return out;
        };
        EXPECT_EQ(paths(), expected);
        EXPECT_GT(provider.connectionsOpened(), 1u);

        const std::string unreadable = "f877/sub";
        fs::permissions(top / unreadable, fs::perms::none);
        try {
            provider.list({});
            ADD_FAILURE() << "an unreadable folder must not list as empty";
        } catch (const SftpStatusError& e) {
            EXPECT_EQ(e.path(), provider.config().absolutePath(unreadable));
        }
        fs::permissions(top / unreadable, fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
        EXPECT_EQ(paths(), expected);
        provider.close();
        fs::remove_all(top);
    }
}

TEST_F(SftpProviderIntegrationTest, AListingDeeperThanTheLimitIsRefusedBeforeItGoesOn) {
    std::string deep;
    for (int i = 0; i < 257; ++i)
        deep += "d/";
    fs::create_directories(serverPath(deep + "e"));
    writeFile(serverPath(deep + "e/f.txt"), "too deep");
    auto provider = makeProvider();
    try {
        provider->list({});
        FAIL() << "expected a refusal";
    } catch (const StateError& e) {
        deep.pop_back();
        EXPECT_EQ(std::string(e.what()),
                  "Bad state: Remote listing contains unsafe paths, refusing to sync: " + deep);
    }
}

// The layout marker is written only where it is missing or holds anything
// but its content; one as it should be is left as it is, time and all.
TEST_F(SftpProviderIntegrationTest, TheLayoutMarkerIsWrittenOnlyWhenMissingOrWrong) {
    auto provider = makeProvider();
    const fs::path marker = serverPath(".wendlemark/format");
    provider->ensureLayoutVersion(1, {});
    EXPECT_EQ(readFile(marker), "1\n");

    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(25);
    fs::last_write_time(marker, old);
    provider->ensureLayoutVersion(1, {});
    EXPECT_EQ(fs::last_write_time(marker), old) << "a current marker is only read";

    const std::string wrongs[] = {"", "2\n", "1", "1\n and more", std::string(70000, '1')};
    for (const std::string& wrong : wrongs) {
        SCOPED_TRACE(wrong.size());
        writeFile(marker, wrong);
        fs::permissions(marker, fs::perms::all);
        provider->ensureLayoutVersion(1, {});
        EXPECT_EQ(readFile(marker), "1\n");
    }
}

TEST_F(SftpProviderIntegrationTest, StaleUploadTemporariesAreRemovedAndNothingElse) {
    auto provider = makeProvider();
    EXPECT_TRUE(provider->removeStaleTemporaryFiles(std::chrono::system_clock::now(), {}).empty())
        << "nothing was ever uploaded";
    provider->ensureLayoutVersion(1, {});
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(25);
    const std::string stale = ".wendlemark/upload-0123456789abcdef.wendlemark-tmp";
    const std::string fresh = ".wendlemark/upload-fedcba9876543210.wendlemark-tmp";
    const std::string foreign = ".wendlemark/notes.wendlemark-tmp";
    for (const std::string& path : {stale, fresh, foreign}) {
        writeFile(serverPath(path), "partial upload");
        if (path != fresh)
            fs::last_write_time(serverPath(path), old);
    }
    EXPECT_THAT(provider->removeStaleTemporaryFiles(
                    std::chrono::system_clock::now() - std::chrono::hours(24), {}),
                ::testing::ElementsAre(stale));
    EXPECT_FALSE(fs::exists(serverPath(stale)));
    EXPECT_TRUE(fs::exists(serverPath(fresh)));
    EXPECT_TRUE(fs::exists(serverPath(foreign)));
    EXPECT_EQ(readFile(serverPath(".wendlemark/format")), "1\n");
}

TEST_F(SftpProviderIntegrationTest, UploadCreatesEveryMissingFolderFromTheTop) {
    ASSERT_FALSE(fs::exists(serverPath("")));
    auto provider = makeProvider();
    uploadText(*provider, "a/b/c.txt", "deep");
    EXPECT_EQ(readFile(serverPath("a/b/c.txt")), "deep");
    uploadText(*provider, "a/b/d.txt", "sibling");

    // A provider that knows no folder yet meets them all existing.
    auto later = makeProvider();
    uploadText(*later, "a/b/e.txt", "again");
    EXPECT_THAT(listedPaths(*later), UnorderedElementsAre("a/b/c.txt", "a/b/d.txt", "a/b/e.txt"));
}

// Below a folder the listing reported or the provider made, a folder the
// listing lacks is made without asking first; one that another client made
// since the listing takes the upload all the same.
TEST_F(SftpProviderIntegrationTest, AFolderBelowAKnownOneIsMadeWithoutAStatFirst) {
    uploadText(*makeProvider(), "top.txt", "root made");
    auto provider = makeProvider();
    EXPECT_THAT(listedPaths(*provider), UnorderedElementsAre("top.txt"));
    fs::create_directory(serverPath("made-meanwhile"));
    fs::permissions(serverPath("made-meanwhile"), fs::perms::all);
    const std::uint64_t stats = provider->requestsSent(sftp_protocol::kStat);
    const std::uint64_t mkdirs = provider->requestsSent(sftp_protocol::kMkdir);
    uploadText(*provider, "new/deeper/a.txt", "two new folders");
    uploadText(*provider, "made-meanwhile/b.txt", "an existing folder");
    uploadText(*provider, "new/deeper/c.txt", "a known folder");
    EXPECT_EQ(provider->requestsSent(sftp_protocol::kStat) - stats, 0u);
    EXPECT_EQ(provider->requestsSent(sftp_protocol::kMkdir) - mkdirs, 3u);
    EXPECT_EQ(readFile(serverPath("new/deeper/a.txt")), "two new folders");
    EXPECT_EQ(readFile(serverPath("made-meanwhile/b.txt")), "an existing folder");
    EXPECT_THAT(listedPaths(*provider),
                UnorderedElementsAre("top.txt", "new/deeper/a.txt", "made-meanwhile/b.txt",
                                     "new/deeper/c.txt"));
}

TEST_F(SftpProviderIntegrationTest, UploadRefusedByTheServerFailsWithItsStatus) {
    auto provider = makeProvider();
    uploadText(*provider, "plain", "a file where a folder is needed");
    const auto file = localFile("x");
    HashingFileSource source(testkit::openForRead(file), "plain/child.txt", 1);
    try {
        provider->upload(source, {});
        FAIL() << "uploaded below a file";
    } catch (const SftpStatusError& e) {
        EXPECT_FALSE(provider->isTransientError(e));
        EXPECT_THAT(e.what(), HasSubstr("SftpStatusError: "));
    }
    EXPECT_EQ(readFile(serverPath("plain")), "a file where a folder is needed");
}

// Replacing goes through a temporary file that is renamed over the target;
// none is left behind, and the bytes on the server are the new ones.
TEST_F(SftpProviderIntegrationTest, UploadReplacesThroughATemporaryFileAndLeavesNone) {
    auto provider = makeProvider();
    uploadText(*provider, "data.bin", randomContent(3 * kMiB + 17, 1));
    const std::string second = randomContent(kMiB, 2);
    const RemoteEntry e2 = uploadText(*provider, "data.bin", second);
    EXPECT_EQ(e2.size, static_cast<std::int64_t>(second.size()));
    EXPECT_EQ(readFile(serverPath("data.bin")), second);

    const RemoteEntry empty = uploadText(*provider, "empty", "");
    EXPECT_EQ(empty.versionToken->substr(0, 2), "0:");
    EXPECT_TRUE(leftoverTemporaries(std::chrono::milliseconds(0)).empty());
}

TEST_F(SftpProviderIntegrationTest, ReplacingWorksWithoutThePosixRenameExtension) {
    SftpProvider::Options options;
    options.usePosixRename = false;
    auto provider = makeProvider(server->fields(folder), options);
    uploadText(*provider, "f.txt", "one");
    const RemoteEntry e = uploadText(*provider, "f.txt", "second");
    EXPECT_EQ(readFile(serverPath("f.txt")), "second");
    EXPECT_EQ(listed(*provider).at("f.txt").versionToken, e.versionToken);
}

// OpenSSH answers a rename across file systems with status 4, the code it
// also gives for an existing target. A folder that is a mount point on the
// server takes uploads and replacements like any other, with or without the
// posix-rename extension, and the file it holds is never lost on the way.
TEST_F(SftpProviderIntegrationTest, AFolderOnAnotherFileSystemTakesUploadsAndReplacements) {
    for (const bool posixRename : {true, false}) {
        SCOPED_TRACE(posixRename ? "posix-rename" : "plain rename");
        const std::string dir = posixRename ? "posix" : "plain";
        fs::create_directories(serverPath(""));
        fs::permissions(serverPath(""), fs::perms::all);
        ScratchMount mount;
        if (!mount.tmpfs(serverPath(dir), server->basePath))
            GTEST_SKIP() << mount.error();
        SftpProvider::Options options;
        options.usePosixRename = posixRename;
        auto provider = makeProvider(server->fields(folder), options);

        const auto contentAt = [&](const std::string& relPath) {
            return fs::exists(serverPath(relPath)) ? readFile(serverPath(relPath)) : "(missing)";
        };
        writeFile(serverPath(dir + "/kept.txt"), "the file on the server");
        RemoteEntry replaced;
        EXPECT_NO_THROW(replaced = uploadText(*provider, dir + "/kept.txt", "its second version"));
        EXPECT_EQ(contentAt(dir + "/kept.txt"), "its second version");
        EXPECT_NO_THROW(uploadText(*provider, dir + "/new.txt", "a new file"));
        EXPECT_EQ(contentAt(dir + "/new.txt"), "a new file");

        const auto entries = listed(*provider);
        ASSERT_TRUE(entries.count(dir + "/kept.txt"));
        EXPECT_EQ(entries.at(dir + "/kept.txt").versionToken, replaced.versionToken);
        EXPECT_TRUE(leftoverTemporaries(std::chrono::seconds(3)).empty());
    }
}

// A target no rename can replace (a file mounted over its name) is written
// in place, as the bytes cannot reach it any other way.
TEST_F(SftpProviderIntegrationTest, ATargetNoRenameCanReplaceIsWrittenInPlace) {
    for (const bool posixRename : {true, false}) {
        SCOPED_TRACE(posixRename ? "posix-rename" : "plain rename");
        const std::string name = posixRename ? "posix.txt" : "plain.txt";
        auto provider = makeProvider(server->fields(folder), [&] {
            SftpProvider::Options options;
            options.usePosixRename = posixRename;
            return options;
        }());
        uploadText(*provider, name, "the old content");
        const fs::path outside = local.path() / ("mounted-" + name);
        writeFile(outside, "the old content");
        fs::permissions(outside, fs::perms::all);
        ScratchMount mount;
        if (!mount.bind(outside, serverPath(name)))
            GTEST_SKIP() << mount.error();

        RemoteEntry entry;
        EXPECT_NO_THROW(entry = uploadText(*provider, name, "the new content"));
        EXPECT_EQ(readFile(outside), "the new content");
        EXPECT_EQ(entry.size, 15);
        EXPECT_EQ(listed(*provider).at(name).versionToken, entry.versionToken);
        EXPECT_TRUE(leftoverTemporaries(std::chrono::seconds(3)).empty());
    }
}

// What a replacement on a server without posix-rename leaves when it is cut
// short: the file moved aside goes back to its name before anything reads
// the listing, and the provider's own files are never listed, and go once
// stale.
TEST_F(SftpProviderIntegrationTest, WhatAnInterruptedReplacementLeavesIsRepairedAndCleanedUp) {
    auto provider = makeProvider();
    uploadText(*provider, "d/b.txt", "replaced, but its previous file stayed");
    // Cut short between the two renames: a.txt is moved aside, the new bytes
    // are not yet in its place.
    writeFile(serverPath("d/a.txt.replaced-0123456789abcdef.wendlemark-tmp"), "the user's file");
    writeFile(serverPath("d/a.txt.upload-1111111111111111.wendlemark-tmp"), "the new bytes");
    // Cut short before removing the previous file.
    writeFile(serverPath("d/b.txt.replaced-2222222222222222.wendlemark-tmp"), "the old b");

    const auto entries = listed(*provider);
    EXPECT_THAT(listedPaths(*provider), UnorderedElementsAre("d/a.txt", "d/b.txt"));
    EXPECT_EQ(readFile(serverPath("d/a.txt")), "the user's file");
    EXPECT_EQ(entries.at("d/a.txt").size, 15);
    EXPECT_EQ(download(*provider, "d/a.txt"), "the user's file");

    EXPECT_TRUE(provider
                    ->removeStaleTemporaryFiles(
                        std::chrono::system_clock::now() - std::chrono::hours(24), {})
                    .empty())
        << "nothing is stale yet";
    EXPECT_THAT(provider->removeStaleTemporaryFiles(
                    std::chrono::system_clock::now() + std::chrono::hours(1), {}),
                UnorderedElementsAre("d/a.txt.upload-1111111111111111.wendlemark-tmp",
                                     "d/b.txt.replaced-2222222222222222.wendlemark-tmp"));
    EXPECT_TRUE(leftoverTemporaries(std::chrono::milliseconds(0)).empty());
    EXPECT_EQ(readFile(serverPath("d/b.txt")), "replaced, but its previous file stayed");
}

TEST_F(SftpProviderIntegrationTest, FailedUploadLeavesTheTargetUntouched) {
    auto provider = makeProvider();
    uploadText(*provider, "keep.txt", "original");

    // The file turns out shorter than announced: the read fails at its end,
    // after most bytes were already sent.
    const std::string content = randomContent(2 * kMiB, 3);
    const auto file = localFile(content);
    HashingFileSource shorter(testkit::openForRead(file), "keep.txt",
                              static_cast<std::int64_t>(content.size()) + 10);
    EXPECT_THROW(provider->upload(shorter, {}), FileSystemError);
    EXPECT_FALSE(shorter.md5());
    EXPECT_EQ(readFile(serverPath("keep.txt")), "original");

    HashingFileSource longer(testkit::openForRead(file), "keep.txt",
                             static_cast<std::int64_t>(content.size()) - 10);
    EXPECT_THROW(provider->upload(longer, {}), FileSystemError);
    EXPECT_EQ(readFile(serverPath("keep.txt")), "original");

    EXPECT_THAT(listedPaths(*provider), UnorderedElementsAre("keep.txt"));
    EXPECT_TRUE(leftoverTemporaries(std::chrono::seconds(3)).empty());
}

// The fstat and the close follow the last write without waiting for it, so
// a write the server refuses (a full file system) fails while they are
// already on their way; the upload fails with the write's status and no
// rename is ever sent, whether the file is small (one write, answered behind
// nothing) or spans several windows.
TEST_F(SftpProviderIntegrationTest, AWriteRefusedBehindItsCloseLeavesTheTargetUntouched) {
    for (const bool posixRename : {true, false}) {
        SCOPED_TRACE(posixRename ? "posix-rename" : "plain rename");
        const std::string dir = posixRename ? "posix" : "plain";
        fs::create_directories(serverPath(""));
        fs::permissions(serverPath(""), fs::perms::all);
        ScratchMount mount;
        if (!mount.tmpfs(serverPath(dir), server->basePath))
            GTEST_SKIP() << mount.error();
        SftpProvider::Options options;
        options.usePosixRename = posixRename;
        auto provider = makeProvider(server->fields(folder), options);
        uploadText(*provider, dir + "/keep.txt", "the original");
        // What the 4 MiB file system has left is taken, but for less than a page.
        {
            std::ofstream filler(serverPath(dir + "/filler"), std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
                filler.flush();
        }
        for (const std::size_t size : {std::size_t{40000}, 3 * kMiB}) {
            SCOPED_TRACE(size);
            const std::string content = randomContent(size, 5);
            const auto file = localFile(content);
            HashingFileSource source(testkit::openForRead(file), dir + "/keep.txt",
                                     static_cast<std::int64_t>(size));
            try {
                provider->upload(source, {});
                FAIL() << "uploaded onto a full file system";
            } catch (const SftpStatusError& e) {
                EXPECT_FALSE(provider->isTransientError(e));
            }
            EXPECT_EQ(readFile(serverPath(dir + "/keep.txt")), "the original");
        }
        fs::remove(serverPath(dir + "/filler"));
        EXPECT_TRUE(leftoverTemporaries(std::chrono::seconds(3)).empty());
        // The connection goes on as before.
        EXPECT_NO_THROW(uploadText(*provider, dir + "/keep.txt", "its second version"));
        EXPECT_EQ(readFile(serverPath(dir + "/keep.txt")), "its second version");
    }
}

TEST_F(SftpProviderIntegrationTest, KilledUploadLeavesTheTargetUntouched) {
    {
        auto provider = makeProvider();
        uploadText(*provider, "big.bin", "original content");
    }  // no provider thread may be running across fork()
    const std::string content = randomContent(32 * kMiB, 4);
    const auto file = localFile(content);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        try {
            auto provider = makeProvider();
            bool told = false;
            HashingFileSource source(testkit::openForRead(file), "big.bin",
                                     static_cast<std::int64_t>(content.size()),
                                     [&](std::int64_t bytes) {
                                         if (told || bytes < static_cast<std::int64_t>(8 * kMiB)) {
                                             return;
                                         }
                                         told = true;
                                         [[maybe_unused]] auto n = ::write(ready[1], "x", 1);
                                         for (;;)
                                             ::pause();  // until killed, mid-upload
                                     });
            provider->upload(source, {});
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(ready[1]);
    char byte = 0;
    const ssize_t n = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(n, 1) << "the uploading process ended before it was killed";

    auto provider = makeProvider();
    EXPECT_EQ(download(*provider, "big.bin"), "original content");
    const auto entries = listed(*provider);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.at("big.bin").size, 16);
    // The bytes that did arrive went to a temporary file the listing never shows.
    const auto temporaries = leftoverTemporaries(std::chrono::milliseconds(0));
    ASSERT_EQ(temporaries.size(), 1u);
    EXPECT_GE(fs::file_size(serverPath(temporaries[0])), 4 * kMiB);
}

TEST_F(SftpProviderIntegrationTest, EightOverlappingUploadsIntoOneNewFolder) {
    auto provider = makeProvider();
    constexpr int kThreads = 8;
    std::vector<std::string> contents;
    std::vector<fs::path> files;
    for (int i = 0; i < kThreads; ++i) {
        contents.push_back(randomContent(kMiB + static_cast<std::size_t>(i) * 4099, 10 + i));
        files.push_back(localFile(contents.back()));
    }
    std::vector<RemoteEntry> results(kThreads);
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            try {
                HashingFileSource source(testkit::openForRead(files[i]),
                                         "new/deeper/f" + std::to_string(i) + ".bin",
                                         static_cast<std::int64_t>(contents[i].size()));
                results[i] = provider->upload(source, {});
                if (source.md5() != testkit::md5OfPath(files[i]))
                    errors[i] = "md5 differs";
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(errors[i], "") << "upload " << i;

    const auto entries = listed(*provider);
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kThreads));
    for (int i = 0; i < kThreads; ++i) {
        const std::string rel = "new/deeper/f" + std::to_string(i) + ".bin";
        EXPECT_EQ(entries.at(rel).versionToken, results[i].versionToken) << rel;
        EXPECT_EQ(readFile(serverPath(rel)), contents[i]) << rel;
    }

    // And eight overlapping downloads of them.
    std::vector<std::string> downloaded(kThreads);
    threads.clear();
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            try {
                downloaded[i] = download(*provider, "new/deeper/f" + std::to_string(i) + ".bin");
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(errors[i], "");
        EXPECT_TRUE(downloaded[i] == contents[i]) << "download " << i << " differs";
    }
}

// A download told the size the listing gave asks for no more than that size
// needs: the file's chunks and the one read that finds its end, where the
// usual window asks for sixteen chunks of 64 KiB whatever the file holds.
// A file that is no longer the size listed still arrives whole.
TEST_F(SftpProviderIntegrationTest, ADownloadOfAListedSizeReadsNoFurtherAheadThanTheFile) {
    auto provider = makeProvider();
    auto fetch = [&](const std::string& relPath, std::int64_t listedSize) {
        std::string out;
        provider->openDownloadOfSize(
            relPath, listedSize, [&](const char* data, std::size_t n) { out.append(data, n); }, {});
        return out;
    };
    struct Case {
        const char* situation;
        std::size_t size;
        std::int64_t listed;
        std::uint64_t reads;  // 0: not counted
    };
    const Case cases[] = {
        {"an empty file: the read that finds the end", 0, 0, 1},
        {"10 KiB: its bytes and the end", 10 * 1024, 10 * 1024, 2},
        {"one chunk exactly: the chunk and the end", 64 * 1024, 64 * 1024, 2},
        {"1 MiB: the usual window of sixteen chunks, and the end", kMiB, kMiB, 17},
        {"grown to 300 KiB since it was listed at 10 KiB", 300 * 1024, 10 * 1024, 0},
        {"shrunk to 4 KiB since it was listed at 10 KiB", 4 * 1024, 10 * 1024, 0},
    };
    int seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        const std::string relPath = "sized-" + std::to_string(seed) + ".bin";
        const std::string content = randomContent(c.size, ++seed);
        uploadText(*provider, relPath, content);
        const std::uint64_t before = provider->requestsSent(sftp_protocol::kRead);
        EXPECT_TRUE(fetch(relPath, c.listed) == content) << "the content differs";
        if (c.reads != 0) {
            EXPECT_EQ(provider->requestsSent(sftp_protocol::kRead) - before, c.reads);
        }
    }
}

TEST_F(SftpProviderIntegrationTest, DownloadOfAMissingFileFailsWithNoSuchFile) {
    auto provider = makeProvider();
    try {
        download(*provider, "missing.txt");
        FAIL() << "downloaded a missing file";
    } catch (const SftpStatusError& e) {
        EXPECT_EQ(e.code(), 2u);
        EXPECT_THAT(e.what(), HasSubstr("No such file"));
        EXPECT_FALSE(provider->isTransientError(e));
    }
}

TEST_F(SftpProviderIntegrationTest, CancelledTransfersStopWithinASecondAndTheConnectionLivesOn) {
    auto provider = makeProvider();
    const std::string content = randomContent(64 * kMiB, 5);
    const auto file = localFile(content);

    std::stop_source uploadStop;
    Clock::time_point requested;
    HashingFileSource source(
        testkit::openForRead(file), "big.bin", static_cast<std::int64_t>(content.size()),
        [&](std::int64_t bytes) {
            if (bytes >= static_cast<std::int64_t>(kMiB) && !uploadStop.stop_requested()) {
                requested = Clock::now();
                uploadStop.request_stop();
            }
        });
    EXPECT_THROW(provider->upload(source, uploadStop.get_token()), CancelledError);
    EXPECT_LT(Clock::now() - requested, std::chrono::seconds(1));
    EXPECT_FALSE(fs::exists(serverPath("big.bin")));

    uploadText(*provider, "big.bin", content);
    std::stop_source downloadStop;
    std::size_t received = 0;
    EXPECT_THROW(provider->openDownload(
                     "big.bin",
                     [&](const char*, std::size_t n) {
                         received += n;
                         if (received >= kMiB && !downloadStop.stop_requested()) {
                             requested = Clock::now();
                             downloadStop.request_stop();
                         }
                     },
                     downloadStop.get_token()),
                 CancelledError);
    EXPECT_LT(Clock::now() - requested, std::chrono::seconds(1));
    EXPECT_LT(received, content.size());

    EXPECT_EQ(download(*provider, "big.bin").size(), content.size());
    EXPECT_TRUE(leftoverTemporaries(std::chrono::seconds(3)).empty());
}

}  // namespace
}  // namespace wendlemark
