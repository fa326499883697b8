#include "apply/local_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testkit/testkit.h"
#include "util/errors.h"
#include "util/md5.h"
#include "util/utf8.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testkit::TempDir;

constexpr std::string_view kSuffix = ".wendlemark-tmp";

TEST(LocalFolderTest, TemporaryNamesStayWithinTheNameLimit) {
    EXPECT_EQ(temporaryNameFor("a.txt"), "a.txt.wendlemark-tmp");
    const std::string fits(240, 'x');  // 240 + 15 = 255 bytes: the longest plain name
    EXPECT_EQ(temporaryNameFor(fits), fits + std::string(kSuffix));

    std::string wide;
    for (int i = 0; i < 125; ++i)
        wide += "\xc3\xa4";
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
    EXPECT_NE(temporaryNameFor(names[3]), temporaryNameFor(names[4]));
}

TEST(LocalFolderTest, RenameNeverReplacesAnExistingFile) {
    TempDir root;
    testkit::writeFile(root / "a.txt", "mine");
    testkit::writeFile(root / "taken.txt", "other");
    const LocalFolder folder(root.str());
    EXPECT_EQ(folder.renameNoReplace("a.txt", "taken.txt"), LocalFolder::RenameResult::targetTaken);
    EXPECT_EQ(testkit::readFile(root / "taken.txt"), "other");
    EXPECT_EQ(folder.renameNoReplace("a.txt", "sub/copy.txt"), LocalFolder::RenameResult::renamed);
    EXPECT_EQ(testkit::readFile(root / "sub/copy.txt"), "mine");
    EXPECT_EQ(folder.renameNoReplace("a.txt", "x.txt"), LocalFolder::RenameResult::sourceMissing);
    EXPECT_EQ(folder.renameNoReplace("missing/a.txt", "x.txt"),
              LocalFolder::RenameResult::sourceMissing);
}

TEST(LocalFolderTest, AbandonedDownloadLeavesNothingAndCommitReplacesTheTarget) {
    TempDir root;
    testkit::writeFile(root / "d/f.txt", "old");
    const LocalFolder folder(root.str());
    {
        LocalFolder::Download download = folder.beginDownload("d/f.txt");
        download.write("partial", 7);
        EXPECT_TRUE(fs::exists(root / "d/f.txt.wendlemark-tmp"));
    }
    EXPECT_FALSE(fs::exists(root / "d/f.txt.wendlemark-tmp"));
    EXPECT_EQ(testkit::readFile(root / "d/f.txt"), "old");

    LocalFolder::Download download = folder.beginDownload("d/f.txt");
    download.write("new ", 4);
    download.write("content", 7);
    const LocalFileFacts facts = download.commit();
    EXPECT_EQ(facts.size, 11);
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
    EXPECT_THROW(folder.beginDownload("link/new.txt"), FileSystemError);
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    EXPECT_THROW(folder.beginDownload("../escape.txt"), ArgumentError);
}

}  // namespace
}  // namespace wendlemark
