// The texts of the storage kinds and their account fields in the catalogue's
// language, and the validation of a new account's form. The descriptors'
// own English words are not shown; these are.
#pragma once

#include <QMap>
#include <QString>
#include <optional>
#include <string_view>

#include "data/provider_kinds.h"
#include "l10n/app_localizations.h"

namespace wendlemark {

QString providerLabel(const AppLocalizations& catalogue, ProviderKind kind);
QString providerSummary(const AppLocalizations& catalogue, ProviderKind kind);

// The label of an account field; an id the catalogue has no label for is
// returned as it is.
QString providerFieldLabel(const AppLocalizations& catalogue, std::string_view fieldId);

// The hint below an account field; only some fields of some kinds have one
// ("port" has one for s3, none for sftp).
std::optional<QString> providerFieldHelper(const AppLocalizations& catalogue, ProviderKind kind,
                                           std::string_view fieldId);

// Label and hint of a pairing's remote-folder field for an account of `kind`.
QString providerPrefixLabel(const AppLocalizations& catalogue, ProviderKind kind);
QString providerPrefixHelper(const AppLocalizations& catalogue, ProviderKind kind);

// The first problem of a new account's form values (keyed by field id; a
// missing entry counts as empty), or none when they pass: required fields and
// number fields in descriptor order, then for SFTP a password or private key,
// then for WebDAV a server URL that parses and starts with "http".
std::optional<QString> providerValidation(const AppLocalizations& catalogue,
                                          const ProviderDescriptor& descriptor,
                                          const QMap<QString, QString>& values);

}  // namespace wendlemark
