// The credential store on the system keychain.
//
// SecretsStoreKeychainTest talks to a real Secret Service: scripts/test runs
// it through scripts/test-servers/with-keyring (a private D-Bus session, an
// unlocked throwaway gnome-keyring, a throwaway HOME), which sets
// WENDLEMARK_TEST_KEYRING so the suite never touches a developer's own
// keyring. KeychainUnreachableTest needs no keyring: it runs the store in a
// child process whose D-Bus address leads nowhere.
//
// The secret values are random and never printed: checks report names and
// sizes only.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>
#include <filesystem>
#include <memory>
#include <string>

#include "data/keychain_error.h"
#include "data/keychain_secrets_backend.h"
#include "data/secrets.h"
#include "testkit/testkit.h"
#include "tests/wait_for.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using testkit::waitFor;

std::string randomToken() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

::testing::AssertionResult sameValues(const std::optional<FieldValues>& actual,
                                      const FieldValues& expected) {
    if (!actual)
        return ::testing::AssertionFailure() << "got none";
    if (*actual == expected)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "values differ; got members:";
    for (const auto& [id, value] : *actual)
        failure << " " << id;
    failure << "; expected:";
    for (const auto& [id, value] : expected)
        failure << " " << id;
    return failure;
}

// Files below `root` whose content holds `secret`, by path.
std::vector<std::string> filesHolding(const std::filesystem::path& root,
                                      const std::string& secret) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (!it->is_regular_file(ec) || it->file_size(ec) > (16u << 20))
            continue;
        std::string content;
        try {
            content = testkit::readFile(it->path());
        } catch (const std::exception&) {
            continue;  // sockets and the like
        }
        if (content.find(secret) != std::string::npos)
            found.push_back(it->path().string());
    }
    return found;
}

// The item as the Secret Service itself files it: attribute "server" is the
// service name, "user" the item key.
std::optional<std::string> secretServiceItem(const std::string& key) {
    QProcess lookup;
    lookup.start("secret-tool", {"lookup", "server", QString::fromUtf8(kKeychainServiceName.data()),
                                 "user", QString::fromStdString(key)});
    if (!lookup.waitForFinished(30000) || lookup.exitStatus() != QProcess::NormalExit ||
        lookup.exitCode() != 0) {
        return std::nullopt;
    }
    std::string text = lookup.readAllStandardOutput().toStdString();
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

class SecretsStoreKeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (testkit::env("WENDLEMARK_TEST_KEYRING") != "1") {
            if (testkit::env("WENDLEMARK_REQUIRE_SERVERS") == "1") {
                FAIL() << "no private keyring: run through scripts/test-servers/with-keyring";
            }
            GTEST_SKIP() << "no private keyring (scripts/test-servers/with-keyring)";
        }
    }

    std::shared_ptr<KeychainSecretsBackend> backend = std::make_shared<KeychainSecretsBackend>();
    SecretsStore store{backend};
    const std::string accountId = "kt-" + randomToken();
};

TEST_F(SecretsStoreKeychainTest, SaveReadOverwriteDelete) {
    const std::string secretKey = "sk-" + randomToken();
    const std::string accessKey = "ak-" + randomToken();
    const FieldValues first{{"secretKey", secretKey}, {"password", ""}, {"accessKey", accessKey}};
    const std::string key = SecretsStore::itemKey(accountId);

    waitFor(store.saveSecret(accountId, first));
    EXPECT_TRUE(sameValues(waitFor(store.readSecret(accountId)),
                           {{"secretKey", secretKey}, {"accessKey", accessKey}}));
    // Filed in the Secret Service under the application's service name, as
    // the compact JSON text in the given order.
    const auto filed = secretServiceItem(key);
    ASSERT_TRUE(filed) << "secret-tool finds no item " << key;
    EXPECT_TRUE(*filed == SecretsStore::encodeItem(first))
        << "the filed item differs (" << filed->size() << " bytes)";
    // Nothing lands in a plain file: the throwaway HOME holds the keyring
    // (encrypted) and nothing else that carries the value.
    EXPECT_EQ(filesHolding(testkit::env("HOME"), secretKey), std::vector<std::string>{});

    const std::string token = "tok-" + randomToken();
    waitFor(store.saveSecret(accountId, {{"token", token}}));
    EXPECT_TRUE(sameValues(waitFor(store.readSecret(accountId)), {{"token", token}}));

    waitFor(store.deleteSecret(accountId));
    EXPECT_EQ(waitFor(store.readSecret(accountId)), std::nullopt);
    EXPECT_FALSE(secretServiceItem(key));
    EXPECT_NO_THROW(waitFor(store.deleteSecret(accountId)));
}

TEST_F(SecretsStoreKeychainTest, EmptyItemsAndMissingAccounts) {
    EXPECT_EQ(waitFor(store.readSecret(accountId)), std::nullopt);
    waitFor(store.saveSecret(accountId, {{"password", ""}}));
    EXPECT_TRUE(sameValues(waitFor(store.readSecret(accountId)), {}));
    waitFor(store.deleteSecret(accountId));
}

TEST_F(SecretsStoreKeychainTest, AnUndecodableItemFailsAndStays) {
    const std::string key = SecretsStore::itemKey(accountId);
    const std::string broken = "{\"password\":\"" + randomToken();
    waitFor(backend->write(key, broken));
    try {
        waitFor(store.readSecret(accountId));
        ADD_FAILURE() << "an undecodable item was read";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()).find(broken.substr(13)), std::string::npos)
            << "the error quotes the item";
    }
    const auto raw = waitFor(backend->read(key));
    EXPECT_TRUE(raw && *raw == broken) << "the item was changed";
    waitFor(store.deleteSecret(accountId));
}

// Without a reachable keychain every operation fails with the keychain's
// error, a read never passes for "no item", and nothing is written anywhere.
TEST(KeychainUnreachableTest, FailsAndWritesNothing) {
    const char* kChildMarker = "WENDLEMARK_UNREACHABLE_KEYCHAIN_CHILD";
    if (testkit::env(kChildMarker) == "1") {
        SecretsStore store(std::make_shared<KeychainSecretsBackend>());
        const std::string secret = testkit::env("WENDLEMARK_UNREACHABLE_SECRET");
        const auto expectKeychainError = [&secret](auto future) {
            try {
                waitFor(future);
                ADD_FAILURE() << "an operation succeeded without a keychain";
            } catch (const KeychainError& e) {
                EXPECT_NE(e.code(), 0);
                EXPECT_FALSE(e.message().empty());
                EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos);
            }
        };
        expectKeychainError(store.saveSecret("1", {{"password", secret}}));
        expectKeychainError(store.readSecret("1"));
        expectKeychainError(store.deleteSecret("1"));
        return;
    }

    testkit::TempDir dir;
    const std::string secret = "pw-" + randomToken();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(dir.str());
    env.insert(kChildMarker, "1");
    env.insert("WENDLEMARK_UNREACHABLE_SECRET", QString::fromStdString(secret));
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_RUNTIME_DIR", home);

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=KeychainUnreachableTest.FailsAndWritesNothing"});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the child did not finish";
    const QByteArray output = child.readAll();
    const bool leaked = output.contains(QByteArray::fromStdString(secret));
    EXPECT_FALSE(leaked) << "the child's output holds the secret";
    const std::string shown = leaked ? "(output withheld)" : output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << shown;
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << shown;
    EXPECT_EQ(filesHolding(dir.path(), secret), std::vector<std::string>{});
}

}  // namespace
}  // namespace wendlemark
