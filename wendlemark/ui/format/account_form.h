// What the account form shows and sends, decided in one place: the inputs
// built from a kind's descriptor, their first values, their help and
// required rule, and the settings and secrets a save or a test sends. The
// sheet itself holds no rule.
#pragma once

#include <QMap>
#include <QString>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/account.h"
#include "data/field_values.h"
#include "data/provider_kinds.h"
#include "l10n/app_localizations.h"

namespace wendlemark {

// One input of the form, in descriptor order.
struct AccountFormInput {
    ProviderField field{};
    QString label;
    // Shown under the input; none for a multiline field, whose helper is
    // its hint instead.
    std::optional<QString> help;
    // The placeholder of a multiline input.
    std::optional<QString> hint;
    // Save refuses the input while it is blank.
    bool required = false;
    // A port drawn in a narrow box beside the setting before it rather than
    // on a line of its own.
    bool besidePrevious = false;
};

// The inputs of a kind, settings first, then secrets. With
// `keepsStoredSecrets` (an edit of an account whose credentials are
// stored): a secret field is never required and its help says that blank
// keeps the stored value.
std::vector<AccountFormInput> accountFormInputs(const AppLocalizations& catalogue,
                                                const ProviderDescriptor& descriptor,
                                                bool keepsStoredSecrets);

// The form's values as typed, by field id: the text of every text-like field
// (secrets included) and the state of every switch.
struct AccountFormValues {
    QMap<QString, QString> texts;
    QMap<QString, bool> switches;
};

// The first values: an edited account's settings where stored (an empty one
// stays empty), else the field's default; secrets always blank, because
// stored credentials never reach the form; a switch is on unless its text is
// exactly "false".
AccountFormValues initialAccountFormValues(const ProviderDescriptor& descriptor,
                                           const Account* edited);

// Every field's value as sent: settings trimmed at both ends, secrets as
// typed (an edge space can belong to a password), switches "true" or
// "false".
QMap<QString, QString> accountFormSentValues(const ProviderDescriptor& descriptor,
                                             const AccountFormValues& values);

// The fields of one side (settings or secrets), each present in descriptor
// order, an absent value as "".
FieldValues accountFormPartition(const ProviderDescriptor& descriptor,
                                 const QMap<QString, QString>& sentValues, bool secret);

// The ids of the required inputs left blank (white space counts as blank),
// "label" first when the label is blank; Save stops while any is.
std::vector<QString> accountFormMissing(const std::vector<AccountFormInput>& inputs,
                                        const QString& label, const AccountFormValues& values);

// The message of the first problem Save finds beyond the required inputs
// (numbers, a password or key, a server address), or none. An edit is
// checked like a new account, a blank secret whose id is among
// `storedSecretIds` counting as present.
std::optional<QString> accountFormProblem(const AppLocalizations& catalogue,
                                          const ProviderDescriptor& descriptor,
                                          const QMap<QString, QString>& sentValues,
                                          const std::set<std::string>& storedSecretIds = {});

// The kinds the chooser offers, in its order; GitHub is not offered.
std::vector<ProviderKind> chooserKinds();

}  // namespace wendlemark
