/*
 * Drives the account form and the pairing form as their screens would, without a view, network or
 * database. The account form hands out a request from beginTest or beginSave and is later told the
 * outcome, so the tests play the part of the caller and feed the results back. A host key refusal
 * interrupts that cycle: the form asks, trustHostKey names the action to repeat, and the next
 * request carries the accepted key. The pairing form takes the account list, collects the inputs
 * and checks them in build.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVariantList>
#include <QVariantMap>

#include "sftp/sftp_errors.h"
#include "tests/qt_printers.h"
#include "ui/bridge/forms/account_form_model.h"
#include "ui/bridge/forms/pairing_form_model.h"

namespace wendlemark {
namespace {

// A stored account as the form receives it. Its settings contain no password or key, so whatever
// the form says about secrets must come from elsewhere.
QVariantMap storedSftp() {
    return {
        {"id", "acc-1"},
        {"label", "NAS"},
        {"kind", "sftp"},
        {"settings",
         QVariantMap{
             {"host", "127.0.0.1"}, {"port", "2222"}, {"username", "me"}, {"basePath", "/srv"}}}};
}

TEST(AccountFormModelTest, RowsFollowTheKindAndAPortStandsBesideTheHost) {
    AccountFormModel form;
    form.setKind("sftp");
    EXPECT_EQ(form.title(), "Add SFTP account");
    // Only four of the seven rows are settings; the password field, for one, is a secret, and
    // requests carry secrets in a map of their own.
    EXPECT_EQ(form.settingCount(), 4);
    EXPECT_EQ(form.rowCount(), 7);
    // The two flags belong together: row 0, the host, announces a neighbour, and row 1, the port,
    // is marked as that neighbour.
    EXPECT_TRUE(form.row(0).value("hasPortBeside").toBool());
    EXPECT_TRUE(form.row(1).value("portBeside").toBool());
    EXPECT_EQ(form.row(1).value("value"), "22");
    EXPECT_EQ(form.row(5).value("type"), "multiline");

    QVariantList kinds;
    for (const QVariant& item : form.chooserItems())
        kinds << item.toMap().value("kind");
    // The comparison includes the order of the chooser. GitHub is not offered here, although a
    // later test opens its form through setKind.
    EXPECT_EQ(kinds, (QVariantList{"s3", "webdav", "sftp"}));
}

TEST(AccountFormModelTest, AKeystrokeChangesOneRowAndRebuildsNone) {
    AccountFormModel form;
    form.setKind("webdav");
    // Connected after setKind, which may rebuild the rows; from here on, typing must not reset the
    // model, or the input being typed in would be recreated and lose its focus.
    QSignalSpy resets(&form, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&form, &QAbstractItemModel::dataChanged);
    form.setValue("username", "m");
    form.setValue("username", "me");
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 2);
    // The first argument of the first signal is the top-left index of the changed range, which
    // must be the row being edited.
    EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), form.rowOf("username"));
}

TEST(AccountFormModelTest, SaveStopsOnBlankInputsThenOnTheCataloguesChecks) {
    AccountFormModel form;
    form.setKind("sftp");
    // White space alone counts as blank, for the label as well as for settings.
    form.setLabel("  ");
    EXPECT_FALSE(form.beginSave().value("ok").toBool());
    EXPECT_EQ(form.labelError(), "Required");
    EXPECT_EQ(form.errors().value("host"), "Required");
    EXPECT_FALSE(form.saving());

    form.setLabel(" Home ");
    form.setValue("host", "127.0.0.1");
    form.setValue("username", "me");
    // No input is blank in a way that can be named on its own, since either a password or a key
    // will do. So the second stage reports in the result line, and the errors by field are empty.
    EXPECT_FALSE(form.beginSave().value("ok").toBool());
    EXPECT_EQ(form.labelError(), "");
    EXPECT_TRUE(form.errors().isEmpty());
    EXPECT_EQ(form.result(), "Enter a password or a private key");
    EXPECT_FALSE(form.resultOk());

    // The spaces are deliberate: a label is trimmed, but a password must reach the request exactly
    // as typed, because spaces may be part of it.
    form.setValue("password", " pw ");
    form.setValue("port", "x");
    EXPECT_FALSE(form.beginSave().value("ok").toBool());
    EXPECT_EQ(form.result(), "Port must be a number");

    form.setValue("port", "2222");
    const QVariantMap request = form.beginSave();
    ASSERT_TRUE(request.value("ok").toBool());
    EXPECT_TRUE(form.saving());
    const QVariantMap account = request.value("account").toMap();
    EXPECT_EQ(account.value("label"), "Home");
    EXPECT_EQ(account.value("kind"), "sftp");
    // A new account gets its id in the form, before anything is stored.
    EXPECT_FALSE(account.value("id").toString().isEmpty());
    EXPECT_EQ(account.value("settings").toMap().value("port"), "2222");
    // Secrets travel beside the account and not within its settings, so that storing the settings
    // does not store the password with them.
    EXPECT_FALSE(account.value("settings").toMap().contains("password"));
    EXPECT_EQ(request.value("secrets").toMap().value("password"), " pw ");

    // The caller reports the failure; until then the form remains in its saving state.
    form.saveFailed("UNIQUE constraint failed");
    EXPECT_FALSE(form.saving());
    EXPECT_EQ(form.result(), "Save failed: UNIQUE constraint failed");
    // A second try keeps the account's id.
    EXPECT_EQ(form.beginSave().value("account").toMap().value("id"), account.value("id"));
}

TEST(AccountFormModelTest, AnEditStartsWithBlankSecretsAndSendsItsId) {
    AccountFormModel form;
    form.setKind("s3");  // the edited account's kind wins
    // Called after setKind, and still the kind of the stored account decides which rows are built.
    form.setAccount(storedSftp());
    EXPECT_TRUE(form.editing());
    EXPECT_EQ(form.kind(), "sftp");
    EXPECT_EQ(form.title(), "Edit SFTP account");
    EXPECT_EQ(form.label(), "NAS");
    EXPECT_EQ(form.row(form.rowOf("port")).value("value"), "2222");
    EXPECT_EQ(form.row(form.rowOf("password")).value("value"), "");
    EXPECT_EQ(form.row(form.rowOf("password")).value("help"),
              "Leave blank to keep the stored value");

    const QVariantMap spec = form.beginTest();
    EXPECT_TRUE(form.testing());
    // The id goes with the test although nothing is saved: the password is blank, which in an edit
    // means the stored value, and the id says whose.
    EXPECT_EQ(spec.value("accountId"), "acc-1");
    EXPECT_EQ(spec.value("secrets").toMap().value("password"), "");

    // Saved while the test runs; both finish.
    const QVariantMap request = form.beginSave();
    ASSERT_TRUE(request.value("ok").toBool());
    EXPECT_TRUE(request.value("editing").toBool());
    EXPECT_EQ(request.value("account").toMap().value("id"), "acc-1");
    // Ends the test only. A test and a save are tracked separately, so the result can arrive while
    // the save is still open.
    form.testFinished(true, "");
    EXPECT_EQ(form.result(), "Connected.");
    EXPECT_TRUE(form.resultOk());

    // Known to hold no credential, the edit needs one typed.
    AccountFormModel bare;
    bare.setAccount(storedSftp());
    // An empty list means it is known that nothing is stored, which is different from never having
    // been told. In the latter case, as with the first form above, a blank password is accepted.
    bare.setStoredSecretIds({});
    EXPECT_FALSE(bare.beginSave().value("ok").toBool());
    EXPECT_EQ(bare.result(), "Enter a password or a private key");
}

TEST(AccountFormModelTest, AnEditOfAnAccountWithoutStoredCredentialsAsksForThem) {
    const QString leaveBlank = "Leave blank to keep the stored value";
    const struct {
        const char* credentials;  // what the account list says of the keychain
        // Only "missing" makes the form ask. With "unknown" or no entry at all, the stored value
        // may well exist, so demanding it again would block a valid edit.
        bool asksForThem;
    } cases[] = {{"missing", true}, {"stored", false}, {"unknown", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.credentials ? c.credentials : "no entry");
        QVariantMap account{
            {"id", "acc-9"},
            {"label", "Imported"},
            {"kind", "webdav"},
            {"settings", QVariantMap{{"baseUrl", "https://dav.example.org/"}, {"username", "me"}}}};
        // For the null case the key is left out entirely, which is not the same as an entry with
        // an empty text.
        if (c.credentials)
            account.insert("credentials", c.credentials);
        AccountFormModel form;
        form.setAccount(account);
        EXPECT_TRUE(form.editing());
        const QVariantMap password = form.row(form.rowOf("password"));
        EXPECT_EQ(password.value("required").toBool(), c.asksForThem);
        // Compares two booleans: the "leave blank" hint must appear exactly when nothing is asked
        // for, as it would be misleading beside a required field.
        EXPECT_EQ(password.value("help").toString() == leaveBlank, !c.asksForThem);
        const QVariantMap blank = form.beginSave();
        EXPECT_EQ(blank.value("ok").toBool(), !c.asksForThem);
        EXPECT_EQ(form.errors().value("password").toString(), c.asksForThem ? "Required" : "");
        if (c.asksForThem) {
            form.setValue("password", "typed");
            const QVariantMap typed = form.beginSave();
            ASSERT_TRUE(typed.value("ok").toBool());
            EXPECT_EQ(typed.value("secrets").toMap().value("password"), "typed");
        }
    }
}

// An empty required setting is named under its input, by Test connection as
// by Save, never tested into the provider's own message; each message goes
// as soon as its input holds a value.
TEST(AccountFormModelTest, RequiredShowsOnTestAndGoesOnceTheValueIsGiven) {
    AccountFormModel form;
    form.setKind("s3");
    form.setValue("bucket", "photos");
    form.setValue("accessKey", "AK");
    form.setValue("secretKey", "SK");
    // Everything but the endpoint is filled in, so that one field alone must stop the test before
    // it starts.
    EXPECT_FALSE(form.beginTest().value("ok").toBool());
    EXPECT_FALSE(form.testing());
    EXPECT_EQ(form.errors().value("endpoint"), "Required");
    // The label is not needed for a test.
    EXPECT_EQ(form.labelError(), "");
    EXPECT_EQ(form.result(), "");

    // Three spaces are still blank, so the message has to remain; it disappears with the first
    // real value on the next step.
    form.setValue("endpoint", "   ");
    EXPECT_EQ(form.errors().value("endpoint"), "Required");
    form.setValue("endpoint", "127.0.0.1");
    EXPECT_TRUE(form.errors().isEmpty());
    const QVariantMap spec = form.beginTest();
    EXPECT_TRUE(spec.value("ok").toBool());
    EXPECT_TRUE(form.testing());
    EXPECT_EQ(spec.value("settings").toMap().value("endpoint"), "127.0.0.1");

    // Save names the label too; typing one takes its message away, and
    // emptying a field again adds none before the next Save.
    form.testFinished(true, "");
    EXPECT_FALSE(form.beginSave().value("ok").toBool());
    EXPECT_EQ(form.labelError(), "Required");
    form.setLabel("Studio");
    EXPECT_EQ(form.labelError(), "");
    // Typing can only clear a message. New ones are created when a test or a save begins, so a
    // field emptied in between is not flagged right away.
    form.setValue("bucket", "");
    EXPECT_TRUE(form.errors().isEmpty());
}

TEST(AccountFormModelTest, ATestFailureAndATestStartShowInTheResultLine) {
    AccountFormModel form;
    form.setKind("github");
    EXPECT_EQ(form.rowCount(), 5);
    form.beginTest();
    form.testFinished(false, "The GitHub provider is not connected yet");
    EXPECT_EQ(form.result(), "Failed: The GitHub provider is not connected yet");
    EXPECT_FALSE(form.testing());
    // Beginning another test clears the old failure, so that it cannot be taken for the outcome of
    // the new one.
    form.beginTest();
    EXPECT_EQ(form.result(), "");
}

TEST(AccountFormModelTest, AChangedHostKeyIsShownBesideTheStoredOneAndTrustingItRunsAgain) {
    AccountFormModel form;
    form.setAccount(storedSftp());
    // The form is handed only the exception's text, so the problem, address, key type and
    // fingerprints must all be recoverable from what(). Changing that text's format affects this
    // prompt.
    const SshHostKeyError changed(HostKeyRefusal{
        HostKeyProblem::changed, "127.0.0.1:2222", "ssh-ed25519", "SHA256:n3w", {"SHA256:0ld"}});
    form.beginTest();
    form.testFinished(false, QString::fromUtf8(changed.what()));
    EXPECT_FALSE(form.testing());
    EXPECT_EQ(form.result(), "") << "a question, not a failure";
    const QVariantMap prompt = form.hostKeyPrompt();
    EXPECT_EQ(prompt.value("problem"), "changed");
    EXPECT_EQ(prompt.value("title"), "The server's key has changed");
    EXPECT_TRUE(prompt.value("body").toString().startsWith("127.0.0.1:2222 shows another key"))
        << prompt.value("body").toString().toStdString();
    EXPECT_EQ(prompt.value("shownKey"), "ssh-ed25519 SHA256:n3w");
    EXPECT_EQ(prompt.value("storedKeys").toStringList(), QStringList{"SHA256:0ld"});
    // A changed key replaces one already stored, and the button says so; for an unknown server it
    // reads "Trust key", as the next test expects.
    EXPECT_EQ(prompt.value("trustLabel"), "Replace stored key");

    // Replacing is confirmed by the user's press; the next test carries the
    // new key, once.
    EXPECT_EQ(form.trustHostKey(), "test");
    EXPECT_TRUE(form.hostKeyPrompt().isEmpty());
    EXPECT_EQ(form.beginTest().value("trustedHostKey"), "SHA256:n3w");
    form.testFinished(true, QString());
    EXPECT_EQ(form.result(), "Connected.");
    // The accepted fingerprint is used up by one request. Kept longer, it would go on approving a
    // key that the user was asked about only once.
    EXPECT_EQ(form.beginTest().value("trustedHostKey"), "");
}

TEST(AccountFormModelTest, ASaveChecksAnUntestedHostKeyAndAsksBeforeStoring) {
    AccountFormModel form;
    form.setAccount(storedSftp());
    QVariantMap request = form.beginSave();
    ASSERT_TRUE(request.value("ok").toBool());
    // No test has run for this host and port, so the request tells the caller to check the key
    // before storing anything.
    EXPECT_TRUE(request.value("checkHostKey").toBool());
    const SshHostKeyError unknown(
        HostKeyRefusal{HostKeyProblem::unknown, "127.0.0.1:2222", "ssh-ed25519", "SHA256:n3w", {}});
    // The return value tells the caller whether to continue storing. Here it is false: the save is
    // called off and the question is shown in its place.
    EXPECT_FALSE(form.hostKeyCheckFinished(false, QString::fromUtf8(unknown.what())));
    EXPECT_FALSE(form.saving());
    EXPECT_EQ(form.hostKeyPrompt().value("title"), "Trust this server?");
    EXPECT_EQ(form.hostKeyPrompt().value("trustLabel"), "Trust key");
    EXPECT_TRUE(form.hostKeyPrompt().value("storedKeys").toStringList().isEmpty());
    EXPECT_EQ(form.trustHostKey(), "save");
    request = form.beginSave();
    // Accepting the key does not skip the check. It runs again with the accepted fingerprint, so a
    // server that now presents yet another key can still be refused.
    EXPECT_TRUE(request.value("checkHostKey").toBool());
    EXPECT_EQ(request.value("trustedHostKey"), "SHA256:n3w");
    EXPECT_TRUE(form.hostKeyCheckFinished(true, QString()));

    // Checked at this host and port: the next save goes straight on; an
    // unreachable server is left to the first run.
    form.saveFailed("disk full");
    // The successful check is remembered even though the save itself failed afterwards.
    EXPECT_FALSE(form.beginSave().value("checkHostKey").toBool());
    form.saveFailed("disk full");
    // The check was valid for port 2222 only; another port may be another server, so it has to be
    // made again.
    form.setValue("port", "2223");
    EXPECT_TRUE(form.beginSave().value("checkHostKey").toBool());
    // This is no host key refusal but a failed connection, so the result is true and the save goes
    // on. An account can thus be stored while its server is offline.
    EXPECT_TRUE(form.hostKeyCheckFinished(false, "SocketError: Cannot connect to 127.0.0.1:2223"));
    EXPECT_TRUE(form.saving());

    // Other kinds have no host key to check.
    AccountFormModel webdav;
    webdav.setAccount(
        {{"id", "w"},
         {"label", "Dav"},
         {"kind", "webdav"},
         {"settings", QVariantMap{{"baseUrl", "https://dav.example"}, {"username", "me"}}}});
    EXPECT_FALSE(webdav.beginSave().value("checkHostKey").toBool());
}

// One account of a kind that speaks of prefixes and one of a kind that does not, so that switching
// between them must change the form's texts.
std::vector<Account> accounts() {
    return {Account{.id = "a1", .label = "Bucket", .kind = ProviderKind::s3, .settings = {}},
            Account{.id = "a2", .label = "NAS", .kind = ProviderKind::sftp, .settings = {}}};
}

TEST(PairingFormModelTest, ThePrefixTextsFollowTheChosenAccount) {
    PairingFormModel form;
    form.takeAccounts(accounts());
    // With no account chosen yet, the general wording is used.
    EXPECT_EQ(form.prefixLabel(), "Remote folder");
    form.setAccountId("a1");
    EXPECT_EQ(form.prefixLabel(), "Remote prefix");
    form.setRemotePrefix("photos");
    form.setAccountId("a2");
    EXPECT_NE(form.prefixLabel(), "Remote prefix");
    // Switching the account changes the label but must not discard what was typed.
    EXPECT_EQ(form.remotePrefix(), "photos");
    EXPECT_EQ(form.accountItems().at(1).toMap().value("text"), "NAS (SFTP)");
}

TEST(PairingFormModelTest, SaveRefusesMissingValuesAndPrefixesThatLeaveTheRoot) {
    PairingFormModel form;
    form.takeAccounts(accounts());
    // The three required values share one message, in contrast to the account form, which marks
    // each field.
    EXPECT_EQ(form.build().value("error"), "Name, folder and account are required.");
    form.setName(" Photos ");
    form.setLocalPath("/home/me/Photos");
    form.setAccountId("a1");
    form.setLocalPath("");  // a cancelled dialog
    EXPECT_EQ(form.localPath(), "/home/me/Photos");

    struct Case {
        const char* prefix;
        bool stored;
    };
    // The check goes by whole segments between slashes: "../x" and "a/./b" contain a dot segment
    // and are refused, while the dots in "a..b" are part of a name. The last case must stay last,
    // because the pairing built after the loop uses its prefix.
    for (const Case& c : {Case{"../x", false}, Case{"a/./b", false}, Case{"a..b", true},
                          Case{" photos/2026 ", true}}) {
        SCOPED_TRACE(c.prefix);
        form.setRemotePrefix(c.prefix);
        const QVariantMap built = form.build();
        EXPECT_EQ(built.value("ok").toBool(), c.stored);
        if (!c.stored) {
            const QString error = built.value("error").toString();
            EXPECT_TRUE(error.startsWith("Save failed: ")) << error.toStdString();
            EXPECT_TRUE(error.contains(R"(must not contain "." or ".." segments)"));
        }
    }
    // Built from the values left by the loop, and so also shows that the name and the prefix lose
    // their surrounding spaces.
    const QVariantMap pairing = form.build().value("value").toMap();
    EXPECT_EQ(pairing.value("name"), "Photos");
    EXPECT_EQ(pairing.value("remotePrefix"), "photos/2026");
    EXPECT_EQ(pairing.value("scheduleKind"), "manual");
    // A manual schedule has no interval, and that is expressed as an invalid value, not as 0.
    EXPECT_FALSE(pairing.value("intervalMinutes").isValid());
    // Only the first line of an error is shown, which keeps the result to a single line.
    EXPECT_EQ(form.saveFailedText("first\nsecond"), "Save failed: first");
}

TEST(PairingFormModelTest, AnEditKeepsItsIdPausedAndUnofferedValues) {
    PairingFormModel form;
    // Uses values that differ from a new pairing's, such as paused and an interval of 45 minutes,
    // so that any of them falling back to a default would be noticed.
    form.setPairing(PairingValue(Pairing{.id = "p1",
                                         .name = "Photos",
                                         .localPath = "/p",
                                         .accountId = "a1",
                                         .remotePrefix = "",
                                         .direction = "pull",
                                         .scheduleKind = ScheduleKind::interval,
                                         .intervalMinutes = 45,
                                         .paused = true,
                                         .concurrency = 3}));
    form.setCompact(true);
    // Kind and minutes are joined in one text, so an interval that the chooser does not list can
    // still be represented and saved back.
    EXPECT_EQ(form.scheduleValue(), "interval:45");
    EXPECT_EQ(form.title(), "Edit pairing");
    const QVariantMap pairing = form.build().value("value").toMap();
    EXPECT_EQ(pairing.value("id"), "p1");
    EXPECT_EQ(pairing.value("paused"), true);
    // Numbers are handed over as doubles for QML, so they are compared as such.
    EXPECT_EQ(pairing.value("intervalMinutes").toDouble(), 45.0);
    EXPECT_EQ(pairing.value("concurrency").toDouble(), 3.0);
}

}  // namespace
}  // namespace wendlemark
