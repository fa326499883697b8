#include "testkit/sftp_test_server.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "testkit/remote_files.h"

namespace wendlemark::testkit {

std::optional<SftpTestServer> SftpTestServer::fromEnvironment(const std::string& prefix) {
    const auto var = [&](const char* name) { return env((prefix + "_" + name).c_str()); };
    SftpTestServer s;
    s.host = var("HOST");
    const std::string port = var("PORT");
    s.user = var("USER");
    s.password = var("PASSWORD");
    s.basePath = var("BASE_PATH");
    s.hostKeySha256 = var("HOST_KEY_SHA256");
    s.keyDir = var("KEY_DIR");
    s.passphrase = var("KEY_PASSPHRASE");
    s.log = var("LOG");
    if (s.host.empty() || port.empty() || s.user.empty() || s.password.empty() ||
        s.basePath.empty() || s.keyDir.empty() || s.hostKeySha256.empty()) {
        return std::nullopt;
    }
    s.port = std::stoi(port);
    if (const std::string skewed = var("SKEWED_PORT"); !skewed.empty())
        s.skewedPort = std::stoi(skewed);
    return s;
}

SftpConfig::Fields SftpTestServer::fields(const std::string& folder) const {
    SftpConfig::Fields f;
    f.host = host;
    f.port = port;
    f.username = user;
    f.password = password;
    f.basePath = basePath;
    f.folderPrefix = folder;
    return f;
}

SftpProvider::Options SftpTestServer::trusting(SftpProvider::Options options) const {
    options.acceptedHostKeySha256 = hostKeySha256;
    return options;
}

std::string SftpTestServer::key(const std::string& name) const {
    return readFile(std::filesystem::path(keyDir) / name);
}

void SftpIntegrationFixture::SetUp() {
    server = SftpTestServer::fromEnvironment();
    WENDLEMARK_REQUIRE_SFTP_SERVER(server);
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = std::string("t-") + info->test_suite_name() + "-" + info->name() + "-" +
             std::to_string(::getpid()) + "-" + std::to_string(counter++);
    for (char& c : folder) {
        if (c == '/')
            c = '_';
    }
    knownHosts = (local.path() / "state" / "known_hosts").string();
}

void SftpIntegrationFixture::TearDown() {
    if (!server || folder.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(server->basePath) / folder, ec);
}

std::unique_ptr<SftpProvider> SftpIntegrationFixture::makeProvider(SftpConfig::Fields fields,
                                                                   SftpProvider::Options options) {
    if (!options.acceptedHostKeySha256)
        options = server->trusting(std::move(options));
    return makeStoreOnlyProvider(std::move(fields), std::move(options));
}

std::unique_ptr<SftpProvider> SftpIntegrationFixture::makeStoreOnlyProvider(
    SftpConfig::Fields fields, SftpProvider::Options options) {
    return std::make_unique<SftpProvider>(SftpConfig(std::move(fields)), knownHosts,
                                          std::move(options));
}

std::string SftpIntegrationFixture::serverPath(const std::string& relPath) const {
    std::filesystem::path p = std::filesystem::path(server->basePath) / folder;
    if (!relPath.empty())
        p /= relPath;
    return p.string();
}

std::string SftpIntegrationFixture::download(SftpProvider& provider, const std::string& relPath) {
    return downloadBytes(provider, relPath);
}

namespace {

class SftpContractTarget final : public ContractTarget {
public:
    SftpContractTarget(SftpTestServer server, int port) : server_(std::move(server)), port_(port) {}

    std::unique_ptr<RemoteProvider> build(const std::string& root) override {
        SftpConfig::Fields fields = server_.fields(root);
        fields.port = port_;
        return std::make_unique<SftpProvider>(SftpConfig(std::move(fields)),
                                              (state_.path() / "known_hosts").string(),
                                              server_.trusting());
    }
    // The server runs on this machine: its files are a local folder.
    void removeAll(const std::string& root) override {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(server_.basePath) / root, ec);
    }

private:
    SftpTestServer server_;
    int port_;
    TempDir state_;
};

}  // namespace

ContractKind sftpContractKind() {
    return {"sftp", []() -> std::unique_ptr<ContractTarget> {
                auto server = SftpTestServer::fromEnvironment("WENDLEMARK_SFTP");
                if (!server)
                    return nullptr;
                const int port = server->port;
                return std::make_unique<SftpContractTarget>(std::move(*server), port);
            }};
}

ContractKind proftpdContractKind() {
    return {"proftpd", []() -> std::unique_ptr<ContractTarget> {
                auto server = SftpTestServer::fromEnvironment("WENDLEMARK_PROFTPD");
                if (!server)
                    return nullptr;
                const int port = server->port;
                return std::make_unique<SftpContractTarget>(std::move(*server), port);
            }};
}

ContractKind sftpSkewedContractKind() {
    return {"sftpSkewed", []() -> std::unique_ptr<ContractTarget> {
                auto server = SftpTestServer::fromEnvironment();
                if (!server || !server->skewedPort)
                    return nullptr;
                const int port = *server->skewedPort;
                return std::make_unique<SftpContractTarget>(std::move(*server), port);
            }};
}

}  // namespace wendlemark::testkit
