// The real test servers that scripts/test starts (WebDAV; SFTP on OpenSSH and
// on ProFTPD; S3), as provider specifications the factory can build, for
// tests that must pass the same way on every kind. Each test works below a
// remote folder of its own, so test processes may run in parallel against
// one server.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/provider_kinds.h"
#include "services/sync/provider_factory.h"
#include "testkit/provider_contract.h"
#include "testkit/remote_files.h"
#include "testkit/testkit.h"

namespace wendlemark::testkit {

// One kind of server that scripts/test-servers/start runs, and the provider
// kind that reaches it. Its start script exports its variables under
// WENDLEMARK_<NAME>_ (WENDLEMARK_SFTP_HOST, WENDLEMARK_PROFTPD_HOST, ...).
struct TestServer {
    // The server of that provider kind's own name ("webdav", "sftp", "s3").
    TestServer(ProviderKind providerKind);  // implicit: a kind stands for its own server
    TestServer(ProviderKind providerKind, std::string serverName);

    ProviderKind kind;
    std::string name;  // the start script's kind, also the test names' suffix
};

// One server, read from the variables its start script exported.
class RemoteTarget {
public:
    // None when the server's variables are missing.
    static std::optional<RemoteTarget> fromEnvironment(const TestServer& server);

    ProviderKind kind() const noexcept { return kind_; }
    // A specification that reaches `remotePrefix` below the server's root.
    ProviderSpec spec(const std::string& remotePrefix) const;
    // Makes the prefix usable as a remote root, as the provider package's
    // own tests do (a WebDAV root that a pull lists must exist, as an
    // account's folder would).
    void prepare(const std::string& remotePrefix) const;
    // Removes everything below the prefix, the metadata folder included.
    void removeAll(const std::string& remotePrefix) const;

private:
    ProviderKind kind_ = ProviderKind::webdav;
    // By the name after the server's prefix ("HOST", "PORT", ...).
    std::map<std::string, std::string> env_;
    // The provider package's view of the same server.
    std::shared_ptr<ContractTarget> contract_;
};

// The servers the contract tests run on, one of each provider kind, and a
// readable test-name suffix.
std::vector<TestServer> contractKinds();
// Every server, also the second SFTP server (ProFTPD's mod_sftp): what the
// end-to-end runs go through.
std::vector<TestServer> allServers();
std::string kindParamName(const ::testing::TestParamInfo<TestServer>& info);

// One test's use of a server: a fresh remote folder of its own (removed
// afterwards), a known-hosts file of its own and a factory using it. open()
// skips the test when the server is not running, or fails it when
// WENDLEMARK_REQUIRE_SERVERS=1.
class RemoteTargetFixture {
protected:
    void open(const TestServer& server);
    void close();

    ProviderKind kind() const { return kind_; }
    ProviderSpec spec() const { return target_->spec(prefix_); }
    std::unique_ptr<RemoteProvider> build() const { return factory_->buildProvider(spec()); }
    const ProviderFactory& factory() const { return *factory_; }
    const RemoteTarget& target() const { return *target_; }
    const std::string& prefix() const { return prefix_; }
    const TempDir& scratch() const { return scratch_; }

private:
    ProviderKind kind_ = ProviderKind::webdav;
    std::optional<RemoteTarget> target_;
    std::optional<ProviderFactory> factory_;
    std::string prefix_;
    TempDir scratch_;
};

// A test parameterised by kind, with the fixture above.
class RemoteTargetTest : public ::testing::TestWithParam<TestServer>,
                         protected RemoteTargetFixture {
protected:
    void SetUp() override { open(GetParam()); }
    void TearDown() override { close(); }
};

}  // namespace wendlemark::testkit
