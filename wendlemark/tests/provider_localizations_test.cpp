#include "l10n/provider_localizations.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QString>
#include <optional>
#include <string>

#include "data/provider_kinds.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_lookup.h"
#include "qt_printers.h"

namespace wendlemark {
namespace {

using Values = QMap<QString, QString>;

class ProviderLocalizationsTest : public ::testing::Test {
protected:
    std::optional<QString> validate(ProviderKind kind, const Values& values) const {
        return providerValidation(en, ProviderDescriptor::of(kind), values);
    }

    const AppLocalizations en = AppLocalizationsEn();
};

TEST_F(ProviderLocalizationsTest, KindTexts) {
    EXPECT_EQ(providerLabel(en, ProviderKind::s3), "S3-compatible");
    EXPECT_EQ(providerLabel(en, ProviderKind::webdav), "WebDAV");
    EXPECT_EQ(providerLabel(en, ProviderKind::sftp), "SFTP");
    EXPECT_EQ(providerLabel(en, ProviderKind::github), "GitHub");
    EXPECT_EQ(providerSummary(en, ProviderKind::s3),
              "AWS S3, Cloudflare R2, Backblaze B2, MinIO, Wasabi");
    EXPECT_EQ(providerSummary(en, ProviderKind::sftp),
              "Any SSH server, with a password or a private key");
    EXPECT_EQ(providerSummary(lookupAppLocalizations("zh"), ProviderKind::webdav),
              QString::fromUtf8("Nextcloud、ownCloud、Apache mod_dav、Fastmail Files"));

    EXPECT_EQ(providerPrefixLabel(en, ProviderKind::s3), "Remote prefix");
    EXPECT_EQ(providerPrefixLabel(en, ProviderKind::webdav), "Remote folder");
    EXPECT_EQ(providerPrefixLabel(en, ProviderKind::sftp), "Remote folder");
    EXPECT_EQ(providerPrefixLabel(en, ProviderKind::github), "Repository folder");
    EXPECT_EQ(providerPrefixHelper(en, ProviderKind::sftp),
              "Folder inside the base path. Leave empty for the base path.");
    EXPECT_EQ(providerPrefixHelper(en, ProviderKind::github),
              "Folder inside the repo. Leave empty for the repo root.");
}

// The descriptors carry English words of their own; the catalogue's must say
// the same in English, or the form would change with the language switch.
TEST_F(ProviderLocalizationsTest, CatalogueTextsMatchTheDescriptorsInEnglish) {
    for (const ProviderDescriptor& descriptor : ProviderDescriptor::all()) {
        const ProviderKind kind = descriptor.kind;
        EXPECT_EQ(providerLabel(en, kind).toStdString(), descriptor.kindTitle);
        EXPECT_EQ(providerSummary(en, kind).toStdString(), descriptor.tagline);
        EXPECT_EQ(providerPrefixLabel(en, kind).toStdString(), descriptor.prefixLabel);
        EXPECT_EQ(providerPrefixHelper(en, kind).toStdString(), descriptor.prefixHelper);
        for (const ProviderField& field : descriptor.fields) {
            EXPECT_EQ(providerFieldLabel(en, field.id).toStdString(), field.label) << field.id;
            const std::optional<QString> helper = providerFieldHelper(en, kind, field.id);
            ASSERT_EQ(helper.has_value(), field.helper.has_value())
                << toName(kind) << " " << field.id;
            if (helper) {
                EXPECT_EQ(helper->toStdString(), *field.helper);
            }
        }
    }
}

TEST_F(ProviderLocalizationsTest, FieldLabelsAndHelpers) {
    EXPECT_EQ(providerFieldLabel(en, "token"), "Access token");
    EXPECT_EQ(providerFieldLabel(en, "useSsl"), "Use HTTPS");
    EXPECT_EQ(providerFieldLabel(en, "repo"), "Repository");
    EXPECT_EQ(providerFieldLabel(en, "privateKeyPassphrase"), "Key passphrase");
    EXPECT_EQ(providerFieldLabel(en, "Token"), "Token");
    EXPECT_EQ(providerFieldLabel(en, "unknownField"), "unknownField");

    EXPECT_EQ(providerFieldHelper(en, ProviderKind::sftp, "port"), std::nullopt);
    EXPECT_EQ(providerFieldHelper(en, ProviderKind::s3, "port"),
              "Leave empty for the protocol default");
    EXPECT_EQ(providerFieldHelper(en, ProviderKind::s3, "endpoint"),
              "Host only, for example s3.amazonaws.com");
    EXPECT_EQ(providerFieldHelper(en, ProviderKind::github, "token"),
              "A token with contents read and write on this repository");
    EXPECT_EQ(providerFieldHelper(en, ProviderKind::webdav, "password"), std::nullopt);
    EXPECT_EQ(providerFieldHelper(en, ProviderKind::github, "unknownField"), std::nullopt);
}

TEST_F(ProviderLocalizationsTest, SftpValidationOrder) {
    const Values filled = {{"host", "nas.local"},    {"port", "22"},   {"username", "me"},
                           {"basePath", "/home/me"}, {"password", ""}, {"privateKey", ""}};
    EXPECT_EQ(validate(ProviderKind::sftp, filled), "Enter a password or a private key");

    Values blankPassword = filled;
    blankPassword["password"] = " ";
    EXPECT_EQ(validate(ProviderKind::sftp, blankPassword), std::nullopt);

    Values withKey = filled;
    withKey.remove("password");
    withKey["privateKey"] = "-----BEGIN OPENSSH PRIVATE KEY-----";
    EXPECT_EQ(validate(ProviderKind::sftp, withKey), std::nullopt);

    // A required field is reported before the missing password or key, and
    // blanks around a value do not fill it.
    Values noHost = filled;
    noHost["host"] = "  \t";
    EXPECT_EQ(validate(ProviderKind::sftp, noHost), "Host is required");
    Values missingHost = filled;
    missingHost.remove("host");
    EXPECT_EQ(validate(ProviderKind::sftp, missingHost), "Host is required");

    Values badPort = blankPassword;
    badPort["port"] = "12a";
    EXPECT_EQ(validate(ProviderKind::sftp, badPort), "Port must be a number");
    for (const char* port : {"22", " 2222 ", "+22", "-1"}) {
        badPort["port"] = port;
        EXPECT_EQ(validate(ProviderKind::sftp, badPort), std::nullopt) << port;
    }
    for (const char* port : {"+", "2 2", "0x16", "1.5", "٢٢"}) {
        badPort["port"] = QString::fromUtf8(port);
        EXPECT_EQ(validate(ProviderKind::sftp, badPort), "Port must be a number") << port;
    }
    // The field loop runs in descriptor order: host comes before port.
    badPort["host"] = "";
    EXPECT_EQ(validate(ProviderKind::sftp, badPort), "Host is required");
}

TEST_F(ProviderLocalizationsTest, S3OptionalNumberField) {
    Values values = {{"endpoint", "s3.example.com"},
                     {"useSsl", "true"},
                     {"region", "us-east-1"},
                     {"bucket", "b"},
                     {"accessKey", "AK"},
                     {"secretKey", "SK"}};
    EXPECT_EQ(validate(ProviderKind::s3, values), std::nullopt);
    values["port"] = "";
    EXPECT_EQ(validate(ProviderKind::s3, values), std::nullopt);
    values["port"] = "12a";
    EXPECT_EQ(validate(ProviderKind::s3, values), "Port must be a number");
    values["port"] = "9000";
    values["secretKey"] = "";
    EXPECT_EQ(validate(ProviderKind::s3, values), "Secret key is required");
}

TEST_F(ProviderLocalizationsTest, WebDavServerUrl) {
    Values values = {{"username", "me"}, {"password", "pw"}};
    const std::pair<const char*, std::optional<QString>> rows[] = {
        {"https://cloud.example.com/remote.php/dav/files/me", std::nullopt},
        {"http://127.0.0.1:8080/dav/", std::nullopt},
        {"httpx://x", std::nullopt},  // only the first four letters are tested
        {"webdav", QStringLiteral("Server URL must start with http:// or https://")},
        {"ftp://host/", QStringLiteral("Server URL must start with http:// or https://")},
        {"HTTP://host/", QStringLiteral("Server URL must start with http:// or https://")},
        {"http://[", QStringLiteral("Server URL is not a valid address")},
        {"https://[::1/dav", QStringLiteral("Server URL is not a valid address")},
        {"", QStringLiteral("Server URL is required")},
    };
    for (const auto& [url, expected] : rows) {
        values["baseUrl"] = url;
        EXPECT_EQ(validate(ProviderKind::webdav, values), expected) << url;
    }
}

TEST_F(ProviderLocalizationsTest, MessagesUseTheCataloguesLabels) {
    const AppLocalizations ru = lookupAppLocalizations("ru");
    const std::optional<QString> message =
        providerValidation(ru, ProviderDescriptor::of(ProviderKind::webdav), Values{});
    EXPECT_EQ(message, ru.fieldRequiredMessage(ru.fieldServerUrl()));
}

}  // namespace
}  // namespace wendlemark
