/*
 * Builds the account form from a provider's fields and turns what was typed back into values to
 * store. accountFormInputs() and initialAccountFormValues() describe and fill the form,
 * accountFormSentValues() collects the entries, and accountFormPartition() splits them into
 * settings and secrets. accountFormMissing() finds required inputs left empty, and
 * accountFormProblem() checks the sent values. The value maps are keyed by idOf(), so the steps
 * find each other's entries.
 */
#include "ui/format/account_form.h"

#include "l10n/provider_localizations.h"

namespace wendlemark {
namespace {

constexpr std::string_view kPortId = "port";

QString idOf(const ProviderField& field) {
    return QString::fromUtf8(field.id.data(), static_cast<qsizetype>(field.id.size()));
}

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

AccountFormInput inputFor(const AppLocalizations& catalogue, ProviderKind kind,
                          const ProviderField& field, bool keepsStoredSecrets) {
    AccountFormInput input;
    input.field = field;
    input.label = providerFieldLabel(catalogue, field.id);
    // A switch is on or off and cannot be left blank, so required and hint stay at their defaults.
    if (field.type == ProviderFieldType::boolean) {
        input.help = providerFieldHelper(catalogue, kind, field.id);
        return input;
    }
    // A secret that is already stored may be left blank. A required multiline secret then gets
    // required false, the note on leaving it blank as help and the helper text as hint; with
    // nothing stored it stays required and has only the hint.
    const bool keepsStored = field.secret && keepsStoredSecrets;
    input.required = field.required && !keepsStored;
    const bool multiline = field.type == ProviderFieldType::multiline;
    if (keepsStored)
        input.help = catalogue.leaveBlankStoredValue();
    else if (!multiline)
        input.help = providerFieldHelper(catalogue, kind, field.id);
    if (multiline)
        input.hint = providerFieldHelper(catalogue, kind, field.id);
    return input;
}

}  // namespace

std::vector<AccountFormInput> accountFormInputs(const AppLocalizations& catalogue,
                                                const ProviderDescriptor& descriptor,
                                                bool keepsStoredSecrets) {
    std::vector<AccountFormInput> inputs;
    for (const ProviderField& field : descriptor.settingFields()) {
        AccountFormInput input = inputFor(catalogue, descriptor.kind, field, keepsStoredSecrets);
        // A port only ever stands beside the setting before it (S3's endpoint,
        // SFTP's host); one first in its side would have nothing to stand by.
        input.besidePrevious = field.id == kPortId && !inputs.empty();
        inputs.push_back(std::move(input));
    }
    for (const ProviderField& field : descriptor.secretFields())
        inputs.push_back(inputFor(catalogue, descriptor.kind, field, keepsStoredSecrets));
    return inputs;
}

AccountFormValues initialAccountFormValues(const ProviderDescriptor& descriptor,
                                           const Account* edited) {
    AccountFormValues values;
    for (const ProviderField& field : descriptor.fields) {
        // The default holds unless the edited account has a setting of that id. Stored secrets are
        // not looked up, and a secret's text input starts empty even if the field has a default.
        std::string_view stored = field.defaultValue;
        if (edited && !field.secret) {
            const auto it = edited->settings.find(std::string(field.id));
            if (it != edited->settings.end())
                stored = it->second;
        }
        // Anything but the text "false" switches it on, an empty value included.
        if (field.type == ProviderFieldType::boolean)
            values.switches.insert(idOf(field), stored != "false");
        else
            values.texts.insert(idOf(field), field.secret ? QString() : textOf(stored));
    }
    return values;
}

QMap<QString, QString> accountFormSentValues(const ProviderDescriptor& descriptor,
                                             const AccountFormValues& values) {
    QMap<QString, QString> sent;
    for (const ProviderField& field : descriptor.fields) {
        const QString id = idOf(field);
        if (field.type == ProviderFieldType::boolean) {
            sent.insert(id, values.switches.value(id, true) ? QStringLiteral("true")
                                                            : QStringLiteral("false"));
        } else {
            const QString text = values.texts.value(id);
            // A setting typed as " host " is sent as "host", but a secret keeps its spaces, since
            // they may be part of it.
            sent.insert(id, field.secret ? text : text.trimmed());
        }
    }
    return sent;
}

// Each field belongs to exactly one side, chosen by `secret`. A secret left blank is set as an
// empty string, not skipped, so the caller has to tell it from a new value.
FieldValues accountFormPartition(const ProviderDescriptor& descriptor,
                                 const QMap<QString, QString>& sentValues, bool secret) {
    FieldValues side;
    for (const ProviderField& field : descriptor.fields) {
        if (field.secret == secret)
            side.set(field.id, sentValues.value(idOf(field)).toStdString());
    }
    return side;
}

std::vector<QString> accountFormMissing(const std::vector<AccountFormInput>& inputs,
                                        const QString& label, const AccountFormValues& values) {
    std::vector<QString> missing;
    if (label.trimmed().isEmpty())
        missing.push_back(QStringLiteral("label"));
    // The inputs are used rather than the descriptor, because their required flag already allows
    // for stored secrets. A text of spaces only counts as missing.
    for (const AccountFormInput& input : inputs) {
        const QString id = idOf(input.field);
        if (input.required && values.texts.value(id).trimmed().isEmpty())
            missing.push_back(id);
    }
    return missing;
}

std::optional<QString> accountFormProblem(const AppLocalizations& catalogue,
                                          const ProviderDescriptor& descriptor,
                                          const QMap<QString, QString>& sentValues,
                                          const std::set<std::string>& storedSecretIds) {
    // Works on a copy, so that the placeholder put in below never gets into the values that are
    // sent. A blank secret with none stored stays empty and is checked as such.
    QMap<QString, QString> checked = sentValues;
    for (const ProviderField& field : descriptor.secretFields()) {
        const QString id = idOf(field);
        // Only presence matters to the checks of a secret, never its text.
        if (checked.value(id).isEmpty() && storedSecretIds.contains(std::string(field.id)))
            checked.insert(id, QStringLiteral("stored"));
    }
    return providerValidation(catalogue, descriptor, checked);
}

// A fixed list: a further ProviderKind is missing from the result until it is added here.
std::vector<ProviderKind> chooserKinds() {
    return {ProviderKind::s3, ProviderKind::webdav, ProviderKind::sftp};
}

}  // namespace wendlemark
