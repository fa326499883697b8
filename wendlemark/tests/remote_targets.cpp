#include "remote_targets.h"

#include "testkit/s3_test_server.h"
#include "testkit/sftp_test_server.h"
#include "testkit/webdav_test_server.h"

namespace wendlemark::testkit {

namespace {

const std::map<ProviderKind, std::vector<const char*>>& requiredVariables() {
    static const std::map<ProviderKind, std::vector<const char*>> vars = {
        {ProviderKind::webdav,
         {"WENDLEMARK_WEBDAV_URL", "WENDLEMARK_WEBDAV_USER", "WENDLEMARK_WEBDAV_PASS"}},
        {ProviderKind::sftp,
         {"WENDLEMARK_SFTP_HOST", "WENDLEMARK_SFTP_PORT", "WENDLEMARK_SFTP_USER",
          "WENDLEMARK_SFTP_PASSWORD", "WENDLEMARK_SFTP_BASE_PATH",
          "WENDLEMARK_SFTP_HOST_KEY_SHA256"}},
        {ProviderKind::s3,
         {"WENDLEMARK_S3_ENDPOINT", "WENDLEMARK_S3_PORT", "WENDLEMARK_S3_REGION",
          "WENDLEMARK_S3_BUCKET", "WENDLEMARK_S3_ACCESS_KEY", "WENDLEMARK_S3_SECRET_KEY"}},
    };
    return vars;
}

}  // namespace

std::optional<RemoteTarget> RemoteTarget::fromEnvironment(ProviderKind kind) {
    RemoteTarget target;
    target.kind_ = kind;
    for (const char* name : requiredVariables().at(kind)) {
        std::string value = env(name);
        if (value.empty())
            return std::nullopt;
        target.env_[name] = std::move(value);
    }
    ContractKind contract;
    switch (kind) {
        case ProviderKind::webdav:
            contract = webDavContractKind();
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

ProviderSpec RemoteTarget::spec(const std::string& remotePrefix) const {
    ProviderSpec spec;
    spec.kind = kind_;
    spec.remotePrefix = remotePrefix;
    switch (kind_) {
        case ProviderKind::webdav:
            spec.settings = {{"baseUrl", env_.at("WENDLEMARK_WEBDAV_URL")},
                             {"username", env_.at("WENDLEMARK_WEBDAV_USER")}};
            spec.secrets = {{"password", env_.at("WENDLEMARK_WEBDAV_PASS")}};
            break;
        case ProviderKind::sftp:
            spec.settings = {{"host", env_.at("WENDLEMARK_SFTP_HOST")},
                             {"port", env_.at("WENDLEMARK_SFTP_PORT")},
                             {"username", env_.at("WENDLEMARK_SFTP_USER")},
                             {"basePath", env_.at("WENDLEMARK_SFTP_BASE_PATH")}};
            spec.secrets = {{"password", env_.at("WENDLEMARK_SFTP_PASSWORD")}};
            // Trusted explicitly, as a user who compared the key would.
            spec.trustedHostKey = env_.at("WENDLEMARK_SFTP_HOST_KEY_SHA256");
            break;
        case ProviderKind::s3:
            spec.settings = {{"endpoint", env_.at("WENDLEMARK_S3_ENDPOINT")},
                             {"port", env_.at("WENDLEMARK_S3_PORT")},
                             {"useSsl", "false"},
                             {"region", env_.at("WENDLEMARK_S3_REGION")},
                             {"bucket", env_.at("WENDLEMARK_S3_BUCKET")}};
            spec.secrets = {{"accessKey", env_.at("WENDLEMARK_S3_ACCESS_KEY")},
                            {"secretKey", env_.at("WENDLEMARK_S3_SECRET_KEY")}};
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

void RemoteTargetFixture::open(ProviderKind kind) {
    kind_ = kind;
    target_ = RemoteTarget::fromEnvironment(kind);
    if (!target_) {
        if (env("WENDLEMARK_REQUIRE_SERVERS") == "1")
            FAIL() << "the " << toName(kind) << " test server's variables are not set";
        GTEST_SKIP() << "no " << toName(kind)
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
