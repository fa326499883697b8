#include "sftp/known_hosts_store.h"

#include <gtest/gtest.h>
#include <libssh/libssh.h>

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

// "<name> ssh-ed25519 <base64>" of a fresh key, and its fingerprint.
struct Entry {
    std::string line;
    std::string fingerprint;
};

Entry freshEntry(const std::string& hostNames) {
    ssh_key key = nullptr;
    ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key);
    char* base64 = nullptr;
    ssh_pki_export_pubkey_base64(key, &base64);
    unsigned char* hash = nullptr;
    size_t length = 0;
    ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length);
    char* fingerprint = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    Entry out{hostNames + " ssh-ed25519 " + base64, fingerprint};
    ssh_string_free_char(fingerprint);
    ssh_clean_pubkey_hash(&hash);
    ssh_string_free_char(base64);
    ssh_key_free(key);
    return out;
}

TEST(KnownHostsStoreTest, ATrustedKeyIsTheOneKeyOfItsHostAndTheOthersStay) {
    testkit::TempDir dir;
    const fs::path file = dir / "app" / "known_hosts";
    const KnownHostsStore store(file.string());
    EXPECT_TRUE(store.fingerprintsFor("[127.0.0.1]:2222").empty()) << "no file yet";

    const Entry first = freshEntry("[127.0.0.1]:2222");
    store.trust(first.line + "\n");
    EXPECT_EQ(readFile(file), first.line + "\n");
    store.trust(first.line);
    EXPECT_EQ(readFile(file), first.line + "\n");
    EXPECT_EQ(store.fingerprintsFor("[127.0.0.1]:2222"), std::vector{first.fingerprint});
    EXPECT_TRUE(store.fingerprintsFor("[127.0.0.1]:2223").empty());
    EXPECT_TRUE(store.fingerprintsFor("127.0.0.1").empty());
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A replaced key takes the place of every line for its host; comments,
    // other hosts and a last line without a line feed stay.
    const Entry nas = freshEntry("nas");
    const Entry both = freshEntry("[127.0.0.1]:2222,alias");
    writeFile(file, "# kept\n" + first.line + "\n" + both.line + "\n" + nas.line);
    EXPECT_EQ(store.fingerprintsFor("[127.0.0.1]:2222"),
              (std::vector{first.fingerprint, both.fingerprint}));
    const Entry second = freshEntry("[127.0.0.1]:2222");
    store.trust(second.line);
    EXPECT_EQ(readFile(file), "# kept\n" + nas.line + "\n" + second.line + "\n");
    EXPECT_EQ(store.fingerprintsFor("[127.0.0.1]:2222"), std::vector{second.fingerprint});
    EXPECT_EQ(store.fingerprintsFor("nas"), std::vector{nas.fingerprint});
    EXPECT_EQ(namesIn(file.parent_path()), std::vector<std::string>{"known_hosts"});
}

TEST(KnownHostsStoreTest, AFolderThatCannotBeMadeFailsAsAFileSystemError) {
    testkit::TempDir dir;
    writeFile(dir / "plain", "a file where the folder should be");
    const KnownHostsStore store((dir / "plain" / "known_hosts").string());
    EXPECT_THROW(store.trust(freshEntry("nas").line), FileSystemError);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"plain"});
}

}  // namespace
}  // namespace wendlemark
