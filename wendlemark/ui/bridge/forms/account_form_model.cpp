/*
 * Turns a provider's field descriptor into list rows and carries the form through typing, testing
 * and saving. A row holds how its field looks and its error, while the typed values live apart in
 * values_, so a rebuild for a new catalogue loses no input. beginSave and beginTest check the form
 * and return what to send; the caller does the work and reports back through hostKeyCheckFinished,
 * saveFailed or testFinished. A refused host key is kept as a question in hostKey_, and
 * trustHostKey hands its fingerprint to the next begin call.
 */
#include "ui/bridge/forms/account_form_model.h"

#include <QDebug>
#include <QUuid>
#include <set>
#include <string>
#include <utility>

#include "l10n/provider_localizations.h"
#include "sftp/sftp_fields.h"
#include "state/l10n_cell.h"
#include "ui/bridge/shared/state_maps.h"

namespace wendlemark {
namespace {

// The size is passed on because a string_view need not end in a zero byte.
QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

AccountFormModel::AccountFormModel(QObject* parent) : QAbstractListModel(parent) {
    rebuild();
    startValues(initialAccountFormValues(descriptor(), nullptr));
}

int AccountFormModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant AccountFormModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    const ProviderField& field = r.input.field;
    switch (role) {
        case FieldIdRole:
            return r.id;
        case TypeRole:
            return textOf(toName(field.type));
        case SecretRole:
            return field.secret;
        case RequiredRole:
            return r.input.required;
        case LabelRole:
            return r.input.label;
        case HelpRole:
            return r.input.help.value_or(QString());
        case HintRole:
            return r.input.hint.value_or(QString());
        case ValueRole:
            return values_.texts.value(r.id);
        case CheckedRole:
            // A field without a switch value answers true here, so the role means something only
            // for rows that have a switch.
            return values_.switches.value(r.id, true);
        case ErrorRole:
            return r.error;
        case PortBesideRole:
            return r.input.besidePrevious;
        case HasPortBesideRole:
            return r.hasPortBeside;
        default:
            return {};
    }
}

QHash<int, QByteArray> AccountFormModel::roleNames() const {
    return {{FieldIdRole, "fieldId"},
            {TypeRole, "type"},
            {SecretRole, "secret"},
            {RequiredRole, "required"},
            {LabelRole, "label"},
            {HelpRole, "help"},
            {HintRole, "hint"},
            {ValueRole, "value"},
            {CheckedRole, "checked"},
            {ErrorRole, "error"},
            {PortBesideRole, "portBeside"},
            {HasPortBesideRole, "hasPortBeside"}};
}

QString AccountFormModel::kind() const {
    return textOf(toName(kind_));
}

void AccountFormModel::setKind(const QString& kind) {
    if (edited_)
        return;  // the edited account's kind holds
    const std::optional<ProviderKind> parsed = providerKindFromName(kind.toStdString());
    // An unknown name leaves the form alone, and so does the current kind, whose typed values
    // would otherwise be replaced by the initial ones.
    if (!parsed || *parsed == kind_)
        return;
    kind_ = *parsed;
    // The values go first, because rebuild resets the model and views then read the new kind's
    // values through data().
    startValues(initialAccountFormValues(descriptor(), nullptr));
    rebuild();
}

void AccountFormModel::setAccount(const QVariantMap& account) {
    accountMap_ = account;
    if (account.isEmpty()) {
        edited_.reset();
        label_.clear();
    } else {
        try {
            edited_ = state_maps::accountFrom(account);
        } catch (const std::exception& e) {
            // Not an account the bridge hands out; the form starts empty.
            qWarning().noquote() << "Account form:" << QString::fromUtf8(e.what());
            edited_ = Account{};
        }
        kind_ = edited_->kind;
        label_ = QString::fromStdString(edited_->label);
    }
    credentialsMissing_ = !account.isEmpty() &&
                          account.value(QStringLiteral("credentials")) == QLatin1String("missing");
    // Kind, label and credentialsMissing_ must be set by now: descriptor() depends on the kind,
    // startValues records the label as the one the form opened with, and rebuild asks
    // keepsStoredSecrets().
    startValues(initialAccountFormValues(descriptor(), edited_ ? &*edited_ : nullptr));
    labelError_.clear();
    rebuild();
    emit labelChanged();
}

QObject* AccountFormModel::catalogue() const {
    return catalogue_.cell();
}

void AccountFormModel::setCatalogue(QObject* catalogue) {
    if (catalogue_.follow(catalogue, this, [this] { rebuild(); }))
        rebuild();
}

QString AccountFormModel::title() const {
    const AppLocalizations catalogue = catalogueNow();
    const QString kindLabel = providerLabel(catalogue, kind_);
    return editing() ? catalogue.editAccountTitle(kindLabel) : catalogue.addAccountTitle(kindLabel);
}

void AccountFormModel::setLabel(const QString& label) {
    if (label == label_)
        return;
    label_ = label;
    emit labelChanged();
    noteChange();
    // Typing can only take messages away: with onlyClear set, an input that has just become empty
    // gets no message before the next Save or Test.
    showMissing(missingInputs(), true, true);
}

std::vector<QString> AccountFormModel::missingInputs() const {
    std::vector<AccountFormInput> inputs;
    for (const Row& r : rows_)
        inputs.push_back(r.input);
    return accountFormMissing(inputs, label_, values_);
}

// Works out the message each input should have and signals only those that differ. An input not in
// `missing` gets "". One in `missing` gets the required text, or keeps what it has under
// onlyClear: a row showing nothing stays so, and a row already marked stays marked.
void AccountFormModel::showMissing(const std::vector<QString>& missing, bool withLabel,
                                   bool onlyClear) {
    const QString required = catalogueNow().requiredValidation();
    const auto isMissing = [&missing](const QString& id) {
        return std::find(missing.begin(), missing.end(), id) != missing.end();
    };
    const auto next = [&](const QString& id, const QString& now) {
        if (!isMissing(id))
            return QString();
        return onlyClear ? now : required;
    };
    bool changed = false;
    if (withLabel) {
        const QString label = next(QStringLiteral("label"), labelError_);
        if (label != labelError_) {
            labelError_ = label;
            changed = true;
            emit labelChanged();
        }
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const QString error = next(rows_[i].id, rows_[i].error);
        if (error != rows_[i].error) {
            rows_[i].error = error;
            changed = true;
            const int at = static_cast<int>(i);
            emit dataChanged(index(at), index(at), {ErrorRole});
        }
    }
    // A Save or Test emits even when no message changed, so the view hears of every attempt.
    if (changed || !onlyClear)
        emit errorsChanged();
}

// Replaces the values and makes them, with the current label, the baseline that noteChange
// compares against. A caller that also changes the label has to do so first.
void AccountFormModel::startValues(AccountFormValues values) {
    values_ = std::move(values);
    firstValues_ = values_;
    firstLabel_ = label_;
    noteChange();
}

void AccountFormModel::noteChange() {
    // The whole form is compared with its baseline, so typing a letter and deleting it again
    // brings `changed` back to false. The signal comes only when the answer flips.
    const bool now = label_ != firstLabel_ || values_.texts != firstValues_.texts ||
                     values_.switches != firstValues_.switches;
    if (now == changed_)
        return;
    changed_ = now;
    emit changedChanged();
}

void AccountFormModel::setStoredSecretIds(const QStringList& ids) {
    // A list that is set but empty differs from an unset one: beginSave then counts no blank
    // credential as stored, where unset counts them all.
    storedSecretIds_ = ids;
    emit formChanged();
}

QVariantMap AccountFormModel::errors() const {
    QVariantMap out;
    for (const Row& r : rows_) {
        if (!r.error.isEmpty())
            out.insert(r.id, r.error);
    }
    return out;
}

QVariantList AccountFormModel::chooserItems() const {
    const AppLocalizations catalogue = catalogueNow();
    QVariantList out;
    for (ProviderKind kind : chooserKinds()) {
        out.append(QVariantMap{{QStringLiteral("kind"), textOf(toName(kind))},
                               {QStringLiteral("label"), providerLabel(catalogue, kind)},
                               {QStringLiteral("summary"), providerSummary(catalogue, kind)}});
    }
    return out;
}

int AccountFormModel::rowOf(const QString& fieldId) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == fieldId)
            return static_cast<int>(i);
    }
    return -1;
}

int AccountFormModel::settingCount() const {
    int count = 0;
    for (const Row& r : rows_)
        count += r.input.field.secret ? 0 : 1;
    return count;
}

void AccountFormModel::setValue(const QString& fieldId, const QString& text) {
    const int at = rowOf(fieldId);
    // Requiring an existing entry keeps text out of fields that have none, such as switches. The
    // equality test ends the echo when a view writes back the value it was just given.
    if (at < 0 || !values_.texts.contains(fieldId) || values_.texts.value(fieldId) == text)
        return;
    values_.texts.insert(fieldId, text);
    emit dataChanged(index(at), index(at), {ValueRole});
    noteChange();
    showMissing(missingInputs(), true, true);
}

void AccountFormModel::setChecked(const QString& fieldId, bool on) {
    const int at = rowOf(fieldId);
    if (at < 0 || !values_.switches.contains(fieldId) || values_.switches.value(fieldId) == on)
        return;
    values_.switches.insert(fieldId, on);
    emit dataChanged(index(at), index(at), {CheckedRole});
    noteChange();
}

QVariantMap AccountFormModel::row(int index) const {
    QVariantMap out;
    const QHash<int, QByteArray> names = roleNames();
    // A row outside the list still yields every key, each with an invalid value, because data()
    // answers that for an invalid index.
    for (auto it = names.begin(); it != names.end(); ++it)
        out.insert(QString::fromLatin1(it.value()), data(this->index(index), it.key()));
    return out;
}

QVariantMap AccountFormModel::beginSave() {
    const AppLocalizations catalogue = catalogueNow();

    // Each failing input shows its message until its value is given.
    const std::vector<QString> missing = missingInputs();
    showMissing(missing, true, false);
    if (!missing.empty())
        return {{QStringLiteral("ok"), false}};

    const QMap<QString, QString> sent = sentValues();
    std::set<std::string> stored;
    // Collects the secrets that may stay blank. If the kind has two secret fields and
    // storedSecretIds_ names one, only that one goes in and the other is checked as typed. For a
    // new account the set stays empty.
    if (keepsStoredSecrets()) {
        for (const ProviderField& field : descriptor().secretFields()) {
            if (!storedSecretIds_ || storedSecretIds_->contains(textOf(field.id)))
                stored.insert(std::string(field.id));
        }
    }
    if (const std::optional<QString> problem =
            accountFormProblem(catalogue, descriptor(), sent, stored)) {
        setResult(*problem, false);
        return {{QStringLiteral("ok"), false}};
    }

    // The id is made once and kept, so a save repeated after a failure or a host key question
    // sends the same account id, not a second account.
    if (!edited_ && newId_.isEmpty())
        newId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVariantMap account;
    account.insert(QStringLiteral("id"), edited_ ? QString::fromStdString(edited_->id) : newId_);
    account.insert(QStringLiteral("label"), label_.trimmed());
    account.insert(QStringLiteral("kind"), kind());
    account.insert(QStringLiteral("settings"),
                   mapOf(accountFormPartition(descriptor(), sent, false)));
    saving_ = true;
    const QString endpoint = sshEndpoint();
    // An empty endpoint means the kind is not SFTP. After a test passed at "box:22", a save there
    // needs no check, but changing the port to 2222 makes the endpoints differ and asks for one.
    const bool checkKey = !endpoint.isEmpty() && endpoint != checkedEndpoint_;
    // The trusted fingerprint is taken out as it is read, so one approval serves one save or test.
    const QString trusted = std::exchange(trustedHostKey_, QString());
    hostKey_.reset();
    emit stateChanged();
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("editing"), editing()},
            {QStringLiteral("account"), account},
            {QStringLiteral("secrets"), mapOf(accountFormPartition(descriptor(), sent, true))},
            {QStringLiteral("checkHostKey"), checkKey},
            {QStringLiteral("trustedHostKey"), trusted}};
}

// Answering true leaves saving_ set, as the caller goes on to store the account. A failure that is
// no key refusal leaves checkedEndpoint_ alone, so a later save from this form asks for the check
// again.
bool AccountFormModel::hostKeyCheckFinished(bool ok, const QString& error) {
    if (ok) {
        checkedEndpoint_ = sshEndpoint();
        return true;
    }
    if (!askAboutHostKey(error, QStringLiteral("save")))
        return true;
    saving_ = false;
    emit stateChanged();
    return false;
}

void AccountFormModel::saveFailed(const QString& error) {
    // Cleared before setResult, whose stateChanged announces both the message and the end of
    // saving.
    saving_ = false;
    setResult(catalogueNow().saveFailedMessage(error), false);
}

QVariantMap AccountFormModel::beginTest() {
    // A required setting left empty is named under its input, as Save
    // does, rather than tested into the provider's own message; the label
    // is not needed for a test.
    setResult(QString(), false);
    std::vector<QString> missing = missingInputs();
    // missingInputs() names a blank label too. It is dropped here, and withLabel is false so that
    // a message already under the label stays.
    std::erase(missing, QStringLiteral("label"));
    showMissing(missing, false, false);
    if (!missing.empty())
        return {{QStringLiteral("ok"), false}};
    testing_ = true;
    hostKey_.reset();
    const QMap<QString, QString> sent = sentValues();
    return {
        {QStringLiteral("ok"), true},
        {QStringLiteral("kind"), kind()},
        {QStringLiteral("settings"), mapOf(accountFormPartition(descriptor(), sent, false))},
        {QStringLiteral("secrets"), mapOf(accountFormPartition(descriptor(), sent, true))},
        {QStringLiteral("accountId"), edited_ ? QString::fromStdString(edited_->id) : QString()},
        {QStringLiteral("trustedHostKey"), std::exchange(trustedHostKey_, QString())}};
}

void AccountFormModel::testFinished(bool ok, const QString& error) {
    testing_ = false;
    // A key refusal becomes a question and skips the result line. testing_ is already false, so
    // the one signal covers both changes.
    if (!ok && askAboutHostKey(error, QStringLiteral("test"))) {
        emit stateChanged();
        return;
    }
    // Past the host key: a refused login or a missing folder was met after it.
    if (ok || error.startsWith(
                  QLatin1String(sftp_error_markers::kAuthErrorType.data(),
                                static_cast<qsizetype>(sftp_error_markers::kAuthErrorType.size()))))
        checkedEndpoint_ = sshEndpoint();
    const AppLocalizations catalogue = catalogueNow();
    setResult(ok ? catalogue.connectedMessage() : catalogue.failedMessage(error), ok);
}

// Moves the fingerprint from the question to trustedHostKey_, where the next beginSave or
// beginTest picks it up. Without an open question it answers "" and trusts nothing.
QString AccountFormModel::trustHostKey() {
    if (!hostKey_)
        return QString();
    trustedHostKey_ = QString::fromStdString(hostKey_->fingerprint);
    hostKey_.reset();
    emit stateChanged();
    return hostKeyAfter_;
}

void AccountFormModel::dismissHostKey() {
    hostKey_.reset();
    // Drops an earlier approval as well, so that no fingerprint goes out with the next attempt.
    trustedHostKey_.clear();
    emit stateChanged();
}

QVariantMap AccountFormModel::hostKeyPrompt() const {
    if (!hostKey_)
        return {};
    const AppLocalizations texts = catalogueNow();
    const QString endpoint = QString::fromStdString(hostKey_->endpoint);
    // This one test picks the title, body and button text; any problem other than `changed` is
    // shown as an unknown key.
    const bool changed = hostKey_->problem == HostKeyProblem::changed;
    QStringList stored;
    for (const std::string& fingerprint : hostKey_->storedFingerprints)
        stored << QString::fromStdString(fingerprint);
    return {
        {QStringLiteral("problem"),
         changed ? QStringLiteral("changed") : QStringLiteral("unknown")},
        {QStringLiteral("title"),
         changed ? texts.hostKeyChangedTitle() : texts.hostKeyUnknownTitle()},
        {QStringLiteral("body"),
         changed ? texts.hostKeyChangedBody(endpoint) : texts.hostKeyUnknownBody(endpoint)},
        {QStringLiteral("shownLabel"), texts.hostKeyShownLabel()},
        {QStringLiteral("shownKey"),
         QString::fromStdString(hostKey_->keyType + " " + hostKey_->fingerprint)},
        {QStringLiteral("storedLabel"), texts.hostKeyStoredLabel()},
        {QStringLiteral("storedKeys"), stored},
        {QStringLiteral("trustLabel"),
         changed ? texts.replaceHostKeyAction() : texts.trustHostKeyAction()},
    };
}

QString AccountFormModel::sshEndpoint() const {
    // Other kinds answer "", while an SFTP endpoint holds at least the colon, so callers can use
    // emptiness as the test for the kind. A host typed as " box " with port 22 gives "box:22".
    if (kind_ != ProviderKind::sftp)
        return QString();
    return values_.texts.value(QString::fromUtf8(sftp_fields::kHost.data())).trimmed() +
           QLatin1Char(':') +
           values_.texts.value(QString::fromUtf8(sftp_fields::kPort.data())).trimmed();
}

// Changes nothing when the error is no refusal. Otherwise the new question replaces any earlier
// approval and result line. It does not emit stateChanged: the caller does, after resetting its
// own testing or saving flag.
bool AccountFormModel::askAboutHostKey(const QString& error, const QString& after) {
    std::optional<HostKeyRefusal> refusal = hostKeyRefusalOf(error.toStdString());
    if (!refusal)
        return false;
    hostKey_ = std::move(*refusal);
    hostKeyAfter_ = after;
    trustedHostKey_.clear();
    result_.clear();
    resultOk_ = false;
    return true;
}

const AppLocalizations AccountFormModel::catalogueNow() const {
    // The constructor's rebuild gets here before a catalogue can be set, so l10n must cope with
    // what cell() gives at that point.
    return l10n(catalogue_.cell());
}

const ProviderDescriptor& AccountFormModel::descriptor() const {
    return ProviderDescriptor::of(kind_);
}

void AccountFormModel::rebuild() {
    beginResetModel();
    const std::vector<AccountFormInput> inputs =
        accountFormInputs(catalogueNow(), descriptor(), keepsStoredSecrets());
    std::vector<Row> rows;
    for (const AccountFormInput& input : inputs) {
        const QString id = textOf(input.field.id);
        QString error;
        // Errors are carried over by field id, since the rows are made afresh. The old rows must
        // therefore stay in rows_ until the new list is complete.
        for (const Row& old : rows_) {
            if (old.id == id)
                error = old.error;
        }
        // The flag belongs to the row before: when a port input follows a host input and stands
        // beside it, the host's row is marked. A first row has no predecessor to mark.
        if (input.besidePrevious && !rows.empty())
            rows.back().hasPortBeside = true;
        rows.push_back({input, id, error, false});
    }
    rows_ = std::move(rows);
    endResetModel();
    emit formChanged();
}

QMap<QString, QString> AccountFormModel::sentValues() const {
    return accountFormSentValues(descriptor(), values_);
}

QVariantMap AccountFormModel::mapOf(const FieldValues& values) const {
    QVariantMap out;
    for (const auto& [id, value] : values)
        out.insert(QString::fromStdString(id), QString::fromStdString(value));
    return out;
}

void AccountFormModel::setResult(const QString& text, bool ok) {
    result_ = text;
    resultOk_ = ok;
    // Emits even for an unchanged text, because saveFailed and testFinished rely on it to announce
    // the flag they have just cleared.
    emit stateChanged();
}

}  // namespace wendlemark
