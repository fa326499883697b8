/*
 * Tests file operations addressed by paths relative to one root folder: renaming, removing,
 * opening for reading and downloading into place. Several tests put symbolic links in the root
 * that lead to a second temporary directory, then check that nothing behind them is read, changed
 * or deleted. A download collects its bytes in a temporary file beside the target and commit()
 * moves them onto it, so the old content survives until then; a download dropped earlier takes its
 * temporary file with it.
 */
#include "local/local_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "local/temporary_name.h"
#include "testkit/testkit.h"
#include "util/errors.h"
#include "util/md5.h"
#include "util/utf8.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testkit::TempDir;

// These 15 bytes count against the 255-byte limit on a file name.
constexpr std::string_view kSuffix = ".wendlemark-tmp";

TEST(LocalFolderTest, TemporaryNamesStayWithinTheNameLimit) {
    EXPECT_EQ(temporaryNameFor("a.txt"), "a.txt.wendlemark-tmp");
    const std::string fits(240, 'x');  // 240 + 15 = 255 bytes: the longest plain name
    EXPECT_EQ(temporaryNameFor(fits), fits + std::string(kSuffix));

    // 125 characters of two bytes each make 250 bytes, too long once the suffix is added. A cut at
    // an odd offset would split a character.
    std::string wide;
    for (int i = 0; i < 125; ++i)
        wide += "\xc3\xa4";
    // 241 bytes is the shortest length that no longer fits, since 241 + 15 = 256.
    const std::string names[] = {std::string(241, 'x'), std::string(255, 'y'), wide,
                                 std::string(230, 'z') + "-first.txt",
                                 std::string(230, 'z') + "-second.txt"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string temp = temporaryNameFor(name);
        EXPECT_LE(temp.size(), 255u);
        EXPECT_TRUE(temp.ends_with(kSuffix)) << "the scan must still ignore it";
        EXPECT_EQ(temp.substr(0, 200), name.substr(0, 200)) << "recognisable from its prefix";
        EXPECT_TRUE(utf8::isValid(temp)) << "never cut inside a character";
        EXPECT_EQ(temporaryNameFor(name), temp) << "the same name every time";
    }
    // Both names start with the same 230 letters and a dash, yet they must not share a temporary
    // file.
    EXPECT_NE(temporaryNameFor(names[3]), temporaryNameFor(names[4]));
}

TEST(LocalFolderTest, RenameNeverReplacesAnExistingFile) {
    TempDir root;
    testkit::writeFile(root / "a.txt", "mine");
    testkit::writeFile(root / "taken.txt", "other");
    const LocalFolder folder(root.str());
    // A taken target is an ordinary result, not an exception, and both files stay as they were.
    EXPECT_EQ(folder.renameNoReplace("a.txt", "taken.txt"), LocalFolder::RenameResult::targetTaken);
    EXPECT_EQ(testkit::readFile(root / "taken.txt"), "other");
    // The folder sub does not exist yet; the rename creates it.
    EXPECT_EQ(folder.renameNoReplace("a.txt", "sub/copy.txt"), LocalFolder::RenameResult::renamed);
    EXPECT_EQ(testkit::readFile(root / "sub/copy.txt"), "mine");
    // The previous step moved a.txt away. A missing parent folder, as in the next check, counts
    // the same as a missing file.
    EXPECT_EQ(folder.renameNoReplace("a.txt", "x.txt"), LocalFolder::RenameResult::sourceMissing);
    EXPECT_EQ(folder.renameNoReplace("missing/a.txt", "x.txt"),
              LocalFolder::RenameResult::sourceMissing);
}

TEST(LocalFolderTest, ARenameThatReplacesMovesOnlyRegularFilesAndNeverThroughALink) {
    TempDir root;
    TempDir outside;
    testkit::writeFile(root / "copy.txt", "mine");
    testkit::writeFile(root / "a.txt", "theirs");
    testkit::writeFile(outside / "secret.txt", "outside");
    fs::create_directory(root / "folder");
    fs::create_directory_symlink(outside.path(), root / "linked");
    fs::create_symlink(outside / "secret.txt", root / "file-link");
    const LocalFolder folder(root.str());

    EXPECT_TRUE(folder.renameReplacing("copy.txt", "a.txt"));
    EXPECT_EQ(testkit::readFile(root / "a.txt"), "mine");
    EXPECT_FALSE(fs::exists(root / "copy.txt"));
    // A missing source gives false and not an exception.
    EXPECT_FALSE(folder.renameReplacing("copy.txt", "a.txt")) << "nothing left to move";
    EXPECT_FALSE(folder.renameReplacing("missing/copy.txt", "a.txt"));
    EXPECT_TRUE(folder.renameReplacing("a.txt", "new/b.txt")) << "parents are made";
    EXPECT_EQ(testkit::readFile(root / "new/b.txt"), "mine");

    testkit::writeFile(root / "c.txt", "c");
    // The first two targets are refused for what they are, the third for the link on the way to
    // it.
    const std::pair<const char*, const char*> refusals[] = {
        {"folder", "Refusing to replace something that is not a regular file"},
        {"file-link", "Refusing to replace something that is not a regular file"},
        {"linked/secret.txt", "Refusing to write below a symbolic link"},
    };
    for (const auto& [target, text] : refusals) {
        SCOPED_TRACE(target);
        try {
            folder.renameReplacing("c.txt", target);
            FAIL() << "expected a refusal";
        } catch (const FileSystemError& error) {
            EXPECT_THAT(error.what(), HasSubstr(text));
        }
        // The refusal comes before anything moves, so the source is still in place for the next
        // round.
        EXPECT_EQ(testkit::readFile(root / "c.txt"), "c");
    }
    EXPECT_EQ(testkit::readFile(outside / "secret.txt"), "outside");
    // A plain rename(2) would replace the link itself and leave the outside file alone, so
    // checking that file's content is not enough.
    EXPECT_TRUE(fs::is_symlink(root / "file-link"));
    // The source side is held to the same rules: neither a link nor a file reached through one may
    // be moved.
    EXPECT_THROW(folder.renameReplacing("file-link", "c.txt"), FileSystemError);
    EXPECT_THROW(folder.renameReplacing("linked/secret.txt", "c.txt"), FileSystemError);
    EXPECT_EQ(testkit::readFile(root / "c.txt"), "c");
    EXPECT_TRUE(fs::exists(outside / "secret.txt"));
}

TEST(LocalFolderTest, AbandonedDownloadLeavesNothingAndCommitReplacesTheTarget) {
    TempDir root;
    testkit::writeFile(root / "d/f.txt", "old");
    const LocalFolder folder(root.str());
    {
        // This download goes out of scope without commit(), and its destruction must remove the
        // temporary file.
        LocalFolder::Download download = folder.beginDownload("d/f.txt");
        download.write("partial", 7);
        EXPECT_TRUE(fs::exists(root / "d/f.txt.wendlemark-tmp"));
    }
    EXPECT_FALSE(fs::exists(root / "d/f.txt.wendlemark-tmp"));
    EXPECT_EQ(testkit::readFile(root / "d/f.txt"), "old");

    LocalFolder::Download download = folder.beginDownload("d/f.txt");
    download.write("new ", 4);
    download.write("content", 7);
    // The size is the sum of both writes, 4 + 7 = 11.
    const LocalFileFacts facts = download.commit();
    EXPECT_EQ(facts.size, 11);
    // The hash can still be asked for after the commit.
    EXPECT_EQ(download.md5(), Md5::ofBytes("new content", 11)) << "hashed on the way";
    EXPECT_EQ(testkit::readFile(root / "d/f.txt"), "new content");
    EXPECT_FALSE(fs::exists(root / "d/f.txt.wendlemark-tmp"));
}

TEST(LocalFolderTest, RemovesFilesButNeverFoldersAndNothingBelowALink) {
    TempDir root;
    TempDir outside;
    testkit::writeFile(root / "f.txt", "x");
    fs::create_directory(root / "folder");
    testkit::writeFile(outside / "g.txt", "outside");
    fs::create_directory_symlink(outside.path(), root / "link");
    const LocalFolder folder(root.str());
    EXPECT_TRUE(folder.removeFile("f.txt"));
    EXPECT_FALSE(folder.removeFile("f.txt")) << "already gone";
    // Missing parent folders also count as already gone.
    EXPECT_FALSE(folder.removeFile("no/such/file"));
    EXPECT_THROW(folder.removeFile("folder"), FileSystemError);
    EXPECT_TRUE(fs::is_directory(root / "folder"));
    try {
        folder.removeFile("link/g.txt");
        FAIL() << "expected a refusal";
    } catch (const FileSystemError& error) {
        EXPECT_THAT(error.what(), HasSubstr("Refusing to delete below a symbolic link"));
    }
    EXPECT_TRUE(fs::exists(outside / "g.txt"));
    // The refusal comes from beginDownload itself, before a byte could be written.
    EXPECT_THROW(folder.beginDownload("link/new.txt"), FileSystemError);
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    // A path that climbs out of the root is a bad argument, reported apart from file system
    // errors.
    EXPECT_THROW(folder.beginDownload("../escape.txt"), ArgumentError);

    // A link itself is removed, never what it points to.
    EXPECT_TRUE(folder.removeFile("link"));
    // symlink_status looks at the link itself; a plain exists(path) would follow it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link")));
    EXPECT_TRUE(fs::exists(outside / "g.txt"));
}

TEST(LocalFolderTest, ReadsNeverPassThroughALink) {
    TempDir root;
    TempDir outside;
    testkit::writeFile(root / "d/f.txt", "inside");
    testkit::writeFile(outside / "secret.txt", "outside");
    fs::create_directory_symlink(outside.path(), root / "linked");
    fs::create_symlink(outside / "secret.txt", root / "file-link");
    // Opening a FIFO for reading normally waits for a writer. There is none here, so openRead has
    // to refuse without blocking.
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    const LocalFolder folder(root.str());

    const LocalReadFile file = folder.openRead("d/f.txt");
    EXPECT_EQ(file.facts().size, 6);
    EXPECT_EQ(md5OfFile(file), Md5::ofBytes("inside", 6));
    // The open file stays what was opened, whatever happens to its name.
    fs::rename(root / "d", root / "d-away");
    fs::create_directory_symlink(outside.path(), root / "d");
    // The path d/f.txt now leads into the outside folder, which has no f.txt, so the hash can come
    // only from the file opened earlier. It also shows that hashing twice starts from the
    // beginning each time.
    EXPECT_EQ(md5OfFile(file), Md5::ofBytes("inside", 6));

    // The entry below d is refused because d was a real folder at first and has just been swapped
    // for a link.
    const std::pair<const char*, const char*> refusals[] = {
        {"linked/secret.txt", "Refusing to read below a symbolic link"},
        {"d/secret.txt", "Refusing to read below a symbolic link"},
        {"file-link", "Refusing to read a symbolic link"},
        {"fifo", "Not a regular file"},
    };
    for (const auto& [relPath, text] : refusals) {
        SCOPED_TRACE(relPath);
        try {
            folder.openRead(relPath);
            FAIL() << "expected a refusal";
        } catch (const FileSystemError& error) {
            EXPECT_THAT(error.what(), HasSubstr(text));
        }
    }
    // A missing path has its own error type, so callers can tell it from a refusal.
    EXPECT_THROW(folder.openRead("no/such/file"), PathNotFoundError);
}

TEST(LocalFolderTest, ADownloadMustDeliverExactlyTheExpectedSize) {
    TempDir root;
    testkit::writeFile(root / "f.txt", "old");
    const LocalFolder folder(root.str());
    {
        // The second argument is the exact size to expect; a download begun without it can commit
        // whatever was written.
        LocalFolder::Download longer = folder.beginDownload("f.txt", 5);
        longer.write("12345", 5);
        EXPECT_THROW(longer.write("6", 1), DownloadSizeError) << "stops as soon as it passes";
        // The byte that was too many is not counted.
        EXPECT_EQ(longer.bytesWritten(), 5);
    }
    {
        LocalFolder::Download shorter = folder.beginDownload("f.txt", 5);
        shorter.write("123", 3);
        // Too few bytes can only be judged here, since until the commit more could still arrive.
        EXPECT_THROW(shorter.commit(), DownloadSizeError);
    }
    // Neither failed download touched the target.
    EXPECT_EQ(testkit::readFile(root / "f.txt"), "old");
    EXPECT_FALSE(fs::exists(root / "f.txt.wendlemark-tmp"));

    LocalFolder::Download exact = folder.beginDownload("f.txt", 5);
    exact.write("12345", 5);
    // Ends the writing and makes the hash available while the target still holds its old content,
    // so a caller can compare the hash before commit() replaces the file.
    exact.complete();
    EXPECT_EQ(exact.md5(), Md5::ofBytes("12345", 5)) << "known before the target is touched";
    EXPECT_EQ(testkit::readFile(root / "f.txt"), "old");
    EXPECT_EQ(exact.commit().size, 5);
    EXPECT_EQ(testkit::readFile(root / "f.txt"), "12345");
}

}  // namespace
}  // namespace wendlemark
