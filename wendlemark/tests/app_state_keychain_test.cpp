// The accounts notifier and a pairing's provider specification on the system
// keychain: one round trip through a real Secret Service, which
// scripts/test-servers/with-keyring provides (WENDLEMARK_TEST_KEYRING=1).
// The secret values are random and never printed.
#include <gtest/gtest.h>

#include <QUuid>

#include "data/keychain_secrets_backend.h"
#include "state/app_state.h"
#include "testing/quiet_folder_watcher.h"
#include "testing/silent_notifications.h"
#include "testkit/testkit.h"
#include "util/clock.h"
#include "wait_for.h"

namespace wendlemark {
namespace {

using testkit::waitFor;

// A fresh value on each call keeps ids and secrets apart from anything an earlier run left in the
// keyring.
std::string randomToken() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

TEST(AppStateKeychainTest, AnAccountsCredentialsMakeTheRoundTripThroughTheSystemKeychain) {
    // Without the keyring the test is skipped, unless the run insists on its servers; then it
    // fails, so that the gap cannot pass unnoticed. Both macros return before the keychain is
    // used.
    if (testkit::env("WENDLEMARK_TEST_KEYRING") != "1") {
        if (testkit::env("WENDLEMARK_REQUIRE_SERVERS") == "1")
            FAIL() << "no private keyring: run through scripts/test-servers/with-keyring";
        GTEST_SKIP() << "no private keyring (scripts/test-servers/with-keyring)";
    }
    // Declared first and so destroyed last, after the state and the database whose files lie in
    // it.
    testkit::TempDir dir;
    AppDatabase db(sqlite::Database((dir.path() / "wendlemark.db").string()));
    testkit::SilentNotifications notifications;
    auto keychain = std::make_shared<KeychainSecretsBackend>();
    AppStateOptions options;
    options.folderWatcher = std::make_shared<testkit::QuietFolderWatcher>();
    AppState state(
        db, keychain, (dir.path() / "sync_index.db").string(),
        (dir.path() / "known_hosts").string(), notifications, currentTimeMs,
        [] {
            return QtFuture::makeReadyFuture(PackageInfo{"1.0.0", "1"});
        },
        std::move(options));

    const std::string accountId = "kt-" + randomToken();
    const std::string password = randomToken();
    const std::string passphrase = randomToken();
    Account account{
        accountId, "Keychain", ProviderKind::sftp, {{"host", "127.0.0.1"}, {"username", "u"}}};
    // The secrets are handed over beside the account, not in its fields. Waiting here makes sure
    // that the add has finished before the specification is read.
    waitFor(state.accounts().add(account, {{"password", password}, {"keyPassphrase", passphrase}}));
    Pairing pairing;
    pairing.id = "kp-" + randomToken();
    pairing.name = "Keychain pairing";
    pairing.localPath = (dir.path() / "local").string();
    pairing.accountId = accountId;
    pairing.remotePrefix = "backup";
    pairing.direction = "push";
    state.pairings().add(pairing);

    std::optional<ProviderSpec> spec = waitFor(state.remoteSpecForPairing(pairing.id));
    ASSERT_TRUE(spec);
    // The comparison sits inside EXPECT_TRUE because EXPECT_EQ would print both values on a
    // failure.
    EXPECT_TRUE(spec->secrets.value("password") == password);
    EXPECT_TRUE(spec->secrets.value("keyPassphrase") == passphrase);

    const std::string newPassword = randomToken();
    // An empty secret in an update means "keep the stored one": the password changes, while the
    // passphrase read back below is still the first.
    waitFor(state.accounts().update(account, {{"password", newPassword}, {"keyPassphrase", ""}}));
    spec = waitFor(state.remoteSpecForPairing(pairing.id));
    ASSERT_TRUE(spec);
    EXPECT_TRUE(spec->secrets.value("password") == newPassword);
    EXPECT_TRUE(spec->secrets.value("keyPassphrase") == passphrase);

    // The pairing goes before the account it refers to. Removing the account must also remove its
    // keychain item, which would otherwise outlive the temporary directory, so reading the secret
    // has to find nothing.
    waitFor(state.pairings().remove(pairing.id));
    waitFor(state.accounts().remove(accountId));
    EXPECT_FALSE(waitFor(state.secrets().readSecret(accountId)));
    EXPECT_TRUE(state.accounts().state().empty());
}

}  // namespace
}  // namespace wendlemark
