#include "remote_targets.h"

#include "testkit/s3_test_server.h"
#include "testkit/sftp_test_server.h"
#include "testkit/webdav_test_server.h"

namespace wendlemark::testkit {

namespace {

// The variables each kind's start script exports, after its prefix
// ("WENDLEMARK_WEBDAV_" for Apache, "WENDLEMARK_WEBDAV_NGINX_" for nginx).
const std::map<ProviderKind, std::vector<const char*>>& requiredVariables() {
    static const std::map<ProviderKind, std::vector<const char*>> vars = {
        {ProviderKind::webdav, {"URL", "USER", "PASS"}},
        {ProviderKind::sftp, {"HOST", "PORT", "USER", "PASSWORD", "BASE_PATH", "HOST_KEY_SHA256"}},
        {ProviderKind::s3, {"ENDPOINT", "PORT", "REGION", "BUCKET", "ACCESS_KEY", "SECRET_KEY"}},
    };
    return vars;
}

const std::vector<TestServer>& allServers() {
    static const std::vector<TestServer> servers = {
        {ProviderKind::webdav, "webdav", "WENDLEMARK_WEBDAV_"},
        {ProviderKind::webdav, "webdav_nginx", "WENDLEMARK_WEBDAV_NGINX_"},
        {ProviderKind::sftp, "sftp", "WENDLEMARK_SFTP_"},
        {ProviderKind::s3, "s3", "WENDLEMARK_S3_"},
    };
    return servers;
}

}  // namespace

void PrintTo(const TestServer& server, std::ostream* out) {
    *out << server.name;
}

std::optional<RemoteTarget> RemoteTarget::fromEnvironment(ProviderKind kind) {
    for (const TestServer& server : allServers()) {
        if (server.kind == kind)
            return fromEnvironment(server);
    }
    return std::nullopt;
}

std::optional<RemoteTarget> RemoteTarget::fromEnvironment(const TestServer& server) {
    RemoteTarget target;
    target.kind_ = server.kind;
    for (const char* name : requiredVariables().at(server.kind)) {
        std::string value = env((std::string(server.variables) + name).c_str());
        if (value.empty())
            return std::nullopt;
        target.env_[name] = std::move(value);
    }
    ContractKind contract;
    switch (server.kind) {
        case ProviderKind::webdav:
            contract =
                server.name == "webdav_nginx" ? nginxWebDavContractKind() : webDavContractKind();
            break;
        case ProviderKind::sftp:
            contract = sftpContractKind();
            break;
        case ProviderKind::s3:
            contract = s3ContractKind();
            break;
        case ProviderKind::github:
            return std::nullopt;
    }
    target.contract_ = contract.fromEnvironment();
    if (!target.contract_)
        return std::nullopt;
    return target;
}

bool RemoteTarget::listsDotNames() const {
    return contract_->listsDotNames();
}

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
    if (!remotePrefix.empty())
        contract_->removeAll(remotePrefix);
}

std::vector<ProviderKind> contractKinds() {
    return {ProviderKind::webdav, ProviderKind::sftp, ProviderKind::s3};
}

std::string kindParamName(const ::testing::TestParamInfo<ProviderKind>& info) {
    return std::string(toName(info.param));
}

std::vector<TestServer> endToEndServers() {
    return allServers();
}

std::string serverParamName(const ::testing::TestParamInfo<TestServer>& info) {
    return std::string(info.param.name);
}

void RemoteTargetFixture::open(ProviderKind kind) {
    for (const TestServer& server : allServers()) {
        if (server.kind == kind) {
            open(server);
            return;
        }
    }
}

void RemoteTargetFixture::open(const TestServer& server) {
    kind_ = server.kind;
    target_ = RemoteTarget::fromEnvironment(server);
    if (!target_) {
        if (env("WENDLEMARK_REQUIRE_SERVERS") == "1")
            FAIL() << "the " << server.name << " test server's variables are not set";
        GTEST_SKIP() << "no " << server.name
                     << " test server (start it with scripts/test-servers/start)";
    }
    prefix_ = testFolderName("t");
    target_->prepare(prefix_);
    factory_.emplace(ProviderFactorySettings{(scratch_.path() / "state" / "known_hosts").string()});
}

void RemoteTargetFixture::close() {
    if (target_ && !prefix_.empty()) {
        try {
            target_->removeAll(prefix_);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "cleaning up " << prefix_ << ": " << e.what();
        }
    }
}

}  // namespace wendlemark::testkit
