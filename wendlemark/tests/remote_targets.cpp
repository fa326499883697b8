#include "remote_targets.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>

#include "http/http_client.h"
#include "http/http_request.h"
#include "provider/hashing_file_source.h"
#include "s3/s3_client.h"
#include "s3/s3_config.h"
#include "testkit/testkit.h"
#include "util/errors.h"

namespace wendlemark::testkit {

namespace fs = std::filesystem;

namespace {

const std::map<ProviderKind, std::vector<const char*>>& requiredVariables() {
    static const std::map<ProviderKind, std::vector<const char*>> vars = {
        {ProviderKind::webdav,
         {"WENDLEMARK_WEBDAV_URL", "WENDLEMARK_WEBDAV_USER", "WENDLEMARK_WEBDAV_PASS"}},
        {ProviderKind::sftp,
         {"WENDLEMARK_SFTP_HOST", "WENDLEMARK_SFTP_PORT", "WENDLEMARK_SFTP_USER",
          "WENDLEMARK_SFTP_PASSWORD", "WENDLEMARK_SFTP_BASE_PATH"}},
        {ProviderKind::s3,
         {"WENDLEMARK_S3_ENDPOINT", "WENDLEMARK_S3_PORT", "WENDLEMARK_S3_REGION",
          "WENDLEMARK_S3_BUCKET", "WENDLEMARK_S3_ACCESS_KEY", "WENDLEMARK_S3_SECRET_KEY"}},
    };
    return vars;
}

std::string withSlash(std::string url) {
    if (url.empty() || url.back() != '/')
        url += '/';
    return url;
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

namespace {
HttpResponse webdavRequest(const std::map<std::string, std::string>& env, const char* method,
                           const std::string& prefix) {
    HttpClient http;
    HttpRequest r;
    r.method = method;
    r.url = withSlash(env.at("WENDLEMARK_WEBDAV_URL")) + prefix + "/";
    r.headers.push_back({"authorization", basicAuthorization(env.at("WENDLEMARK_WEBDAV_USER"),
                                                             env.at("WENDLEMARK_WEBDAV_PASS"))});
    return http.perform(r);
}
}  // namespace

void RemoteTarget::prepare(const std::string& remotePrefix) const {
    if (kind_ != ProviderKind::webdav || remotePrefix.empty())
        return;
    const HttpResponse r = webdavRequest(env_, "MKCOL", remotePrefix);
    if (r.status != 201 && r.status != 405)
        throw StateError("cannot create the test folder " + remotePrefix + " (" +
                         std::to_string(r.status) + ")");
}

// Test prefixes are plain ASCII (see RemoteTargetTest::SetUp), so they need
// no encoding in a URL or an object key.
void RemoteTarget::removeAll(const std::string& remotePrefix) const {
    if (remotePrefix.empty())
        return;
    switch (kind_) {
        case ProviderKind::webdav: {
            webdavRequest(env_, "DELETE", remotePrefix);
            break;
        }
        case ProviderKind::sftp: {
            std::error_code ec;
            fs::remove_all(fs::path(env_.at("WENDLEMARK_SFTP_BASE_PATH")) / remotePrefix, ec);
            break;
        }
        case ProviderKind::s3: {
            S3Config config;
            config.endpoint = env_.at("WENDLEMARK_S3_ENDPOINT");
            config.port = std::stoi(env_.at("WENDLEMARK_S3_PORT"));
            config.useSsl = false;
            config.region = env_.at("WENDLEMARK_S3_REGION");
            config.accessKey = env_.at("WENDLEMARK_S3_ACCESS_KEY");
            config.secretKey = env_.at("WENDLEMARK_S3_SECRET_KEY");
            config.bucket = env_.at("WENDLEMARK_S3_BUCKET");
            S3Client client(config);
            const std::string keyPrefix = remotePrefix + "/";
            // Deleting while paging would move the marker; collect first.
            std::vector<std::string> keys;
            std::optional<std::string> marker;
            for (;;) {
                const ListBucketResult page =
                    client.listObjects(config.bucket, keyPrefix, marker, 1000, {});
                for (const ListedObject& o : page.contents) {
                    if (o.key)
                        keys.push_back(*o.key);
                }
                marker = page.markerOfNextPage();
                if (!marker)
                    break;
            }
            for (const std::string& key : keys)
                client.deleteObject(config.bucket, key, {});
            break;
        }
        case ProviderKind::github:
            break;
    }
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
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    prefix_ = std::string("t-") + info->test_suite_name() + "-" + info->name() + "-" +
              std::to_string(::getpid()) + "-" + std::to_string(counter++);
    for (char& c : prefix_) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!plain)
            c = '_';
    }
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

std::string randomContent(std::size_t size, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t v = rng();
        for (std::size_t j = 0; j < 8 && i + j < size; ++j)
            out[i + j] = static_cast<char>(v >> (8 * j));
    }
    return out;
}

RemoteEntry uploadBytes(RemoteProvider& provider, const fs::path& scratch,
                        const std::string& relPath, const std::string& content) {
    static std::atomic<int> counter{0};
    const fs::path file = scratch / ("upload-" + std::to_string(counter++));
    writeFile(file, content);
    HashingFileSource source(testkit::openForRead(file), relPath,
                             static_cast<std::int64_t>(content.size()));
    RemoteEntry entry = provider.upload(source, {});
    fs::remove(file);
    return entry;
}

std::string downloadBytes(RemoteProvider& provider, const std::string& relPath) {
    std::string out;
    provider.openDownload(relPath, [&](const char* data, std::size_t n) { out.append(data, n); },
                          {});
    return out;
}

std::map<std::string, RemoteEntry> listing(RemoteProvider& provider) {
    std::map<std::string, RemoteEntry> out;
    for (RemoteEntry& e : provider.list({})) {
        const std::string path = e.relPath;
        EXPECT_TRUE(out.emplace(path, std::move(e)).second) << "listed twice: " << path;
    }
    return out;
}

std::map<std::string, std::string> remoteContents(RemoteProvider& provider) {
    std::map<std::string, std::string> out;
    for (const auto& [path, entry] : listing(provider))
        out[path] = downloadBytes(provider, path);
    return out;
}

}  // namespace wendlemark::testkit
