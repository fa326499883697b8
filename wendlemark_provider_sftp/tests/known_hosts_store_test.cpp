#include "sftp/known_hosts_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/testkit.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using testkit::readFile;
using testkit::writeFile;

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(KnownHostsStoreTest, AddsEachLineOnceAndKeepsTheOthers) {
    testkit::TempDir dir;
    const fs::path file = dir / "app" / "known_hosts";
    const KnownHostsStore store(file.string());
    store.record("[127.0.0.1]:2222 ssh-ed25519 AAAAfirst\n");
    EXPECT_EQ(readFile(file), "[127.0.0.1]:2222 ssh-ed25519 AAAAfirst\n");
    store.record("[127.0.0.1]:2222 ssh-ed25519 AAAAfirst");
    EXPECT_EQ(readFile(file), "[127.0.0.1]:2222 ssh-ed25519 AAAAfirst\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    writeFile(file, "# kept\nnas ssh-rsa AAAAold");  // no final line feed
    store.record("[nas]:22 ssh-ed25519 AAAAnew");
    EXPECT_EQ(readFile(file), "# kept\nnas ssh-rsa AAAAold\n[nas]:22 ssh-ed25519 AAAAnew\n");
    EXPECT_EQ(namesIn(file.parent_path()), std::vector<std::string>{"known_hosts"});
}

TEST(KnownHostsStoreTest, AFolderThatCannotBeMadeFailsAsAFileSystemError) {
    testkit::TempDir dir;
    writeFile(dir / "plain", "a file where the folder should be");
    const KnownHostsStore store((dir / "plain" / "known_hosts").string());
    EXPECT_THROW(store.record("nas ssh-ed25519 AAAA"), FileSystemError);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"plain"});
}

}  // namespace
}  // namespace wendlemark
