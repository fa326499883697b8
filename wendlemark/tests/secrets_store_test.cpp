// The credential store on the in-memory keychain. Secret values in these
// tests are fake, but the checks still report only member names and
// lengths, never values, as every test of secrets should.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "data/keychain_error.h"
#include "data/memory_secrets_backend.h"
#include "data/secrets.h"
#include "tests/wait_for.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using testkit::waitFor;

std::vector<std::string> namesOf(const FieldValues& values) {
    std::vector<std::string> names;
    for (const auto& [id, value] : values)
        names.push_back(id);
    return names;
}

// Equal ids, values and order; a mismatch names the ids only.
::testing::AssertionResult sameValues(const std::optional<FieldValues>& actual,
                                      const FieldValues& expected) {
    if (!actual)
        return ::testing::AssertionFailure() << "got none";
    if (*actual == expected)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "values differ; got members:";
    for (const auto& name : namesOf(*actual))
        failure << " " << name;
    failure << "; expected:";
    for (const auto& name : namesOf(expected))
        failure << " " << name;
    return failure;
}

// The stored item text, compared without showing it.
::testing::AssertionResult storedItemIs(const MemorySecretsBackend& backend, const std::string& key,
                                        const std::string& expected) {
    const auto item = backend.item(key);
    if (!item)
        return ::testing::AssertionFailure() << "no item " << key;
    if (*item == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "item " << key << " differs (" << item->size()
                                         << " bytes, expected " << expected.size() << ")";
}

::testing::AssertionResult freeOf(const std::string& text, const std::string& secret) {
    if (text.find(secret) == std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "an error text holds a secret value";
}

class SecretsStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<MemorySecretsBackend> backend = std::make_shared<MemorySecretsBackend>();
    SecretsStore store{backend};
};

TEST_F(SecretsStoreTest, SavesNonEmptyValuesInTheGivenOrderWithoutWhiteSpace) {
    waitFor(store.saveSecret("42", {{"secretKey", "S3CR3T"}, {"accessKey", "AKIA"}}));
    EXPECT_TRUE(
        storedItemIs(*backend, "account.42", R"({"secretKey":"S3CR3T","accessKey":"AKIA"})"));
    EXPECT_TRUE(sameValues(waitFor(store.readSecret("42")),
                           {{"secretKey", "S3CR3T"}, {"accessKey", "AKIA"}}));

    // An empty password beside a private key stores the key alone.
    waitFor(store.saveSecret(
        "7", {{"password", ""}, {"privateKey", "KEY"}, {"privateKeyPassphrase", ""}}));
    EXPECT_TRUE(storedItemIs(*backend, "account.7", R"({"privateKey":"KEY"})"));
}

TEST_F(SecretsStoreTest, AllEmptyValuesStoreAnEmptyObjectThatReadsAsAnEmptyMap) {
    waitFor(store.saveSecret("a", {{"password", ""}, {"token", ""}}));
    EXPECT_TRUE(storedItemIs(*backend, "account.a", "{}"));
    EXPECT_TRUE(sameValues(waitFor(store.readSecret("a")), {}));

    waitFor(store.saveSecret("b", {}));
    EXPECT_TRUE(storedItemIs(*backend, "account.b", "{}"));
}

TEST_F(SecretsStoreTest, ASaveReplacesTheWholeItem) {
    waitFor(store.saveSecret("1", {{"accessKey", "A"}, {"secretKey", "S"}}));
    waitFor(store.saveSecret("1", {{"secretKey", "T"}}));
    EXPECT_TRUE(sameValues(waitFor(store.readSecret("1")), {{"secretKey", "T"}}));
}

TEST_F(SecretsStoreTest, ValuesThatNeedEscapingRoundTrip) {
    const FieldValues values{
        {"privateKey", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbn\n-----END-----\n"},
        {"password", "q\"uo\\te\t \xC3\xA9\xF0\x9F\x94\x91"},
        {"privateKeyPassphrase", " "},
    };
    waitFor(store.saveSecret("x", values));
    const std::string item = *backend->item("account.x");
    EXPECT_EQ(item.find('\n'), std::string::npos) << "line breaks must be escaped";
    EXPECT_TRUE(sameValues(waitFor(store.readSecret("x")), values));
}

TEST_F(SecretsStoreTest, ReadingAnAccountWithoutItemGivesNone) {
    EXPECT_EQ(waitFor(store.readSecret("never-saved")), std::nullopt);
}

TEST_F(SecretsStoreTest, DeleteRemovesTheItemAndToleratesAMissingOne) {
    waitFor(store.saveSecret("9", {{"token", "TOK"}}));
    waitFor(store.deleteSecret("9"));
    EXPECT_FALSE(backend->item("account.9"));
    EXPECT_EQ(waitFor(store.readSecret("9")), std::nullopt);
    EXPECT_NO_THROW(waitFor(store.deleteSecret("9")));
}

TEST_F(SecretsStoreTest, MembersThatAreNotStringsAreSkipped) {
    backend->setItem("account.n", R"({"port":22})");
    EXPECT_TRUE(sameValues(waitFor(store.readSecret("n")), {}));

    backend->setItem(
        "account.m",
        R"({"n":1,"password":"pw","b":true,"z":null,"a":["x"],"o":{"k":"v"},"token":""})");
    EXPECT_TRUE(sameValues(waitFor(store.readSecret("m")), {{"password", "pw"}, {"token", ""}}));
}

TEST_F(SecretsStoreTest, AnUndecodableItemFailsAndIsLeftAsItIs) {
    struct Row {
        const char* text;
        const char* expectedError;
    };
    const Row rows[] = {
        {R"({"password":"hunter2)", "is not valid JSON"},
        {"hunter2", "is not valid JSON"},
        {"", "is not valid JSON"},
        {R"({"password":"hunter2"} trailing)", "is not valid JSON"},
        {"{\"password\":\"hunter2\xFF\"}", "is not valid JSON"},
        {R"({"hunter2":1E400})", "is not valid JSON"},
        {R"(["hunter2"])", "is not a JSON object"},
        {R"("hunter2")", "is not a JSON object"},
        {"null", "is not a JSON object"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("expected: ") + row.expectedError);
        backend->setItem("account.bad", row.text);
        try {
            waitFor(store.readSecret("bad"));
            ADD_FAILURE() << "an undecodable item was read";
        } catch (const FormatError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(row.expectedError), std::string::npos);
            EXPECT_NE(text.find("account.bad"), std::string::npos);
            EXPECT_TRUE(freeOf(text, "hunter2"));
        }
        EXPECT_TRUE(storedItemIs(*backend, "account.bad", row.text)) << "the item was changed";
    }
}

TEST_F(SecretsStoreTest, KeychainFailuresPassOnUnchanged) {
    backend->setItem("account.k", R"({"password":"old"})");
    backend->setFailure(KeychainError(5, "No keychain service available"));

    const auto expectKeychainError = [](auto future) {
        try {
            waitFor(future);
            ADD_FAILURE() << "a keychain failure was not passed on";
        } catch (const KeychainError& e) {
            EXPECT_EQ(e.code(), 5);
            EXPECT_STREQ(e.what(), "KeychainError(5): No keychain service available");
        }
    };
    expectKeychainError(store.saveSecret("k", {{"password", "new-secret"}}));
    // A read that cannot reach the keychain fails: it never looks like "no item".
    expectKeychainError(store.readSecret("k"));
    expectKeychainError(store.deleteSecret("k"));
    EXPECT_TRUE(storedItemIs(*backend, "account.k", R"({"password":"old"})"));

    backend->setFailure(std::nullopt);
    EXPECT_TRUE(sameValues(waitFor(store.readSecret("k")), {{"password", "old"}}));
}

TEST_F(SecretsStoreTest, AValueThatIsNotUtf8IsRefusedWithoutQuotingIt) {
    try {
        waitFor(store.saveSecret("u", {{"password", "hunter2\xC3"}}));
        ADD_FAILURE() << "invalid UTF-8 was stored";
    } catch (const ArgumentError& e) {
        EXPECT_TRUE(freeOf(e.what(), "hunter2"));
        EXPECT_TRUE(freeOf(e.what(), "\xC3"));
    }
    EXPECT_FALSE(backend->item("account.u"));
}

TEST_F(SecretsStoreTest, AnswersLaterAndChainsOnTheEventLoop) {
    // Like the system keychain, the store answers from the event loop, so a
    // caller on the main thread chains the next step instead of blocking.
    auto saved = store.saveSecret("c", {{"password", "P"}});
    EXPECT_FALSE(saved.isFinished());
    EXPECT_FALSE(backend->item("account.c"));

    QObject context;
    QEventLoop loop;
    std::optional<FieldValues> readBack;
    saved.then(&context, [&] { return store.readSecret("c"); })
        .unwrap()
        .then(&context, [&](const std::optional<FieldValues>& values) {
            readBack = values;
            loop.quit();
        });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(sameValues(readBack, {{"password", "P"}}));
}

TEST(SecretsStoreKeysTest, ItemKeysAndErrorTexts) {
    EXPECT_EQ(SecretsStore::itemKey("42"), "account.42");
    EXPECT_STREQ(KeychainError(7, "Could not connect: No such file or directory").what(),
                 "KeychainError(7): Could not connect: No such file or directory");
    EXPECT_STREQ(KeychainError(5, "").what(), "KeychainError(5): No keychain service is available");
    EXPECT_EQ(KeychainError(3, "").code(), 3);
}

}  // namespace
}  // namespace wendlemark
