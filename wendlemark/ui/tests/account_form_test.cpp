/*
 * Pins down how an account form is filled, laid out, checked and split for storage, for the kinds
 * of provider the catalogue describes. Values start from a descriptor's defaults or an existing
 * account, are edited as texts and switches, become one map of strings, and from there go to
 * validation or to the settings and secrets sides. The inputs built from the same descriptor
 * decide labels, help and which blanks stop a save. No state is shared but the constant English
 * catalogue.
 */
#include "ui/format/account_form.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <string>
#include <utility>
#include <vector>

#include "l10n/app_localizations_en.h"
#include "tests/qt_printers.h"

namespace wendlemark {
namespace {

// The expected labels, helps and problems below are this catalogue's English texts, so rewording
// it breaks these tests.
const AppLocalizations en = AppLocalizationsEn();

const ProviderDescriptor& descriptorOf(ProviderKind kind) {
    return ProviderDescriptor::of(kind);
}

// Reduces inputs to their ids, in order, so a layout can be compared as one list. The length is
// passed along with the data, so no terminating zero is needed.
QStringList idsOf(const std::vector<AccountFormInput>& inputs) {
    QStringList ids;
    for (const AccountFormInput& input : inputs)
        ids << QString::fromUtf8(input.field.id.data(), qsizetype(input.field.id.size()));
    return ids;
}

// Throws on an unknown id, so a mistyped id fails the test instead of reading some other input.
// The reference points into the given vector and is good only as long as that vector.
const AccountFormInput& inputOf(const std::vector<AccountFormInput>& inputs, std::string_view id) {
    for (const AccountFormInput& input : inputs) {
        if (input.field.id == id)
            return input;
    }
    throw std::invalid_argument("no input " + std::string(id));
}

// With no account given, each value comes from the descriptor. A switch lives in `switches` only,
// so useSsl must not show up among the texts, and the expected keys are listed alphabetically, not
// in descriptor order.
TEST(AccountFormTest, ANewAccountStartsWithTheDescriptorsDefaults) {
    const AccountFormValues s3 = initialAccountFormValues(descriptorOf(ProviderKind::s3), nullptr);
    EXPECT_EQ(s3.texts.value("region"), "us-east-1");
    EXPECT_EQ(s3.texts.value("endpoint"), "");
    EXPECT_EQ(s3.switches.value("useSsl"), true);
    EXPECT_FALSE(s3.texts.contains("useSsl"));
    // Every text-like field has its entry, secrets included.
    EXPECT_EQ(s3.texts.keys(),
              QStringList({"accessKey", "bucket", "endpoint", "port", "region", "secretKey"}));

    // Number fields are held as text as well, so the default port is the string "22".
    const AccountFormValues sftp =
        initialAccountFormValues(descriptorOf(ProviderKind::sftp), nullptr);
    EXPECT_EQ(sftp.texts.value("port"), "22");
    EXPECT_EQ(sftp.texts.value("basePath"), "/");
}

// Covers what an existing account can hold for a field: a value, an empty value or nothing at all.
// Secrets are blank in each case, as a blank secret stands for keeping the stored one.
TEST(AccountFormTest, AnEditedAccountStartsFromItsSettingsAndBlankSecrets) {
    struct Case {
        const char* storedSsl;  // null: no stored value
        bool switchOn;
    };
    // Only the exact lower-case "false" turns the switch off. "FALSE", an empty value and a
    // missing one all leave it on.
    const Case cases[] = {
        {"FALSE", true}, {"false", false}, {"true", true}, {"", true}, {nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedSsl ? c.storedSsl : "(absent)");
        // One setting of each sort: endpoint has a value, region is stored empty although its
        // default is "us-east-1", and bucket is absent.
        Account account{
            "a1", "Work", ProviderKind::s3, {{"endpoint", "minio.local"}, {"region", ""}}};
        // A null leaves the key out of the map altogether, which is a different case from storing
        // "".
        if (c.storedSsl)
            account.settings["useSsl"] = c.storedSsl;
        const AccountFormValues values =
            initialAccountFormValues(descriptorOf(ProviderKind::s3), &account);
        EXPECT_EQ(values.switches.value("useSsl"), c.switchOn);
        EXPECT_EQ(values.texts.value("endpoint"), "minio.local");
        // A stored empty value stays empty rather than falling back.
        EXPECT_EQ(values.texts.value("region"), "");
        // Absent: the default, also when editing.
        EXPECT_EQ(values.texts.value("bucket"), "");
        EXPECT_EQ(values.texts.value("accessKey"), "");
        EXPECT_EQ(values.texts.value("secretKey"), "");
    }
    // A settings map that smuggled a secret's id in never fills the secret.
    const Account odd{"a2", "Odd", ProviderKind::webdav, {{"password", "leaked"}}};
    // The descriptor says that password is a secret, and that outweighs finding the id among the
    // settings: the form shows "" and not "leaked".
    EXPECT_EQ(
        initialAccountFormValues(descriptorOf(ProviderKind::webdav), &odd).texts.value("password"),
        "");
}

// Follows values from the form to the two places they are stored in. Whitespace around a setting
// is dropped, but a secret may really begin or end with a space and has to arrive as typed.
TEST(AccountFormTest, PartitionSplitsTrimmedSettingsFromUntrimmedSecrets) {
    const ProviderDescriptor& s3 = descriptorOf(ProviderKind::s3);
    AccountFormValues values = initialAccountFormValues(s3, nullptr);
    values.texts["endpoint"] = "  minio.local \t";
    values.texts["bucket"] = "photos";
    values.texts["accessKey"] = " AKIA ";
    // The switch turns into the text "false" on the settings side, the same spelling that turns it
    // off when the account is read back.
    values.switches["useSsl"] = false;
    const QMap<QString, QString> sent = accountFormSentValues(s3, values);

    // The last argument picks the side: false for the settings, true for the secrets.
    const FieldValues settings = accountFormPartition(s3, sent, false);
    // The untouched region and the blank port are listed too, so a side holds all its fields and
    // not just the edited ones.
    const FieldValues expectedSettings{{"endpoint", "minio.local"},
                                       {"port", ""},
                                       {"useSsl", "false"},
                                       {"region", "us-east-1"},
                                       {"bucket", "photos"}};
    EXPECT_EQ(settings, expectedSettings);

    const FieldValues secrets = accountFormPartition(s3, sent, true);
    const FieldValues expectedSecrets{{"accessKey", " AKIA "}, {"secretKey", ""}};
    EXPECT_EQ(secrets, expectedSecrets);

    // A side is complete even for values that lack its fields.
    EXPECT_EQ(accountFormPartition(descriptorOf(ProviderKind::webdav), {}, true),
              (FieldValues{{"password", ""}}));
}

// Checks which inputs share a row, for every kind the catalogue has, and the order the inputs come
// in.
TEST(AccountFormTest, APortStandsBesideTheSettingBeforeIt) {
    for (const ProviderDescriptor& descriptor : ProviderDescriptor::all()) {
        SCOPED_TRACE(std::string(toName(descriptor.kind)));
        const std::vector<AccountFormInput> inputs = accountFormInputs(en, descriptor, false);
        QStringList beside;
        // Relies on the first input never standing beside another one, because i - 1 would wrap
        // around at 0.
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (inputs[i].besidePrevious)
                beside << idsOf({inputs[i - 1]}).first() + "+" + idsOf({inputs[i]}).first();
        }
        // Without a default label, a compiler that warns about unhandled enumerators points here
        // when a kind is added.
        switch (descriptor.kind) {
            case ProviderKind::s3:
                EXPECT_EQ(beside, QStringList{"endpoint+port"});
                break;
            case ProviderKind::sftp:
                EXPECT_EQ(beside, QStringList{"host+port"});
                break;
            case ProviderKind::webdav:
            case ProviderKind::github:
                EXPECT_TRUE(beside.isEmpty());
                break;
        }
    }
    // Settings first, then secrets, each in descriptor order.
    EXPECT_EQ(idsOf(accountFormInputs(en, descriptorOf(ProviderKind::sftp), false)),
              QStringList({"host", "port", "username", "basePath", "password", "privateKey",
                           "privateKeyPassphrase"}));
    EXPECT_EQ(accountFormInputs(en, descriptorOf(ProviderKind::github), false).size(), 5u);
}

// Compares the inputs of a new account with those of an edited one. Editing changes the secrets'
// help and whether they are required, while a required setting stays required.
TEST(AccountFormTest, HelpAndRequiredFollowTheFieldAndWhetherItIsEdited) {
    const ProviderDescriptor& sftp = descriptorOf(ProviderKind::sftp);
    const std::vector<AccountFormInput> fresh = accountFormInputs(en, sftp, false);
    const std::vector<AccountFormInput> edit = accountFormInputs(en, sftp, true);

    EXPECT_EQ(inputOf(fresh, "host").label, "Host");
    EXPECT_TRUE(inputOf(fresh, "host").required);
    EXPECT_EQ(inputOf(fresh, "basePath").help,
              "Absolute path on the server, for example /home/you");
    EXPECT_EQ(inputOf(fresh, "password").help, "Leave empty when using a private key");
    // The multiline key's helper is its hint, never its help.
    EXPECT_EQ(inputOf(fresh, "privateKey").help, std::nullopt);
    EXPECT_EQ(inputOf(fresh, "privateKey").hint, "Paste an OpenSSH private key, not a path to one");

    // In an edit the notice about the stored value replaces any help a secret had, and gives one
    // to privateKey, which has none in a new form.
    for (std::string_view secret : {"password", "privateKey", "privateKeyPassphrase"}) {
        SCOPED_TRACE(std::string(secret));
        EXPECT_EQ(inputOf(edit, secret).help, "Leave blank to keep the stored value");
    }
    EXPECT_TRUE(inputOf(edit, "host").required);

    const ProviderDescriptor& webdav = descriptorOf(ProviderKind::webdav);
    // The temporary vector lives to the end of the full expression, so the reference from inputOf
    // still holds when `required` is read.
    EXPECT_TRUE(inputOf(accountFormInputs(en, webdav, false), "password").required);
    EXPECT_FALSE(inputOf(accountFormInputs(en, webdav, true), "password").required);
}

// The missing ids come back as a list, "label" first and then the inputs in their order.
// Whitespace alone counts as blank: with baseUrl filled and username "  ", the list is label,
// username, password.
TEST(AccountFormTest, SaveStopsOnABlankLabelOrRequiredField) {
    const ProviderDescriptor& webdav = descriptorOf(ProviderKind::webdav);
    const std::vector<AccountFormInput> inputs = accountFormInputs(en, webdav, false);
    AccountFormValues values = initialAccountFormValues(webdav, nullptr);
    values.texts["baseUrl"] = "https://dav.example";
    values.texts["username"] = "  ";
    EXPECT_EQ(accountFormMissing(inputs, "  ", values),
              (std::vector<QString>{"label", "username", "password"}));
    values.texts["username"] = "me";
    values.texts["password"] = " ";  // blank to the required check, kept as typed when sent
    EXPECT_EQ(accountFormMissing(inputs, "Home", values), (std::vector<QString>{"password"}));
    // Editing, a blank secret keeps the stored one.
    EXPECT_TRUE(accountFormMissing(accountFormInputs(en, webdav, true), "Home", values).empty());
}

// A problem is a single message, or nullopt when the values can be saved. Host and username are
// filled from the start, so the first message can only be about the sign-in.
TEST(AccountFormTest, ProblemsComeFromTheCataloguesValidation) {
    const ProviderDescriptor& sftp = descriptorOf(ProviderKind::sftp);
    AccountFormValues values = initialAccountFormValues(sftp, nullptr);
    values.texts["host"] = "127.0.0.1";
    values.texts["username"] = "me";
    // Captures `values` by reference, so each call judges the edits made up to then. `stored`
    // holds the ids of the secrets the account already has.
    const auto problem = [&](const std::set<std::string>& stored = {}) {
        return accountFormProblem(en, sftp, accountFormSentValues(sftp, values), stored);
    };
    EXPECT_EQ(problem(), "Enter a password or a private key");
    // An edit's blank secret counts as present only when one is stored.
    EXPECT_EQ(problem({"password"}), std::nullopt);
    // A stored passphrase does not help on its own: it opens a key but is neither a password nor a
    // key.
    EXPECT_EQ(problem({"privateKeyPassphrase"}), "Enter a password or a private key");
    values.texts["password"] = "pw";
    EXPECT_EQ(problem(), std::nullopt);
    // The password set above is still there, so the port is the only thing left to complain about.
    values.texts["port"] = "x";
    EXPECT_EQ(problem(), "Port must be a number");

    const ProviderDescriptor& s3 = descriptorOf(ProviderKind::s3);
    AccountFormValues bucket = initialAccountFormValues(s3, nullptr);
    for (const char* id : {"endpoint", "bucket", "accessKey", "secretKey"})
        bucket.texts[id] = "v";
    // The empty S3 port passes.
    EXPECT_EQ(accountFormProblem(en, s3, accountFormSentValues(s3, bucket)), std::nullopt);
}

// GitHub has a descriptor and form inputs like the others and is left out only here. The
// comparison also fixes the order in which the kinds are offered.
TEST(AccountFormTest, TheChooserOffersThreeKindsWithoutGitHub) {
    EXPECT_EQ(chooserKinds(), (std::vector<ProviderKind>{ProviderKind::s3, ProviderKind::webdav,
                                                         ProviderKind::sftp}));
}

}  // namespace
}  // namespace wendlemark
