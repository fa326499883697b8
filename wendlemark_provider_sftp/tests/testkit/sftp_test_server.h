// The SFTP servers that scripts/test-servers/start runs, as the integration
// tests see them through their environment: OpenSSH (kind sftp, variables
// WENDLEMARK_SFTP_*) and ProFTPD's mod_sftp (kind proftpd, the same
// variables under WENDLEMARK_PROFTPD_*).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "sftp/sftp_config.h"
#include "sftp/sftp_provider.h"
#include "testkit/provider_contract.h"
#include "testkit/testkit.h"

namespace wendlemark::testkit {

struct SftpTestServer {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
    std::string basePath;       // also a local folder: the server runs on this machine
    std::string hostKeySha256;  // "SHA256:...", as ssh-keygen -l shows it
    std::string keyDir;
    std::string passphrase;
    std::string log;
    // The same server on a port whose stat replies give file times a second
    // later than its listings (scripts/test-servers/sftp-skewed-attributes.py).
    std::optional<int> skewedPort;

    // Absent when the variables are missing.
    static std::optional<SftpTestServer> fromEnvironment(
        const std::string& prefix = "WENDLEMARK_SFTP");

    // A password login into `folder` below the base path.
    SftpConfig::Fields fields(const std::string& folder) const;
    // Provider options that trust the server's host key.
    SftpProvider::Options trusting(SftpProvider::Options options = {}) const;
    // The text of a key file made by the start script ("openssh", "rsa_pem", ...).
    std::string key(const std::string& name) const;
};

// Skips the test when there is no server, or fails it when
// WENDLEMARK_REQUIRE_SERVERS=1.
#define WENDLEMARK_REQUIRE_SFTP_SERVER(server)                                     \
    do {                                                                           \
        if (!(server)) {                                                           \
            if (::wendlemark::testkit::env("WENDLEMARK_REQUIRE_SERVERS") == "1") { \
                FAIL() << "WENDLEMARK_SFTP_* is not set; start the test server";   \
            }                                                                      \
            GTEST_SKIP() << "no SFTP test server (WENDLEMARK_SFTP_* not set)";     \
        }                                                                          \
    } while (0)

// A test's own remote folder (removed afterwards), a temporary local folder
// and a known-hosts file of its own.
class SftpIntegrationFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Trusts the server's host key explicitly, as a user who confirmed it
    // would, unless the options name a key of their own.
    std::unique_ptr<SftpProvider> makeProvider(SftpConfig::Fields fields,
                                               SftpProvider::Options options = {});
    // Takes only the keys the known-hosts file holds.
    std::unique_ptr<SftpProvider> makeStoreOnlyProvider(SftpConfig::Fields fields,
                                                        SftpProvider::Options options = {});
    std::unique_ptr<SftpProvider> makeProvider() { return makeProvider(server->fields(folder)); }

    // The local path of a remote relative path (the server runs here).
    std::string serverPath(const std::string& relPath) const;
    std::string download(SftpProvider& provider, const std::string& relPath);

    std::optional<SftpTestServer> server;
    std::string folder;  // below the base path
    TempDir local;
    std::string knownHosts;
};

// The servers under the provider contract suite.
ContractKind sftpContractKind();
ContractKind proftpdContractKind();
// The same server on its skewed port.
ContractKind sftpSkewedContractKind();

}  // namespace wendlemark::testkit
