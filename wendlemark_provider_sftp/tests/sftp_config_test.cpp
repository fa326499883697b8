#include "sftp/sftp_config.h"

#include <gtest/gtest.h>

#include "util/errors.h"

namespace wendlemark {
namespace {

SftpConfig make(const std::string& basePath, const std::string& prefix) {
    SftpConfig::Fields f;
    f.host = "nas";
    f.username = "me";
    f.password = "pw";
    f.basePath = basePath;
    f.folderPrefix = prefix;
    return SftpConfig(std::move(f));
}

TEST(SftpConfigTest, NormalisesTheBasePathAndTheFolderPrefix) {
    struct Case {
        std::string basePath, prefix, wantBase, wantPrefix;
    };
    const Case cases[] = {
        {"", "", "/", ""},
        {"/", "  ", "/", ""},
        {"//", "///", "/", ""},
        {"home/you/", "photos", "/home/you", "photos"},
        {"/a//b/", " /photos//2024/ ", "/a/b", "photos/2024"},
        {"/srv/", "\tx\n", "/srv", "x"},
        // Only empty segments go; dots and inner blanks are names like any other.
        {"/a/./b", "a/../b", "/a/./b", "a/../b"},
        {"/my files", "my photos/ 2024 ", "/my files", "my photos/ 2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("basePath \"" + c.basePath + "\", prefix \"" + c.prefix + "\"");
        const SftpConfig config = make(c.basePath, c.prefix);
        EXPECT_EQ(config.basePath(), c.wantBase);
        EXPECT_EQ(config.folderPrefix(), c.wantPrefix);
    }
}

TEST(SftpConfigTest, JoinsTheRemoteRootAndRelativePathsWithOneSlash) {
    struct Case {
        std::string basePath, prefix, relPath, want;
    };
    const Case cases[] = {
        {"/", "photos", "a.txt", "/photos/a.txt"},
        {"/", "photos", "", "/photos"},
        {"/home/you", "photos", "", "/home/you/photos"},
        {"/home/you", "photos", "2024/a.jpg", "/home/you/photos/2024/a.jpg"},
        {"/", "", "", "/"},
        {"/", "", "a/b", "/a/b"},
        {"home/you/", "", "x", "/home/you/x"},
        {"/srv", "p//q/", ".wendlemark/format", "/srv/p/q/.wendlemark/format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.basePath + " + " + c.prefix + " + " + c.relPath);
        EXPECT_EQ(make(c.basePath, c.prefix).absolutePath(c.relPath), c.want);
    }
    EXPECT_EQ(make("/", "photos").remoteRoot(), "/photos");
    EXPECT_EQ(make("/home/you", "").remoteRoot(), "/home/you");
}

TEST(SftpConfigTest, NeedsAPasswordOrAPrivateKey) {
    SftpConfig::Fields f;
    f.host = "nas";
    f.username = "me";
    EXPECT_EQ(f.port, 22);
    EXPECT_EQ(f.basePath, "/");
    try {
        SftpConfig{f};
        FAIL() << "built without credentials";
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(),
                     "Invalid argument(s): SFTP needs either a password or a private key");
    }
    // An empty text is no credential either.
    f.password = "";
    f.privateKey = "";
    f.privateKeyPassphrase = "";
    EXPECT_THROW(SftpConfig{f}, ArgumentError);

    f.password = "pw";
    const SftpConfig withPassword(f);
    EXPECT_EQ(withPassword.password(), "pw");
    EXPECT_FALSE(withPassword.privateKey());
    EXPECT_FALSE(withPassword.privateKeyPassphrase());

    f.password.reset();
    f.privateKey = "-----BEGIN OPENSSH PRIVATE KEY-----\n...";
    EXPECT_NO_THROW(SftpConfig{f});
}

}  // namespace
}  // namespace wendlemark
