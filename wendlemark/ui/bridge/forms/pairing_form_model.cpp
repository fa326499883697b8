/*
 * Keeps the values being edited in the pairing form and turns them into a pairing when Save asks
 * for it. A setter of a form value writes into values_, emits the signal its readers depend on and
 * lets noteChange compare against firstValues_, the copy setPairing took. Labels, help and item
 * lists are not stored: their getters work them out on each read from values_, accounts_ and the
 * current catalogue. That is why a new account list, device name or catalogue also emits
 * valuesChanged.
 */
#include "ui/bridge/forms/pairing_form_model.h"

#include <QUuid>
#include <exception>

#include "data/pairing_validation.h"
#include "l10n/provider_localizations.h"
#include "services/sync/short_error_text.h"
#include "state/l10n_cell.h"
#include "ui/bridge/shared/state_maps.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// The snack bar shows one line; the whole line, however long.
constexpr std::size_t kWholeLine = std::string::npos;

// Keeps the order of the items, so the select shows them as the formatting function listed them.
QVariantList listOf(const std::vector<PairingFormItem>& items) {
    QVariantList out;
    for (const PairingFormItem& item : items)
        out.append(QVariantMap{{QStringLiteral("value"), item.value},
                               {QStringLiteral("text"), item.text}});
    return out;
}

// Decides what counts as an edit: a field left out here could be edited without changed ever
// turning true, so a new form field has to be added.
bool sameValues(const PairingFormValues& a, const PairingFormValues& b) {
    return a.name == b.name && a.remotePrefix == b.remotePrefix && a.localPath == b.localPath &&
           a.accountId == b.accountId && a.direction == b.direction &&
           a.scheduleKind == b.scheduleKind && a.intervalMinutes == b.intervalMinutes &&
           a.concurrency == b.concurrency;
}

}  // namespace

PairingFormModel::PairingFormModel(QObject* parent) : QObject(parent) {}

// Compares with the opening values instead of just raising a flag, so undoing an edit counts.
// Going from "Docs" to "Docs2" emits with true, on to "Docs23" emits nothing, and back to "Docs"
// emits with false.
void PairingFormModel::noteChange() {
    const bool now = !sameValues(values_, firstValues_);
    if (now == changed_)
        return;
    changed_ = now;
    emit changedChanged();
}

// Replaces every form value without checking for equality, so assigning the same pairing again
// drops unsaved edits.
void PairingFormModel::setPairing(const PairingValue& pairing) {
    pairing_ = pairing;
    // An empty id marks a new pairing. edited_ then stays empty, which makes editing() false and
    // passes null to initialPairingFormValues and later to pairingFromForm.
    if (pairing.id().isEmpty())
        edited_.reset();
    else
        edited_ = pairing.pairing();
    values_ = initialPairingFormValues(edited_ ? &*edited_ : nullptr);
    // The copy has to be taken before noteChange, which then finds both sides equal and turns
    // changed off.
    firstValues_ = values_;
    noteChange();
    emit pairingChanged();
    emit nameChanged();
    emit valuesChanged();
}

void PairingFormModel::setAccounts(AccountsSingleton* accounts) {
    if (accounts == accountSource_.data())
        return;
    // The old list must be disconnected first, or its changes would still refill accounts_ after
    // the switch.
    disconnect(accountsConnection_);
    accountSource_ = accounts;
    // Reads the source through the guarded pointer, so a null or destroyed singleton gives an
    // empty account list.
    const auto take = [this] {
        std::vector<Account> records;
        if (accountSource_ != nullptr) {
            for (const AccountValue& value : accountSource_->values())
                records.push_back(value.account());
        }
        takeAccounts(std::move(records));
    };
    if (accounts != nullptr)
        accountsConnection_ = connect(accounts, &AccountsSingleton::listChanged, this, take);
    // Listening alone would leave the list stale until its next change, so it is read once now;
    // with null this empties the accounts offered.
    take();
}

// Leaves the chosen account id alone. If that account is no longer in the list, selectedAccount
// returns null and the remote folder's label and help fall back to the general texts.
void PairingFormModel::takeAccounts(std::vector<Account> accounts) {
    accounts_ = std::move(accounts);
    emit accountsChanged();
    emit valuesChanged();
}

void PairingFormModel::setDeviceName(const QString& name) {
    if (name == deviceName_)
        return;
    deviceName_ = name;
    emit valuesChanged();
}

QObject* PairingFormModel::catalogue() const {
    return catalogue_.data();
}

void PairingFormModel::setCatalogue(QObject* catalogue) {
    // An object that is not an L10nCell casts to null and so clears the catalogue, just as passing
    // null does.
    auto* cell = qobject_cast<L10nCell*>(catalogue);
    if (cell == catalogue_.data())
        return;
    disconnect(catalogueConnection_);
    catalogue_ = cell;
    // Signal to signal: when the language changes, QML reads every property notified by
    // valuesChanged again, and the getters fetch the new texts.
    if (cell)
        catalogueConnection_ =
            connect(cell, &L10nCell::textsChanged, this, &PairingFormModel::valuesChanged);
    emit valuesChanged();
}

void PairingFormModel::setCompact(bool compact) {
    if (compact == compact_)
        return;
    compact_ = compact;
    emit valuesChanged();
}

QString PairingFormModel::title() const {
    const AppLocalizations catalogue = catalogueNow();
    return editing() ? catalogue.editPairingTitle() : catalogue.newPairingTitle();
}

void PairingFormModel::setName(const QString& name) {
    if (name == values_.name)
        return;
    values_.name = name;
    // The name and the remote folder have a signal of their own, so typing in them does not make
    // QML read the item lists and texts again.
    emit nameChanged();
    noteChange();
}

void PairingFormModel::setRemotePrefix(const QString& prefix) {
    if (prefix == values_.remotePrefix)
        return;
    values_.remotePrefix = prefix;
    emit nameChanged();
    noteChange();
}

QString PairingFormModel::localPath() const {
    return values_.localPath ? QString::fromStdString(*values_.localPath) : QString();
}

void PairingFormModel::setLocalPath(const QString& path) {
    if (path.isEmpty())
        return;  // a cancelled dialog changes nothing
    values_.localPath = path.toStdString();
    emit valuesChanged();
    noteChange();
}

QString PairingFormModel::accountId() const {
    return values_.accountId ? QString::fromStdString(*values_.accountId) : QString();
}

void PairingFormModel::setAccountId(const QString& id) {
    // An empty id is ignored, so a chosen account can be swapped for another but not cleared.
    if (id.isEmpty())
        return;
    values_.accountId = id.toStdString();
    emit valuesChanged();
    noteChange();
}

QString PairingFormModel::direction() const {
    return QString::fromStdString(values_.direction);
}

void PairingFormModel::setDirection(const QString& direction) {
    // An unknown direction is dropped without a signal and the former one stays.
    if (!isKnownDirection(direction.toStdString()))
        return;
    values_.direction = direction.toStdString();
    emit valuesChanged();
    noteChange();
}

QString PairingFormModel::scheduleValue() const {
    return pairingScheduleValue(values_);
}

void PairingFormModel::setConcurrency(int concurrency) {
    if (!isAllowedConcurrency(concurrency))
        return;
    values_.concurrency = concurrency;
    emit valuesChanged();
    noteChange();
}

void PairingFormModel::setSchedule(const QString& value) {
    // The one select value is written into values_ as the schedule's fields; scheduleValue turns
    // them back into the select's value.
    setPairingSchedule(values_, value);
    emit valuesChanged();
    noteChange();
}

QString PairingFormModel::folderLabel() const {
    return pairingFolderLabel(catalogueNow(), values_.localPath);
}

QString PairingFormModel::explainer() const {
    const AppLocalizations catalogue = catalogueNow();
    return pairingExplainer(catalogue, values_.direction, deviceName_,
                            pairingFolderLabel(catalogue, values_.localPath));
}

QVariantList PairingFormModel::accountItems() const {
    return listOf(pairingAccountItems(catalogueNow(), accounts_));
}

QVariantList PairingFormModel::scheduleItems() const {
    return listOf(pairingScheduleItems(catalogueNow()));
}

QString PairingFormModel::prefixLabel() const {
    const Account* account = selectedAccount();
    const AppLocalizations catalogue = catalogueNow();
    return account ? providerPrefixLabel(catalogue, account->kind) : catalogue.remoteFolderField();
}

QString PairingFormModel::prefixHelp() const {
    const Account* account = selectedAccount();
    const AppLocalizations catalogue = catalogueNow();
    return account ? providerPrefixHelper(catalogue, account->kind)
                   : catalogue.remoteFolderHelper();
}

QVariantMap PairingFormModel::build() {
    // The id of a new pairing is made at the first Save and kept, so pressing Save again after a
    // refusal builds the pairing under the same id instead of a second one.
    if (!edited_ && newId_.isEmpty())
        newId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::optional<Pairing> pairing =
        pairingFromForm(values_, edited_ ? &*edited_ : nullptr, compact_, newId_.toStdString());
    if (!pairing)
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("error"), catalogueNow().pairingRequiredMessage()}};
    // The check reports by throwing. The exception is turned into a result here because QML calls
    // this method and Qt does not support exceptions passing through its calls.
    try {
        // Refused here with the store's own words: a "." or ".." segment
        // would reach outside the account's root.
        validateRemotePrefix(pairing->remotePrefix);
    } catch (const std::exception&) {
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("error"),
                 saveFailedText(QString::fromStdString(errorText(std::current_exception())))}};
    }
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("editing"), editing()},
            {QStringLiteral("value"), state_maps::toMap(*pairing)}};
}

QString PairingFormModel::saveFailedText(const QString& error) const {
    const std::string line = shortErrorText(error.toStdString(), kWholeLine);
    return catalogueNow().saveFailedMessage(QString::fromStdString(line));
}

AppLocalizations PairingFormModel::catalogueNow() const {
    return l10n(catalogue_.data());
}

// Points into accounts_, so the result holds only until takeAccounts replaces the list; callers
// use it at once and do not keep it. Null means that no account is chosen or that the chosen id is
// not in the list.
const Account* PairingFormModel::selectedAccount() const {
    if (!values_.accountId)
        return nullptr;
    for (const Account& account : accounts_) {
        if (account.id == *values_.accountId)
            return &account;
    }
    return nullptr;
}

}  // namespace wendlemark
