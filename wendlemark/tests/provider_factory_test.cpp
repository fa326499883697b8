#include "services/sync/provider_factory.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "provider/remote_prefix.h"
#include "remote_targets.h"
#include "s3/s3_config.h"
#include "s3/s3_provider.h"
#include "sftp/sftp_config.h"
#include "sftp/sftp_errors.h"
#include "sftp/sftp_provider.h"
#include "util/errors.h"
#include "webdav/webdav_config.h"
#include "webdav/webdav_provider.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;

ProviderFactory factoryIn(const testkit::TempDir& dir) {
    return ProviderFactory(ProviderFactorySettings{(dir.path() / "known_hosts").string()});
}

ProviderSpec s3Spec(FieldValues extra = {}) {
    ProviderSpec spec{ProviderKind::s3,
                      {{"endpoint", "127.0.0.1"}, {"bucket", "photos"}},
                      {{"accessKey", "AK"}, {"secretKey", "SK"}},
                      "",
                      std::nullopt};
    for (const auto& [id, value] : extra)
        spec.settings.set(id, value);
    return spec;
}

ProviderSpec sftpSpec(FieldValues settings, FieldValues secrets = {{"password", "pw"}}) {
    ProviderSpec spec{ProviderKind::sftp,
                      {{"host", "127.0.0.1"}, {"username", "me"}},
                      std::move(secrets),
                      "",
                      std::nullopt};
    for (const auto& [id, value] : settings)
        spec.settings.set(id, value);
    return spec;
}

template <typename P>
P& as(std::unique_ptr<RemoteProvider>& provider) {
    auto* p = dynamic_cast<P*>(provider.get());
    if (p == nullptr)
        throw std::logic_error("built the wrong provider class");
    return *p;
}

TEST(ProviderSpecTest, SettingsWinOverSecretsAndEmptyIsNone) {
    const ProviderSpec spec{ProviderKind::sftp,
                            {{"password", "from-settings"}, {"empty", ""}},
                            {{"password", "from-secrets"}, {"token", "t"}, {"empty", "secret"}},
                            "",
                            std::nullopt};
    EXPECT_EQ(spec.value("password"), "from-settings");
    EXPECT_EQ(spec.value("token"), "t");
    EXPECT_EQ(spec.value("missing"), "");
    // A settings value of "" still wins: the id is present there.
    EXPECT_EQ(spec.value("empty"), "");
    EXPECT_EQ(spec.optional("empty"), std::nullopt);
    EXPECT_EQ(spec.optional("missing"), std::nullopt);
    EXPECT_EQ(spec.optional("token"), "t");
}

TEST(ProviderFactoryTest, NormalisesTheRemotePrefixLikeEveryProvider) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"", ""},
        {"photos", "photos"},
        {" /photos//2024/ ", "photos/2024"},
        {"\t/a/b/\n", "a/b"},
        {"///", ""},
        {"  ", ""},
        {" / / ", " "},  // only the ends are trimmed; a segment of blanks stays
        {"a/ /b", "a/ /b"},
        {"./..", "./.."},  // dots have no special meaning here
        {"a b/ c ", "a b/ c"},
        {"fotos/Überblick", "fotos/Überblick"},
    };
    for (const auto& [input, expected] : rows) {
        EXPECT_EQ(normalizeRemotePrefix(input), expected) << "'" << input << "'";
    }
}

TEST(ProviderFactoryTest, BuildsS3FromTheSpecificationTable) {
    testkit::TempDir dir;
    const ProviderFactory factory = factoryIn(dir);
    struct Row {
        FieldValues settings;
        std::string prefix;
        std::optional<int> port;
        bool useSsl;
        std::string region;
        std::string folderPrefix;
    };
    const std::vector<Row> rows = {
        {{}, "", std::nullopt, true, "us-east-1", ""},
        {{{"useSsl", "false"}}, "", std::nullopt, false, "us-east-1", ""},
        {{{"useSsl", "FALSE"}}, "", std::nullopt, true, "us-east-1", ""},
        {{{"useSsl", "no"}}, "", std::nullopt, true, "us-east-1", ""},
        {{{"useSsl", "true"}}, "", std::nullopt, true, "us-east-1", ""},
        {{{"useSsl", " false"}}, "", std::nullopt, true, "us-east-1", ""},
        {{{"port", ""}}, "", std::nullopt, true, "us-east-1", ""},
        {{{"port", "abc"}}, "", std::nullopt, true, "us-east-1", ""},
        {{{"port", " 9000 "}}, "", 9000, true, "us-east-1", ""},
        {{{"region", ""}}, "", std::nullopt, true, "us-east-1", ""},
        {{{"region", "eu-west-3"}}, "", std::nullopt, true, "eu-west-3", ""},
        {{}, " /photos//2024/ ", std::nullopt, true, "us-east-1", "photos/2024"},
        {{}, "//", std::nullopt, true, "us-east-1", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "prefix '" << row.prefix << "', " << row.settings.size() << " settings");
        ProviderSpec spec = s3Spec(row.settings);
        spec.remotePrefix = row.prefix;
        auto provider = factory.buildProvider(spec);
        const S3Config& c = as<S3Provider>(provider).config();
        EXPECT_EQ(c.endpoint, "127.0.0.1");
        EXPECT_EQ(c.port, row.port);
        EXPECT_EQ(c.useSsl, row.useSsl);
        EXPECT_EQ(c.region, row.region);
        EXPECT_EQ(c.bucket, "photos");
        EXPECT_EQ(c.accessKey, "AK");
        EXPECT_EQ(c.secretKey, "SK");
        EXPECT_EQ(c.folderPrefix, row.folderPrefix);
        ProviderFactory::disposeProvider(std::move(provider));
    }
}

TEST(ProviderFactoryTest, BuildsSftpFromTheSpecificationTable) {
    testkit::TempDir dir;
    const ProviderFactory factory = factoryIn(dir);
    struct Row {
        FieldValues settings;
        FieldValues secrets;
        std::string prefix;
        int port;
        std::string basePath;
        std::optional<std::string> password;
        std::optional<std::string> key;
        std::string remoteRoot;
    };
    const std::vector<Row> rows = {
        {{}, {{"password", "pw"}}, "", 22, "/", "pw", std::nullopt, "/"},
        {{{"port", ""}}, {{"password", "pw"}}, "", 22, "/", "pw", std::nullopt, "/"},
        {{{"port", "ssh"}}, {{"password", "pw"}}, "", 22, "/", "pw", std::nullopt, "/"},
        {{{"port", " 2222"}}, {{"password", "pw"}}, "", 2222, "/", "pw", std::nullopt, "/"},
        {{{"basePath", ""}}, {{"password", "pw"}}, "", 22, "/", "pw", std::nullopt, "/"},
        {{{"basePath", "home/you/"}},
         {{"password", "pw"}},
         " /photos//2024/ ",
         22,
         "/home/you",
         "pw",
         std::nullopt,
         "/home/you/photos/2024"},
        // A settings password wins over the keychain's.
        {{{"password", "typed"}},
         {{"password", "stored"}},
         "",
         22,
         "/",
         "typed",
         std::nullopt,
         "/"},
        {{},
         {{"privateKey", "-----BEGIN OPENSSH PRIVATE KEY-----"}, {"password", ""}},
         "",
         22,
         "/",
         std::nullopt,
         "-----BEGIN OPENSSH PRIVATE KEY-----",
         "/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "prefix '" << row.prefix << "' port " << row.port);
        ProviderSpec spec = sftpSpec(row.settings, row.secrets);
        spec.remotePrefix = row.prefix;
        auto provider = factory.buildProvider(spec);
        const SftpConfig& c = as<SftpProvider>(provider).config();
        EXPECT_EQ(c.host(), "127.0.0.1");
        EXPECT_EQ(c.username(), "me");
        EXPECT_EQ(c.port(), row.port);
        EXPECT_EQ(c.basePath(), row.basePath);
        EXPECT_EQ(c.password(), row.password);
        EXPECT_EQ(c.privateKey(), row.key);
        EXPECT_EQ(c.remoteRoot(), row.remoteRoot);
        ProviderFactory::disposeProvider(std::move(provider));
    }
}

TEST(ProviderFactoryTest, BuildsWebDavAndPassesTheUrlsFormatError) {
    testkit::TempDir dir;
    const ProviderFactory factory = factoryIn(dir);
    ProviderSpec spec{
        ProviderKind::webdav,
        {{"baseUrl", "https://dav.example.test/remote.php/dav/files/me/"}, {"username", "me"}},
        {{"password", "pw"}},
        " /photos//2024/ ",
        std::nullopt};
    auto provider = factory.buildProvider(spec);
    EXPECT_EQ(as<WebDavProvider>(provider).paths().urlFor("a.txt"),
              "https://dav.example.test/remote.php/dav/files/me/photos/2024/a.txt");
    ProviderFactory::disposeProvider(std::move(provider));

    for (const char* bad : {"", "not a url", "ftp://dav.example.test/"}) {
        spec.settings.set("baseUrl", bad);
        EXPECT_THROW(factory.buildProvider(spec), FormatError) << bad;
    }
}

TEST(ProviderFactoryTest, RefusesWhatCannotBeBuilt) {
    testkit::TempDir dir;
    const ProviderFactory factory = factoryIn(dir);
    struct Row {
        std::string name;
        ProviderSpec spec;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"github, every field filled",
         {ProviderKind::github,
          {{"owner", "me"},
           {"repo", "notes"},
           {"branch", "main"},
           {"apiBaseUrl", "https://api.github.com"}},
          {{"token", "ghp_x"}},
          "notes",
          std::nullopt},
         "Unsupported operation: The GitHub provider is not connected yet"},
        {"sftp without password or key", sftpSpec({}, {}),
         "Invalid argument(s): SFTP needs either a password or a private key"},
        {"sftp with empty password and key", sftpSpec({}, {{"password", ""}, {"privateKey", ""}}),
         "Invalid argument(s): SFTP needs either a password or a private key"},
        {"sftp port 0", sftpSpec({{"port", "0"}}),
         "Invalid argument (port): Must be between 1 and 65535: 0"},
        {"s3 port 70000", s3Spec({{"port", "70000"}}),
         "Invalid argument (port): Must be between 1 and 65535: 70000"},
    };
    for (const Row& row : rows) {
        try {
            factory.buildProvider(row.spec);
            ADD_FAILURE() << row.name << ": built";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), row.text) << row.name;
        }
    }
    EXPECT_THROW(factory.buildProvider(rows[0].spec), UnsupportedError);
    EXPECT_THROW(factory.buildProvider(rows[1].spec), ArgumentError);
}

TEST(ProviderFactoryTest, DisposingNothingIsFine) {
    ProviderFactory::disposeProvider(nullptr);
}

// A listening socket on loopback that nobody is meant to reach.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            throw std::runtime_error("listener");
        }
        port_ = ntohs(addr.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }
    bool wasContacted() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 100) > 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(ProviderFactoryTest, SftpWithoutCredentialsFailsTheTestBeforeConnecting) {
    testkit::TempDir dir;
    const ProviderFactory factory = factoryIn(dir);
    Listener listener;
    const ProviderSpec spec = sftpSpec({{"port", std::to_string(listener.port())}}, {});
    try {
        factory.testProviderConnection(spec);
        ADD_FAILURE() << "the test passed";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), "SFTP needs either a password or a private key");
    }
    EXPECT_FALSE(listener.wasContacted());
    EXPECT_FALSE(fs::exists(dir.path() / "known_hosts"));
}

// This process's TCP connections to 127.0.0.1:port that are still open.
int openConnectionsTo(int port) {
    std::set<std::string> inodes;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string link = fs::read_symlink(entry.path(), ec).string();
        if (!ec && link.rfind("socket:[", 0) == 0)
            inodes.insert(link.substr(8, link.size() - 9));
    }
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);  // header
    int count = 0;
    while (std::getline(tcp, line)) {
        std::istringstream in(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        in >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        const int remotePort = std::stoi(remote.substr(remote.find(':') + 1), nullptr, 16);
        if (remotePort == port && inodes.count(inode) != 0)
            ++count;
    }
    return count;
}

// The port of the server a specification reaches.
int serverPort(const ProviderSpec& spec) {
    if (spec.kind == ProviderKind::webdav) {
        const std::string url = spec.value("baseUrl");
        const std::size_t colon = url.find(':', url.find("//"));
        return std::stoi(url.substr(colon + 1));
    }
    return std::stoi(spec.value("port"));
}

class ProviderConnectionIntegrationTest : public testkit::RemoteTargetTest {};

TEST_P(ProviderConnectionIntegrationTest, PassesAndLeavesNoConnectionOpen) {
    factory().testProviderConnection(spec());
    EXPECT_EQ(openConnectionsTo(serverPort(spec())), 0);
}

TEST_P(ProviderConnectionIntegrationTest, WrongSecretFailsWithTheProvidersErrorAndClosesAll) {
    ProviderSpec bad = spec();
    const char* secret = kind() == ProviderKind::s3 ? "secretKey" : "password";
    bad.secrets.set(secret, "wrong-" + bad.value(secret));
    try {
        factory().testProviderConnection(bad);
        ADD_FAILURE() << "the test passed";
    } catch (const std::exception& e) {
        if (kind() == ProviderKind::webdav) {
            EXPECT_EQ(std::string(e.what()), "Bad state: WebDAV rejected these credentials");
            EXPECT_NE(dynamic_cast<const StateError*>(&e), nullptr);
        } else {
            EXPECT_NE(std::string(e.what()), "");
        }
    }
    EXPECT_EQ(openConnectionsTo(serverPort(spec())), 0);
}

TEST_P(ProviderConnectionIntegrationTest, StopsOnceStopIsRequested) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(factory().testProviderConnection(spec(), stop.get_token()), CancelledError);
    EXPECT_EQ(openConnectionsTo(serverPort(spec())), 0);
}

class ProviderHostKeyIntegrationTest : public ::testing::Test,
                                       protected testkit::RemoteTargetFixture {
protected:
    void SetUp() override { open(ProviderKind::sftp); }
    void TearDown() override { close(); }
};

TEST_F(ProviderHostKeyIntegrationTest, ACheckStoresOnlyTheKeyTheSpecTrusts) {
    const fs::path knownHosts = scratch().path() / "state" / "known_hosts";
    ProviderSpec untrusted = spec();
    untrusted.trustedHostKey.reset();
    try {
        factory().checkHostKey(untrusted);
        ADD_FAILURE() << "an unknown key passed";
    } catch (const SshHostKeyError& e) {
        ASSERT_TRUE(e.refusal());
        EXPECT_EQ(e.refusal()->fingerprint, testkit::env("WENDLEMARK_SFTP_HOST_KEY_SHA256"));
    }
    EXPECT_FALSE(fs::exists(knownHosts));
    // A connection test without the trusted key fails the same way, before its login.
    EXPECT_THROW(factory().testProviderConnection(untrusted), SshHostKeyError);

    factory().checkHostKey(spec());
    EXPECT_TRUE(fs::exists(knownHosts));
    EXPECT_NO_THROW(factory().checkHostKey(untrusted));
    EXPECT_NO_THROW(factory().testProviderConnection(untrusted));
    EXPECT_EQ(openConnectionsTo(serverPort(spec())), 0);

    // Other kinds have no host key: nothing is contacted.
    Listener listener;
    ProviderSpec dav;
    dav.kind = ProviderKind::webdav;
    dav.settings = {{"baseUrl", "http://127.0.0.1:" + std::to_string(listener.port())}};
    EXPECT_NO_THROW(factory().checkHostKey(dav));
    EXPECT_FALSE(listener.wasContacted());
}

INSTANTIATE_TEST_SUITE_P(All, ProviderConnectionIntegrationTest,
                         ::testing::ValuesIn(testkit::allServers()), testkit::kindParamName);

}  // namespace
}  // namespace wendlemark
