#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "sftp/known_hosts_store.h"
#include "sftp/sftp_errors.h"
#include "sftp/sftp_provider.h"
#include "testkit/sftp_test_server.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testkit::readFile;
using testkit::writeFile;

std::string uniqueName(const std::string& stem) {
    std::random_device rd;
    return stem + std::to_string(::getpid()) + "x" + std::to_string(rd() % 1000000);
}

int countLines(const std::string& file, const std::string& fragment) {
    std::ifstream in(file);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (line.find(fragment) != std::string::npos)
            ++n;
    }
    return n;
}

// sshd writes its log as it goes, but give it a moment.
bool logShowsSoon(const std::string& file, const std::string& fragment) {
    for (int i = 0; i < 100; ++i) {
        if (countLines(file, fragment) > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The SHA-256 fingerprint of the key in a known-hosts line, as ssh-keygen -l shows it.
std::string fingerprintOfLine(const std::string& line) {
    std::istringstream in(line);
    std::string host, type, base64;
    in >> host >> type >> base64;
    ssh_key key = nullptr;
    if (ssh_pki_import_pubkey_base64(base64.c_str(), ssh_key_type_from_name(type.c_str()), &key) !=
        SSH_OK) {
        return "unreadable";
    }
    unsigned char* hash = nullptr;
    size_t len = 0;
    ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len);
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
    std::string out = text;
    ssh_string_free_char(text);
    ssh_clean_pubkey_hash(&hash);
    ssh_key_free(key);
    return out;
}

std::string otherHostKeyLine(const std::string& hostAndPort) {
    ssh_key key = nullptr;
    ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key);
    char* base64 = nullptr;
    ssh_pki_export_pubkey_base64(key, &base64);
    std::string line = hostAndPort + " ssh-ed25519 " + base64;
    ssh_string_free_char(base64);
    ssh_key_free(key);
    return line;
}

class SftpConnectIntegrationTest : public testkit::SftpIntegrationFixture {
protected:
    SftpConfig::Fields keyOnly(const std::string& keyName, std::optional<std::string> passphrase) {
        SftpConfig::Fields f = server->fields(folder);
        f.password.reset();
        f.privateKey = server->key(keyName);
        f.privateKeyPassphrase = std::move(passphrase);
        return f;
    }

    std::string knownHostsEntryName() const {
        return "[" + server->host + "]:" + std::to_string(server->port);
    }
};

TEST_F(SftpConnectIntegrationTest, PasswordAloneLogsIn) {
    std::filesystem::create_directories(serverPath(""));
    auto provider = makeProvider();
    EXPECT_NO_THROW(provider->testConnection());
    EXPECT_TRUE(provider->list({}).empty());
}

TEST_F(SftpConnectIntegrationTest, EveryKeyFormatLogsInWithoutAPassword) {
    struct Case {
        const char* file;
        bool encrypted;
    };
    for (const Case& c :
         {Case{"openssh", false}, Case{"openssh_enc", true}, Case{"rsa_pem", false},
          Case{"rsa_pem_enc", true}, Case{"ec_pem", false}, Case{"ec_pem_enc", true}}) {
        SCOPED_TRACE(c.file);
        auto provider = makeProvider(
            keyOnly(c.file, c.encrypted ? std::optional(server->passphrase) : std::nullopt));
        EXPECT_NO_THROW(provider->testConnection());
    }
}

TEST_F(SftpConnectIntegrationTest, EncryptedKeyWithAWrongOrMissingPassphraseFails) {
    for (const char* file : {"openssh_enc", "rsa_pem_enc", "ec_pem_enc"}) {
        SCOPED_TRACE(file);
        auto wrong = makeProvider(keyOnly(file, "not the passphrase"));
        try {
            wrong->testConnection();
            FAIL() << "logged in with a wrong passphrase";
        } catch (const SshAuthError& e) {
            EXPECT_THAT(e.what(), HasSubstr("wrong passphrase"));
            EXPECT_FALSE(wrong->isTransientError(e));
        }
        auto missing = makeProvider(keyOnly(file, std::nullopt));
        EXPECT_THROW(missing->testConnection(), SshAuthError);
    }
}

TEST_F(SftpConnectIntegrationTest, PkcsEightKeyIsRefusedWithItsLabel) {
    auto provider = makeProvider(keyOnly("pkcs8", std::nullopt));
    try {
        provider->testConnection();
        FAIL() << "a PKCS#8 key was taken";
    } catch (const UnsupportedError& e) {
        EXPECT_STREQ(e.what(), "Unsupported operation: Unsupported key type: PRIVATE KEY");
        EXPECT_FALSE(provider->isTransientError(e));
    }
}

TEST_F(SftpConnectIntegrationTest, RefusedPasswordIsFinalForTheProvider) {
    SftpConfig::Fields f = server->fields(folder);
    f.password = "certainly wrong";
    const std::string failed = "Failed password for " + server->user + " ";
    const int before = countLines(server->log, failed);
    auto provider = makeProvider(f);
    std::string first;
    try {
        provider->testConnection();
        FAIL() << "logged in with a wrong password";
    } catch (const SshAuthError& e) {
        first = e.what();
        EXPECT_THAT(first, HasSubstr("refused the login of user '" + server->user + "'"));
        EXPECT_THAT(first, Not(HasSubstr("certainly wrong")));
        EXPECT_FALSE(provider->isTransientError(e));
    }
    for (int i = 0; i < 3; ++i) {
        try {
            provider->list({});
            FAIL() << "listed after a refused login";
        } catch (const SshAuthError& e) {
            EXPECT_EQ(e.what(), first);
        }
    }
    ASSERT_TRUE(logShowsSoon(server->log, failed));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(countLines(server->log, failed), before + 1);
}

TEST_F(SftpConnectIntegrationTest, AnUnknownHostKeySendsNoCredentialUntilTheUserTrustsIt) {
    ASSERT_FALSE(fs::exists(fs::path(knownHosts).parent_path()));
    // A user name the server does not know: sshd logs each login attempt
    // with it, and no other test uses it.
    SftpConfig::Fields f = server->fields(folder);
    f.username = uniqueName("wmstranger");
    const std::string attempts = "Failed password for invalid user " + f.username + " ";
    auto provider = makeStoreOnlyProvider(f);
    std::string first;
    try {
        provider->testConnection();
        FAIL() << "connected to a server whose key nobody trusted";
    } catch (const SshHostKeyError& e) {
        first = e.what();
        ASSERT_TRUE(e.refusal());
        EXPECT_EQ(e.refusal()->problem, HostKeyProblem::unknown);
        EXPECT_EQ(e.refusal()->endpoint, server->host + ":" + std::to_string(server->port));
        EXPECT_EQ(e.refusal()->keyType, "ssh-ed25519");
        EXPECT_EQ(e.refusal()->fingerprint, server->hostKeySha256);
        EXPECT_TRUE(e.refusal()->storedFingerprints.empty());
        EXPECT_EQ(hostKeyRefusalOf(first), e.refusal());
        EXPECT_FALSE(provider->isTransientError(e));
    }
    // The refusal is final for the provider; nothing was recorded.
    EXPECT_THROW(provider->list({}), SshHostKeyError);
    EXPECT_FALSE(fs::exists(fs::path(knownHosts).parent_path()));

    // A key confirmed for another fingerprint is no trust in this one.
    SftpProvider::Options otherKey;
    otherKey.acceptedHostKeySha256 = fingerprintOfLine(otherHostKeyLine("x"));
    EXPECT_THROW(makeStoreOnlyProvider(f, otherKey)->testConnection(), SshHostKeyError);
    EXPECT_FALSE(fs::exists(knownHosts));

    // The user trusts the key shown: it is stored, then the password goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(countLines(server->log, "user " + f.username), 0) << "a login before the trust";
    EXPECT_THROW(makeStoreOnlyProvider(f, server->trusting())->testConnection(), SshAuthError);
    ASSERT_TRUE(logShowsSoon(server->log, attempts));
    EXPECT_EQ(countLines(server->log, attempts), 1);

    const std::string content = readFile(knownHosts);
    EXPECT_THAT(content, StartsWith(knownHostsEntryName() + " ssh-ed25519 "));
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1);
    EXPECT_EQ(fingerprintOfLine(content), server->hostKeySha256);
    EXPECT_EQ(fs::status(knownHosts).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(fs::path(knownHosts).parent_path()))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"known_hosts"});

    // Later providers take the stored key and leave the file alone.
    EXPECT_NO_THROW(makeStoreOnlyProvider(server->fields(folder))->testConnection());
    EXPECT_EQ(readFile(knownHosts), content);
}

TEST_F(SftpConnectIntegrationTest, AChangedHostKeyIsRefusedUntilTheUserReplacesIt) {
    const std::string stale = otherHostKeyLine(knownHostsEntryName());
    const std::string otherHost = otherHostKeyLine("other.example");
    writeFile(knownHosts, otherHost + "\n" + stale + "\n");
    const std::string before = readFile(knownHosts);
    SftpConfig::Fields f = server->fields(folder);
    f.username = uniqueName("wmnobody");
    auto provider = makeStoreOnlyProvider(f);
    std::string first;
    try {
        provider->testConnection();
        FAIL() << "connected despite a changed host key";
    } catch (const SshHostKeyError& e) {
        first = e.what();
        EXPECT_THAT(first, HasSubstr(server->hostKeySha256));
        EXPECT_THAT(first, StartsWith("SshHostKeyError: The host key of " + server->host + ":" +
                                      std::to_string(server->port) + " has changed"));
        ASSERT_TRUE(e.refusal());
        EXPECT_EQ(e.refusal()->problem, HostKeyProblem::changed);
        EXPECT_EQ(e.refusal()->fingerprint, server->hostKeySha256);
        EXPECT_EQ(e.refusal()->storedFingerprints, std::vector{fingerprintOfLine(stale)});
        EXPECT_FALSE(provider->isTransientError(e));
    }
    try {
        testkit::writeFile(local.path() / "x", "");
        HashingFileSource source(testkit::openForRead(local.path() / "x"), "x", 0);
        provider->upload(source, {});
        FAIL() << "uploaded despite a changed host key";
    } catch (const SshHostKeyError& e) {
        EXPECT_EQ(e.what(), first);
    }
    EXPECT_EQ(readFile(knownHosts), before);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(countLines(server->log, "user " + f.username), 0) << "a login with a changed key";

    // The user compared the keys and replaces the stored one: the new key
    // takes the old one's place, the other host stays, and the login goes.
    EXPECT_THROW(makeStoreOnlyProvider(f, server->trusting())->testConnection(), SshAuthError);
    ASSERT_TRUE(logShowsSoon(server->log, "Invalid user " + f.username));
    EXPECT_EQ(countLines(server->log, "Invalid user " + f.username), 1);
    const std::string after = readFile(knownHosts);
    EXPECT_THAT(after, StartsWith(otherHost + "\n" + knownHostsEntryName() + " ssh-ed25519 "));
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2);
    EXPECT_EQ(KnownHostsStore(knownHosts).fingerprintsFor(knownHostsEntryName()),
              std::vector{server->hostKeySha256});
    EXPECT_NO_THROW(makeStoreOnlyProvider(server->fields(folder))->testConnection());
}

TEST_F(SftpConnectIntegrationTest, AHostKeyCheckSendsNoUserAndStoresOnlyAConfirmedKey) {
    auto check = [&](std::optional<std::string> accepted) {
        SftpProvider::checkHostKey(server->host, server->port, knownHosts, std::move(accepted),
                                   std::chrono::seconds(10));
    };
    try {
        check(std::nullopt);
        FAIL() << "an unknown key passed the check";
    } catch (const SshHostKeyError& e) {
        ASSERT_TRUE(e.refusal());
        EXPECT_EQ(e.refusal()->problem, HostKeyProblem::unknown);
        EXPECT_EQ(e.refusal()->fingerprint, server->hostKeySha256);
    }
    EXPECT_FALSE(fs::exists(knownHosts));
    check(server->hostKeySha256);
    EXPECT_EQ(KnownHostsStore(knownHosts).fingerprintsFor(knownHostsEntryName()),
              std::vector{server->hostKeySha256});
    EXPECT_NO_THROW(check(std::nullopt));
    EXPECT_NO_THROW(makeStoreOnlyProvider(server->fields(folder))->testConnection());
}

TEST_F(SftpConnectIntegrationTest, TestConnectionNamesAMissingOrWrongBasePath) {
    SftpConfig::Fields missing = server->fields("");
    missing.basePath = server->basePath + "/does-not-exist";
    try {
        makeProvider(missing)->testConnection();
        FAIL() << "a missing base path passed the test";
    } catch (const StateError& e) {
        EXPECT_EQ(std::string(e.what()), "Bad state: Cannot open " + missing.basePath + " on " +
                                             server->host + ": No such file");
    }

    writeFile(serverPath("a-file"), "x");
    SftpConfig::Fields file = server->fields("");
    file.basePath = serverPath("a-file");
    try {
        makeProvider(file)->testConnection();
        FAIL() << "a file passed as base path";
    } catch (const StateError& e) {
        EXPECT_EQ(std::string(e.what()), "Bad state: " + file.basePath + " is not a directory");
    }
}

TEST_F(SftpConnectIntegrationTest, UnreachableServerIsATransientNetworkError) {
    // A port that was free a moment ago, on loopback.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    SftpConfig::Fields f = server->fields(folder);
    f.port = ntohs(addr.sin_port);
    auto provider = makeProvider(f);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            provider->list({});
            FAIL() << "listed on a closed port";
        } catch (const SocketError& e) {
            EXPECT_THAT(e.what(), StartsWith("SocketError: Cannot connect to 127.0.0.1:"));
            EXPECT_THAT(e.what(), HasSubstr("Connection refused"));
            EXPECT_TRUE(provider->isTransientError(e));
        }
    }
}

}  // namespace
}  // namespace wendlemark

namespace wendlemark {
namespace {

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

TEST_F(SftpConnectIntegrationTest, ConnectionsLeaveNoDescriptorsBehind) {
    {
        auto warm = makeProvider();  // libssh's own one-time set-up
        warm->testConnection();
    }
    const std::size_t before = openDescriptors();
    for (int i = 0; i < 3; ++i) {
        auto ok = makeProvider();
        ok->testConnection();
        ok->close();
        ok->testConnection();  // connects afresh after close()

        SftpConfig::Fields wrong = server->fields(folder);
        wrong.password = "wrong";
        auto refused = makeProvider(wrong);
        EXPECT_THROW(refused->testConnection(), SshAuthError);
    }
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace wendlemark
