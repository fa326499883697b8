/*
 * Computes the rows of the accounts section in one go and serves them as a flat list model.
 * Setting or changing either list leads to rebuild, which clears and refills rows_ and
 * summaryText_ inside a model reset. data only hands out what was cached there, so a text is as
 * fresh as the last rebuild. rowsRebuilt follows each rebuild and is what count and summaryText
 * notify with.
 */
#include "ui/bridge/home/accounts_view_model.h"

#include <QHash>
#include <map>
#include <string>

#include "data/provider_kinds.h"
#include "l10n/localized_sync_error.h"
#include "l10n/provider_localizations.h"
#include "state/l10n_cell.h"

namespace wendlemark {

AccountsViewModel::AccountsViewModel(QObject* parent) : CatalogueListModel(parent) {}

int AccountsViewModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows have no children in a flat list.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant AccountsViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case AccountIdRole:
            return r.accountId;
        case KindRole:
            return r.kind;
        case LabelRole:
            return r.label;
        case SummaryRole:
            return r.summary;
        case UsedByRole:
            return r.usedBy;
        case AccountRole:
            return r.account;
        case CredentialsNoteRole:
            return r.credentialsNote;
        default:
            return {};
    }
}

QHash<int, QByteArray> AccountsViewModel::roleNames() const {
    return {{AccountIdRole, "accountId"},
            {KindRole, "kind"},
            {LabelRole, "label"},
            {SummaryRole, "summary"},
            {UsedByRole, "usedBy"},
            {AccountRole, "account"},
            {CredentialsNoteRole, "credentialsNote"}};
}

QString AccountsViewModel::failureText(const QString& error) const {
    // Only the first line is looked up: "Denied\nmore detail" gives "Denied". Without a catalogue
    // that line is shown untranslated.
    const QString firstLine = error.section(QLatin1Char('\n'), 0, 0);
    if (cell() == nullptr)
        return firstLine;
    return localizedSyncError(cell()->catalogue(), firstLine);
}

void AccountsViewModel::setAccounts(AccountsSingleton* accounts) {
    if (accounts == accounts_.data())
        return;
    disconnect(accountsConnection_);
    accounts_ = accounts;
    if (accounts != nullptr)
        accountsConnection_ =
            connect(accounts, &AccountsSingleton::listChanged, this, &AccountsViewModel::rebuild);
    // Sent before the rebuild, so a handler that reads count here still sees the old rows;
    // rowsRebuilt announces the new ones.
    emit accountsChanged();
    rebuild();
}

void AccountsViewModel::setPairings(PairingsSingleton* pairings) {
    if (pairings == pairings_.data())
        return;
    disconnect(pairingsConnection_);
    pairings_ = pairings;
    if (pairings != nullptr)
        pairingsConnection_ =
            connect(pairings, &PairingsSingleton::listChanged, this, &AccountsViewModel::rebuild);
    emit pairingsChanged();
    rebuild();
}

void AccountsViewModel::rebuild() {
    beginResetModel();
    rows_.clear();
    summaryText_.clear();
    // Without a catalogue there are no texts to build from, so the model stays empty, summary
    // included.
    if (cell() != nullptr) {
        const AppLocalizations& texts = cell()->catalogue();
        // Pairings are counted once up front, so each account needs a single lookup. Two pairings
        // on account "a" and one on "b" give a = 2 and b = 1; an unused account has no entry and
        // gets the nothingYet text.
        std::map<std::string, qint64> uses;
        qint64 connected = 0;
        if (pairings_ != nullptr) {
            for (const Pairing& pairing : pairings_->records())
                ++uses[pairing.accountId];
        }
        const std::vector<AccountValue> accounts =
            accounts_ != nullptr ? accounts_->values() : std::vector<AccountValue>();
        for (const AccountValue& value : accounts) {
            const Account& account = value.account();
            Row row;
            row.accountId = value.id();
            row.label = value.label();
            // accounts_ cannot be null here, since without it the loop has nothing to walk.
            row.account = accounts_->byId(row.accountId).toMap();
            row.kind = providerLabel(texts, account.kind).toUpper();
            row.summary = QString::fromStdString(
                ProviderDescriptor::of(account.kind).subtitle(account.settings));
            const auto used = uses.find(account.id);
            row.usedBy = used != uses.end() ? texts.pairingCount(used->second) : texts.nothingYet();
            // Any state other than stored or missing neither counts as connected nor gets a note,
            // so the row claims nothing about its credentials.
            if (value.credentialsState() == CredentialsState::stored)
                ++connected;
            else if (value.credentialsState() == CredentialsState::missing)
                row.credentialsNote = texts.accountCredentialsMissing();
            rows_.push_back(std::move(row));
        }
        // The choice rests on the rows, not on the connected count: three accounts with none
        // stored give the summary with 0, not the text for no accounts.
        summaryText_ =
            rows_.empty() ? texts.noAccountsConnected() : texts.connectedAccountsSummary(connected);
    }
    endResetModel();
    // Comes after the reset has ended, so handlers find the rows and the summary complete.
    emit rowsRebuilt();
}

}  // namespace wendlemark
