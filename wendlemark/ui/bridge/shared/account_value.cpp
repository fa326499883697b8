/*
 * Converts the stored record to Qt types on each read. Nothing is cached, so settings() builds a
 * new map per call.
 */
#include "ui/bridge/shared/account_value.h"

#include <string_view>

#include "data/provider_kinds.h"

namespace wendlemark {

QString AccountValue::kind() const {
    // The length goes along because a string_view need not end in a null character.
    const std::string_view kind = toName(account_.kind);
    return QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size()));
}

QVariantMap AccountValue::settings() const {
    QVariantMap settings;
    for (const auto& [id, value] : account_.settings)
        settings.insert(QString::fromStdString(id), QString::fromStdString(value));
    return settings;
}

QString AccountValue::credentials() const {
    switch (credentials_) {
        case CredentialsState::stored:
            return QStringLiteral("stored");
        case CredentialsState::missing:
            return QStringLiteral("missing");
        // Leaves the switch for the shared return, which also answers for a value outside the
        // enum.
        case CredentialsState::unknown:
            break;
    }
    return QStringLiteral("unknown");
}

}  // namespace wendlemark
