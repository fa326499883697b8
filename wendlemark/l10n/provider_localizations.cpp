/*
 * Supplies the words shown for storage accounts and checks the form of a new one. Field labels and
 * hints come from constant tables of pointers to catalogue methods, so the same tables serve every
 * language and a text is fetched only when its pointer is called on the catalogue passed in. Texts
 * that belong to a kind as a whole come from switches over ProviderKind. The validation puts the
 * field labels into its messages, so it names a field just as the form does.
 */
#include "l10n/provider_localizations.h"

#include <QUrl>
#include <array>
#include <utility>

namespace wendlemark {
namespace {

using Text = QString (AppLocalizations::*)() const;

// A label depends on the field id alone, so kinds that use the same id share it.
struct FieldLabel {
    std::string_view id;
    Text label;
};

// Keep the written size equal to the number of rows. A row too many does not compile, but a size
// too large adds entries with an empty id and a null method pointer, which a lookup of the empty
// id would match and call.
constexpr std::array<FieldLabel, 19> kFieldLabels = {{
    {"endpoint", &AppLocalizations::fieldEndpoint},
    {"port", &AppLocalizations::fieldPort},
    {"useSsl", &AppLocalizations::fieldUseHttps},
    {"region", &AppLocalizations::fieldRegion},
    {"bucket", &AppLocalizations::fieldBucket},
    {"accessKey", &AppLocalizations::fieldAccessKey},
    {"secretKey", &AppLocalizations::fieldSecretKey},
    {"baseUrl", &AppLocalizations::fieldServerUrl},
    {"username", &AppLocalizations::fieldUsername},
    {"password", &AppLocalizations::fieldPassword},
    {"host", &AppLocalizations::fieldHost},
    {"basePath", &AppLocalizations::fieldBasePath},
    {"privateKey", &AppLocalizations::fieldPrivateKey},
    {"privateKeyPassphrase", &AppLocalizations::fieldKeyPassphrase},
    {"owner", &AppLocalizations::fieldOwner},
    {"repo", &AppLocalizations::fieldRepository},
    {"branch", &AppLocalizations::fieldBranch},
    {"apiBaseUrl", &AppLocalizations::fieldApiBaseUrl},
    {"token", &AppLocalizations::fieldAccessToken},
}};

// A hint depends on the kind as well as the id: "password" has one for sftp and none for webdav.
struct FieldHelper {
    ProviderKind kind;
    std::string_view id;
    Text helper;
};

// As with the labels, the written size has to equal the number of rows.
constexpr std::array<FieldHelper, 9> kFieldHelpers = {{
    {ProviderKind::s3, "endpoint", &AppLocalizations::helperEndpoint},
    {ProviderKind::s3, "port", &AppLocalizations::helperPort},
    {ProviderKind::webdav, "baseUrl", &AppLocalizations::helperWebdavUrl},
    {ProviderKind::sftp, "basePath", &AppLocalizations::helperBasePath},
    {ProviderKind::sftp, "password", &AppLocalizations::helperPassword},
    {ProviderKind::sftp, "privateKey", &AppLocalizations::helperPrivateKey},
    {ProviderKind::github, "owner", &AppLocalizations::helperOwner},
    {ProviderKind::github, "apiBaseUrl", &AppLocalizations::helperApiBaseUrl},
    {ProviderKind::github, "token", &AppLocalizations::helperAccessToken},
}};

QString valueOf(const QMap<QString, QString>& values, std::string_view id) {
    // QMap::value gives an empty QString for an absent key and inserts nothing, so the checks need
    // no separate test for missing entries.
    return values.value(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
}

// An optional sign and decimal digits.
bool isWholeNumber(const QString& value) {
    qsizetype i = value.startsWith(u'+') || value.startsWith(u'-') ? 1 : 0;
    // Catches the empty text and a lone sign, which the loop below would let through because it
    // would have no character to test.
    if (i == value.size())
        return false;
    for (; i < value.size(); ++i) {
        // Compares with the ASCII digits, since QChar::isDigit would also accept the digits of
        // other scripts.
        if (value[i] < u'0' || value[i] > u'9')
            return false;
    }
    return true;
}

// The empty text is a URI reference too (the same document).
bool isUriReference(const QString& value) {
    // QUrl calls an empty URL invalid, hence the separate test. Strict mode keeps QUrl from
    // repairing a malformed entry and then reporting it as valid.
    return value.isEmpty() || QUrl(value, QUrl::StrictMode).isValid();
}

}  // namespace

QString providerLabel(const AppLocalizations& catalogue, ProviderKind kind) {
    switch (kind) {
        case ProviderKind::s3:
            return catalogue.providerS3Label();
        case ProviderKind::webdav:
            return catalogue.providerWebdavLabel();
        case ProviderKind::sftp:
            return catalogue.providerSftpLabel();
        case ProviderKind::github:
            return catalogue.providerGithubLabel();
    }
    // Reached only by a value that is none of the enumerators. The switch has no default case, so
    // a compiler that checks switches can point out a kind added later; the same holds for the
    // other switches here.
    return {};
}

QString providerSummary(const AppLocalizations& catalogue, ProviderKind kind) {
    switch (kind) {
        case ProviderKind::s3:
            return catalogue.providerS3Summary();
        case ProviderKind::webdav:
            return catalogue.providerWebdavSummary();
        case ProviderKind::sftp:
            return catalogue.providerSftpSummary();
        case ProviderKind::github:
            return catalogue.providerGithubSummary();
    }
    return {};
}

QString providerFieldLabel(const AppLocalizations& catalogue, std::string_view fieldId) {
    for (const FieldLabel& entry : kFieldLabels) {
        // The table holds a pointer to a member function, so it has to be called on an object,
        // here the caller's catalogue.
        if (entry.id == fieldId)
            return (catalogue.*entry.label)();
    }
    // Copies the id into a new string, so the result does not depend on the storage behind
    // `fieldId`.
    return QString::fromUtf8(fieldId.data(), static_cast<qsizetype>(fieldId.size()));
}

std::optional<QString> providerFieldHelper(const AppLocalizations& catalogue, ProviderKind kind,
                                           std::string_view fieldId) {
    for (const FieldHelper& entry : kFieldHelpers) {
        if (entry.kind == kind && entry.id == fieldId)
            return (catalogue.*entry.helper)();
    }
    // Having no hint is told apart from an empty text, so the caller can leave the line out.
    return std::nullopt;
}

QString providerPrefixLabel(const AppLocalizations& catalogue, ProviderKind kind) {
    switch (kind) {
        case ProviderKind::s3:
            return catalogue.remotePrefixField();
        case ProviderKind::webdav:
        case ProviderKind::sftp:
            return catalogue.remoteFolderField();
        case ProviderKind::github:
            return catalogue.repositoryFolderField();
    }
    return {};
}

QString providerPrefixHelper(const AppLocalizations& catalogue, ProviderKind kind) {
    switch (kind) {
        case ProviderKind::s3:
            return catalogue.s3PrefixHelper();
        case ProviderKind::webdav:
            return catalogue.webdavPrefixHelper();
        case ProviderKind::sftp:
            return catalogue.sftpPrefixHelper();
        case ProviderKind::github:
            return catalogue.githubPrefixHelper();
    }
    return {};
}

std::optional<QString> providerValidation(const AppLocalizations& catalogue,
                                          const ProviderDescriptor& descriptor,
                                          const QMap<QString, QString>& values) {
    // Both tests run on one field before the next is looked at, so a port of "2x" is reported
    // ahead of an empty required field that comes later in the descriptor.
    for (const ProviderField& field : descriptor.fields) {
        // Trimmed for these two tests only: a required field of blanks counts as missing, and " 22
        // " passes as a number. The values in the map stay as they were typed.
        const QString value = valueOf(values, field.id).trimmed();
        if (field.required && value.isEmpty()) {
            return catalogue.fieldRequiredMessage(providerFieldLabel(catalogue, field.id));
        }
        // An optional number field may stay empty; a required one has already returned above.
        if (field.type == ProviderFieldType::number && !value.isEmpty() && !isWholeNumber(value)) {
            return catalogue.fieldNumberMessage(providerFieldLabel(catalogue, field.id));
        }
    }
    // These entries are tested as typed: a password of blanks is a password.
    if (descriptor.kind == ProviderKind::sftp && valueOf(values, "password").isEmpty() &&
        valueOf(values, "privateKey").isEmpty()) {
        // Either entry alone is enough, so neither field is reported as required and the message
        // speaks of both.
        return catalogue.passwordOrKeyMessage();
    }
    if (descriptor.kind == ProviderKind::webdav) {
        const QString baseUrl = valueOf(values, "baseUrl");
        // Parsing is tested before the scheme, so a malformed address gets the message about the
        // URL itself. An empty text passes here and is caught by the next test.
        if (!isUriReference(baseUrl))
            return catalogue.invalidServerUrlMessage();
        if (!baseUrl.startsWith(QLatin1String("http")))
            return catalogue.serverUrlSchemeMessage();
    }
    return std::nullopt;
}

}  // namespace wendlemark
