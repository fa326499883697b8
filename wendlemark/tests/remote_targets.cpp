/*
 * Resolves a test server's environment variables into a target that both the provider factory and
 * the provider contract can use, and ties one remote folder to each test. A server's name selects
 * the variables, its kind the settings built from them. The fixture's open() reads the target,
 * picks a folder name, prepares that folder and only then creates the factory; spec() and build()
 * rely on this having succeeded. close() removes the folder again and copes with an open() that
 * stopped early.
 */
#include "remote_targets.h"

#include <cctype>

#include "testkit/s3_test_server.h"
#include "testkit/sftp_test_server.h"
#include "testkit/webdav_test_server.h"

namespace wendlemark::testkit {

namespace {

// After WENDLEMARK_<NAME>_.
const std::map<ProviderKind, std::vector<const char*>>& requiredVariables() {
    // GitHub has no entry, so at() would throw for it; fromEnvironment turns that kind away first.
    static const std::map<ProviderKind, std::vector<const char*>> vars = {
        {ProviderKind::webdav, {"URL", "USER", "PASS"}},
        {ProviderKind::sftp, {"HOST", "PORT", "USER", "PASSWORD", "BASE_PATH", "HOST_KEY_SHA256"}},
        {ProviderKind::s3, {"ENDPOINT", "PORT", "REGION", "BUCKET", "ACCESS_KEY", "SECRET_KEY"}},
    };
    return vars;
}

// "proftpd" gives "WENDLEMARK_PROFTPD_", to which a name such as "HOST" is appended. The cast to
// unsigned char matters because toupper is undefined for negative values other than EOF.
std::string variablePrefix(const std::string& serverName) {
    std::string prefix = "WENDLEMARK_";
    for (const char c : serverName)
        prefix += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return prefix + "_";
}

}  // namespace

TestServer::TestServer(ProviderKind providerKind)
    : TestServer(providerKind, std::string(toName(providerKind))) {}

TestServer::TestServer(ProviderKind providerKind, std::string serverName)
    : kind(providerKind), name(std::move(serverName)) {}

std::optional<RemoteTarget> RemoteTarget::fromEnvironment(const TestServer& server) {
    if (server.kind == ProviderKind::github)
        return std::nullopt;
    RemoteTarget target;
    target.kind_ = server.kind;
    const std::string prefix = variablePrefix(server.name);
    for (const char* name : requiredVariables().at(server.kind)) {
        std::string value = env((prefix + name).c_str());
        // An empty value counts as missing, and a single missing one is enough to give no target.
        if (value.empty())
            return std::nullopt;
        target.env_[name] = std::move(value);
    }
    ContractKind contract;
    switch (server.kind) {
        case ProviderKind::webdav:
            contract = webDavContractKind();
            break;
        case ProviderKind::sftp:
            // Both SFTP servers share a provider kind, so only the name tells their contracts
            // apart.
            contract = server.name == "proftpd" ? proftpdContractKind() : sftpContractKind();
            break;
        case ProviderKind::s3:
            contract = s3ContractKind();
            break;
        case ProviderKind::github:
            return std::nullopt;
    }
    target.contract_ = contract.fromEnvironment();
    // A returned target therefore holds a contract, which prepare and removeAll dereference
    // unchecked.
    if (!target.contract_)
        return std::nullopt;
    return target;
}

// The at() lookups find their names because fromEnvironment required each of them for this kind; a
// new setting read here needs its variable in requiredVariables too.
ProviderSpec RemoteTarget::spec(const std::string& remotePrefix) const {
    ProviderSpec spec;
    spec.kind = kind_;
    spec.remotePrefix = remotePrefix;
    switch (kind_) {
        case ProviderKind::webdav:
            spec.settings = {{"baseUrl", env_.at("URL")}, {"username", env_.at("USER")}};
            spec.secrets = {{"password", env_.at("PASS")}};
            break;
        case ProviderKind::sftp:
            spec.settings = {{"host", env_.at("HOST")},
                             {"port", env_.at("PORT")},
                             {"username", env_.at("USER")},
                             {"basePath", env_.at("BASE_PATH")}};
            spec.secrets = {{"password", env_.at("PASSWORD")}};
            // Trusted explicitly, as a user who compared the key would.
            spec.trustedHostKey = env_.at("HOST_KEY_SHA256");
            break;
        case ProviderKind::s3:
            spec.settings = {{"endpoint", env_.at("ENDPOINT")},
                             {"port", env_.at("PORT")},
                             {"useSsl", "false"},
                             {"region", env_.at("REGION")},
                             {"bucket", env_.at("BUCKET")}};
            spec.secrets = {{"accessKey", env_.at("ACCESS_KEY")},
                            {"secretKey", env_.at("SECRET_KEY")}};
            break;
        case ProviderKind::github:
            break;
    }
    return spec;
}

void RemoteTarget::prepare(const std::string& remotePrefix) const {
    if (!remotePrefix.empty())
        contract_->prepare(remotePrefix);
}

void RemoteTarget::removeAll(const std::string& remotePrefix) const {
    // An empty prefix would mean the server's root rather than one test's folder, so nothing is
    // removed.
    if (!remotePrefix.empty())
        contract_->removeAll(remotePrefix);
}

std::vector<TestServer> contractKinds() {
    // Each kind converts implicitly to the server that bears its name.
    return {ProviderKind::webdav, ProviderKind::sftp, ProviderKind::s3};
}

std::vector<TestServer> allServers() {
    std::vector<TestServer> servers = contractKinds();
    servers.emplace_back(ProviderKind::sftp, "proftpd");
    return servers;
}

std::string kindParamName(const ::testing::TestParamInfo<TestServer>& info) {
    return info.param.name;
}

void RemoteTargetFixture::open(const TestServer& server) {
    kind_ = server.kind;
    target_ = RemoteTarget::fromEnvironment(server);
    if (!target_) {
        // FAIL and GTEST_SKIP return from open() at once, leaving target_ empty, which close()
        // checks.
        if (env("WENDLEMARK_REQUIRE_SERVERS") == "1")
            FAIL() << "the " << server.name << " test server's variables are not set";
        GTEST_SKIP() << "no " << server.name
                     << " test server (start it with scripts/test-servers/start)";
    }
    // Set before prepare() so that close() still cleans up when preparing throws halfway.
    prefix_ = testFolderName("t");
    target_->prepare(prefix_);
    factory_.emplace(ProviderFactorySettings{(scratch_.path() / "state" / "known_hosts").string()});
}

void RemoteTargetFixture::close() {
    if (target_ && !prefix_.empty()) {
        try {
            target_->removeAll(prefix_);
        } catch (const std::exception& e) {
            // A failed cleanup is reported as a test failure naming the folder, instead of an
            // exception leaving close().
            ADD_FAILURE() << "cleaning up " << prefix_ << ": " << e.what();
        }
    }
}

}  // namespace wendlemark::testkit
