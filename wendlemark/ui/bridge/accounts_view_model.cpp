/*
 * Turns the account and pairing lists set from outside into finished display strings, one row per
 * account. Each setter stores its list, announces it and runs rebuild(), which makes the rows and
 * the summary text anew from both lists; data() then only hands out what is stored. Without a
 * catalogue cell there is no text to build from, so the model stays empty until a rebuild finds
 * one.
 */
#include "ui/bridge/accounts_view_model.h"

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

// Only the first line of the error is used: "timeout\nat step 3" is looked up as "timeout", and
// returned untranslated when there is no catalogue.
QString AccountsViewModel::failureText(const QString& error) const {
    const QString firstLine = error.section(QLatin1Char('\n'), 0, 0);
    if (cell() == nullptr)
        return firstLine;
    return localizedSyncError(cell()->catalogue(), firstLine);
}

void AccountsViewModel::setAccounts(const QVariantList& accounts) {
    accounts_ = accounts;
    emit accountsChanged();
    rebuild();
}

void AccountsViewModel::setPairings(const QVariantList& pairings) {
    pairings_ = pairings;
    emit pairingsChanged();
    rebuild();
}

void AccountsViewModel::rebuild() {
    // Clearing and refilling both sit inside one reset, so a view never reads a half-built list.
    // The price is that views drop their position and delegates at each rebuild.
    beginResetModel();
    rows_.clear();
    summaryText_.clear();
    if (cell() != nullptr) {
        const AppLocalizations& texts = cell()->catalogue();
        QHash<QString, qint64> uses;
        qint64 connected = 0;
        // Counted once up front, so each account below needs only a lookup: two pairings naming
        // account "a" give uses["a"] = 2.
        for (const QVariant& p : pairings_)
            ++uses[p.toMap().value(QStringLiteral("accountId")).toString()];
        for (const QVariant& a : accounts_) {
            const QVariantMap account = a.toMap();
            Row row;
            row.accountId = account.value(QStringLiteral("id")).toString();
            row.label = account.value(QStringLiteral("label")).toString();
            row.account = account;
            const QString kindName = account.value(QStringLiteral("kind")).toString();
            // A kind name that is not known still gets a row, with the raw name in capitals and an
            // empty summary.
            if (const auto kind = providerKindFromName(kindName.toStdString())) {
                row.kind = providerLabel(texts, *kind).toUpper();
                std::map<std::string, std::string> settings;
                const QVariantMap values = account.value(QStringLiteral("settings")).toMap();
                for (auto it = values.begin(); it != values.end(); ++it)
                    settings.emplace(it.key().toStdString(), it.value().toString().toStdString());
                row.summary =
                    QString::fromStdString(ProviderDescriptor::of(*kind).subtitle(settings));
            } else {
                row.kind = kindName.toUpper();
            }
            // value() gives 0 for an account no pairing names, which selects the "nothing yet"
            // text.
            const qint64 used = uses.value(row.accountId);
            row.usedBy = used > 0 ? texts.pairingCount(used) : texts.nothingYet();
            const QString credentials = account.value(QStringLiteral("credentials")).toString();
            // Any state other than these two neither counts as connected nor adds a note.
            if (credentials == QLatin1String("stored"))
                ++connected;
            else if (credentials == QLatin1String("missing"))
                row.credentialsNote = texts.accountCredentialsMissing();
            rows_.push_back(std::move(row));
        }
        // Three accounts of which two are "stored" are summed up with 2; accounts that all lack
        // credentials give 0, not the text for an empty list.
        summaryText_ =
            rows_.empty() ? texts.noAccountsConnected() : texts.connectedAccountsSummary(connected);
    }
    endResetModel();
    emit rowsRebuilt();
}

}  // namespace wendlemark
