/*
 * Holds the editable values of one pairing form and derives from them what QML shows. Setters
 * change the state and emit a signal; the text and list getters compute afresh on each read, in
 * the catalogue current at that moment. setPairing fills the form from an existing pairing's map,
 * or starts a new one when the map is empty. build checks the values and returns either a finished
 * pairing map or an error text; it stores no pairing itself.
 */
#include "ui/bridge/pairing_form_model.h"

#include <QUuid>
#include <exception>

#include "data/pairing_validation.h"
#include "l10n/provider_localizations.h"
#include "services/short_error_text.h"
#include "state/l10n_cell.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// The snack bar shows one line; the whole line, however long.
constexpr std::size_t kWholeLine = std::string::npos;

// Reads the number as a double and cuts the fraction toward zero, so 15.9 gives 15. An invalid or
// null value, or text that is not a number, gives none.
std::optional<std::int64_t> wholeOrNone(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}

// Tolerates incomplete maps: a missing key reads as empty text or false, and a missing or unknown
// schedule kind becomes manual.
Pairing pairingFrom(const QVariantMap& map) {
    Pairing pairing;
    pairing.id = map.value(QStringLiteral("id")).toString().toStdString();
    pairing.name = map.value(QStringLiteral("name")).toString().toStdString();
    pairing.localPath = map.value(QStringLiteral("localPath")).toString().toStdString();
    pairing.accountId = map.value(QStringLiteral("accountId")).toString().toStdString();
    pairing.remotePrefix = map.value(QStringLiteral("remotePrefix")).toString().toStdString();
    pairing.direction = map.value(QStringLiteral("direction")).toString().toStdString();
    pairing.scheduleKind =
        scheduleKindFromName(map.value(QStringLiteral("scheduleKind")).toString().toStdString())
            .value_or(ScheduleKind::manual);
    pairing.intervalMinutes = wholeOrNone(map.value(QStringLiteral("intervalMinutes")));
    pairing.paused = map.value(QStringLiteral("paused")).toBool();
    // The default replaces only an absent value: without a concurrency the pairing gets 4, but a
    // given 0 stays 0.
    pairing.concurrency = wholeOrNone(map.value(QStringLiteral("concurrency"))).value_or(4);
    return pairing;
}

// The reverse of pairingFrom, with the same keys. Numbers go out as doubles, the number type of
// JavaScript, and a missing interval as an invalid QVariant, which wholeOrNone reads back as none.
QVariantMap mapOf(const Pairing& pairing) {
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    const std::string_view kind = toName(pairing.scheduleKind);
    return {
        {QStringLiteral("id"), text(pairing.id)},
        {QStringLiteral("name"), text(pairing.name)},
        {QStringLiteral("localPath"), text(pairing.localPath)},
        {QStringLiteral("accountId"), text(pairing.accountId)},
        {QStringLiteral("remotePrefix"), text(pairing.remotePrefix)},
        {QStringLiteral("direction"), text(pairing.direction)},
        {QStringLiteral("scheduleKind"), QString::fromUtf8(kind.data(), qsizetype(kind.size()))},
        {QStringLiteral("intervalMinutes"),
         pairing.intervalMinutes ? QVariant(double(*pairing.intervalMinutes)) : QVariant()},
        {QStringLiteral("paused"), pairing.paused},
        {QStringLiteral("concurrency"), double(pairing.concurrency)},
    };
}

// Takes only the fields the form uses. An unknown or missing kind counts as s3, which then decides
// the prefix texts.
Account accountFrom(const QVariantMap& map) {
    Account account;
    account.id = map.value(QStringLiteral("id")).toString().toStdString();
    account.label = map.value(QStringLiteral("label")).toString().toStdString();
    account.kind = providerKindFromName(map.value(QStringLiteral("kind")).toString().toStdString())
                       .value_or(ProviderKind::s3);
    return account;
}

QVariantList listOf(const std::vector<PairingFormItem>& items) {
    QVariantList out;
    for (const PairingFormItem& item : items)
        out.append(QVariantMap{{QStringLiteral("value"), item.value},
                               {QStringLiteral("text"), item.text}});
    return out;
}

}  // namespace

PairingFormModel::PairingFormModel(QObject* parent) : QObject(parent) {}

void PairingFormModel::setPairing(const QVariantMap& pairing) {
    pairingMap_ = pairing;
    if (pairing.isEmpty())
        edited_.reset();
    else
        edited_ = pairingFrom(pairing);
    // Must follow the change of edited_, from which the starting values come; null asks for those
    // of a new pairing. The signals wait until both agree, so that a handler never reads a mix of
    // the old and new pairing.
    values_ = initialPairingFormValues(edited_ ? &*edited_ : nullptr);
    emit pairingChanged();
    emit nameChanged();
    emit valuesChanged();
}

void PairingFormModel::setAccounts(const QVariantList& accounts) {
    accountsMap_ = accounts;
    accounts_.clear();
    for (const QVariant& account : accounts)
        accounts_.push_back(accountFrom(account.toMap()));
    emit accountsChanged();
    // The accounts also decide values derived from the selection, such as prefixLabel, which
    // depends on the selected account's kind.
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
    // An object of another type casts to null and is treated like having no catalogue.
    auto* cell = qobject_cast<L10nCell*>(catalogue);
    if (cell == catalogue_.data())
        return;
    // Otherwise the previous cell would go on triggering valuesChanged after being replaced.
    disconnect(catalogueConnection_);
    catalogue_ = cell;
    // A change of the texts is passed on as valuesChanged, so bindings read the labels again in
    // the new language.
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
    emit nameChanged();
}

void PairingFormModel::setRemotePrefix(const QString& prefix) {
    if (prefix == values_.remotePrefix)
        return;
    values_.remotePrefix = prefix;
    // The prefix shares the name's signal, so typing in either field does not emit valuesChanged.
    emit nameChanged();
}

QString PairingFormModel::localPath() const {
    return values_.localPath ? QString::fromStdString(*values_.localPath) : QString();
}

void PairingFormModel::setLocalPath(const QString& path) {
    if (path.isEmpty())
        return;  // a cancelled dialog changes nothing
    values_.localPath = path.toStdString();
    emit valuesChanged();
}

QString PairingFormModel::accountId() const {
    return values_.accountId ? QString::fromStdString(*values_.accountId) : QString();
}

void PairingFormModel::setAccountId(const QString& id) {
    // An empty id is ignored, so a chosen account can be replaced but not cleared here.
    if (id.isEmpty())
        return;
    values_.accountId = id.toStdString();
    emit valuesChanged();
}

QString PairingFormModel::direction() const {
    return QString::fromStdString(values_.direction);
}

void PairingFormModel::setDirection(const QString& direction) {
    // An unknown direction leaves the current one in place and emits nothing.
    if (!isKnownDirection(direction.toStdString()))
        return;
    values_.direction = direction.toStdString();
    emit valuesChanged();
}

QString PairingFormModel::scheduleValue() const {
    return pairingScheduleValue(values_);
}

void PairingFormModel::setConcurrency(int concurrency) {
    if (!isAllowedConcurrency(concurrency))
        return;
    values_.concurrency = concurrency;
    emit valuesChanged();
}

void PairingFormModel::setSchedule(const QString& value) {
    setPairingSchedule(values_, value);
    emit valuesChanged();
}

QString PairingFormModel::folderLabel() const {
    return pairingFolderLabel(catalogueNow(), values_.localPath);
}

QString PairingFormModel::explainer() const {
    const AppLocalizations catalogue = catalogueNow();
    // The folder label is made with the same catalogue as the sentence around it, so both are in
    // one language.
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
    // Until an account is selected and found in the list, the general remote folder wording stands
    // in for the provider's.
    return account ? providerPrefixLabel(catalogue, account->kind) : catalogue.remoteFolderField();
}

QString PairingFormModel::prefixHelp() const {
    const Account* account = selectedAccount();
    const AppLocalizations catalogue = catalogueNow();
    return account ? providerPrefixHelper(catalogue, account->kind)
                   : catalogue.remoteFolderHelper();
}

QVariantMap PairingFormModel::build() {
    // The id is made once and kept, so building a new pairing again, as after a failed save, gives
    // the same id. An edited pairing needs none.
    if (!edited_ && newId_.isEmpty())
        newId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::optional<Pairing> pairing =
        pairingFromForm(values_, edited_ ? &*edited_ : nullptr, compact_, newId_.toStdString());
    // No pairing means that the form lacks something required; that is reported before the prefix
    // is checked.
    if (!pairing)
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("error"), catalogueNow().pairingRequiredMessage()}};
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
            {QStringLiteral("value"), mapOf(*pairing)}};
}

// Cuts the error to one line before putting it in the localized message, so that build's refusals
// read like other failed saves.
QString PairingFormModel::saveFailedText(const QString& error) const {
    const std::string line = shortErrorText(error.toStdString(), kWholeLine);
    return catalogueNow().saveFailedMessage(QString::fromStdString(line));
}

AppLocalizations PairingFormModel::catalogueNow() const {
    return l10n(catalogue_.data());
}

// Returns a pointer into accounts_, which the next setAccounts invalidates, so use it at once and
// do not keep it. Null when no account is chosen or the chosen id is not in the list, as when the
// pairing is set before the accounts.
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
