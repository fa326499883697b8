// The account form's inputs and state for the sheet: one row per input of
// the account's kind (settings, then credentials), the label, the result
// line and the footer's states. The sheet shows it and hands its outcomes
// to the state bridge; every rule of the form is decided here. A keystroke
// changes one row's value and re-creates no row.
//
// Stored credentials never come in: an edited account's secret inputs start
// blank and stay blank until typed. Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QAbstractListModel>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "data/account.h"
#include "sftp/sftp_errors.h"
#include "ui/bridge/shared/followed_catalogue.h"
#include "ui/format/account_form.h"

namespace wendlemark {

class L10nCell;

class AccountFormModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // "s3", "webdav", "sftp" or "github"; an edited account's kind wins.
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY formChanged)
    // The account edited ({id, label, kind, settings}); empty: a new one.
    Q_PROPERTY(QVariantMap account READ account WRITE setAccount NOTIFY formChanged)
    // The L10n singleton (an L10nCell).
    Q_PROPERTY(QObject* catalogue READ catalogue WRITE setCatalogue NOTIFY formChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY formChanged)
    Q_PROPERTY(QString title READ title NOTIFY formChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    // "Required" while the label was blank at the last Save, else "".
    Q_PROPERTY(QString labelError READ labelError NOTIFY labelChanged)
    // The result line ("" when none) and whether it reports a success.
    Q_PROPERTY(QString result READ result NOTIFY stateChanged)
    Q_PROPERTY(bool resultOk READ resultOk NOTIFY stateChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    // Ids of the credentials the keychain holds for the edited account, when
    // known: a blank one counts as present to Save's checks. Unset, every
    // blank credential of an edit counts as stored.
    // The inputs' "Required" messages by field id, as at the last Save.
    Q_PROPERTY(QVariantMap errors READ errors NOTIFY errorsChanged)
    // The kind chooser's rows: {kind, label, summary}, GitHub not offered.
    Q_PROPERTY(QVariantList chooserItems READ chooserItems NOTIFY formChanged)
    Q_PROPERTY(QStringList storedSecretIds READ storedSecretIds WRITE setStoredSecretIds NOTIFY
                   formChanged)
    // An SSH server's host key that this device does not trust, for the user
    // to compare before any credential goes to it; empty when none is asked
    // about. {problem: "unknown" or "changed", title, body, shownLabel,
    // shownKey ("<type> SHA256:..."), storedLabel, storedKeys (the changed
    // key's stored fingerprints), trustLabel}.
    Q_PROPERTY(QVariantMap hostKeyPrompt READ hostKeyPrompt NOTIFY stateChanged)
    // The label or an input differs from what the form opened with.
    Q_PROPERTY(bool changed READ changed NOTIFY changedChanged)

public:
    enum Role {
        FieldIdRole = Qt::UserRole + 1,
        TypeRole,
        SecretRole,
        RequiredRole,
        LabelRole,
        HelpRole,
        HintRole,
        ValueRole,
        CheckedRole,
        ErrorRole,
        PortBesideRole,     // the row stands beside the row before it
        HasPortBesideRole,  // the next row stands beside this one
    };

    explicit AccountFormModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString kind() const;
    void setKind(const QString& kind);
    QVariantMap account() const { return accountMap_; }
    void setAccount(const QVariantMap& account);
    QObject* catalogue() const;
    void setCatalogue(QObject* catalogue);
    bool editing() const { return edited_.has_value(); }
    // An edit whose blank credentials keep the stored ones: not when the
    // account's map says this device's keychain holds none ("credentials":
    // "missing", an account that came with an imported setup), for then
    // there is nothing to keep and the form asks for them as for a new
    // account.
    bool keepsStoredSecrets() const { return editing() && !credentialsMissing_; }
    QString title() const;
    QString label() const { return label_; }
    void setLabel(const QString& label);
    QString labelError() const { return labelError_; }
    QString result() const { return result_; }
    bool resultOk() const { return resultOk_; }
    bool testing() const { return testing_; }
    bool saving() const { return saving_; }
    QVariantMap errors() const;
    QVariantList chooserItems() const;
    QStringList storedSecretIds() const { return storedSecretIds_.value_or(QStringList()); }
    QVariantMap hostKeyPrompt() const;
    bool changed() const { return changed_; }
    void setStoredSecretIds(const QStringList& ids);

    // The row of a field id, -1 when the kind has none.
    Q_INVOKABLE int rowOf(const QString& fieldId) const;
    // The sections' rows: settings first (0 .. settingCount-1), then secrets.
    Q_INVOKABLE int settingCount() const;
    Q_INVOKABLE void setValue(const QString& fieldId, const QString& text);
    Q_INVOKABLE void setChecked(const QString& fieldId, bool on);
    // One row as a map of its role names (tests).
    Q_INVOKABLE QVariantMap row(int index) const;

    // Save pressed: runs the checks. Answers {ok: false} when one failed
    // (the inputs' errors or the result line show why), else {ok: true,
    // editing, account: {id, label, kind, settings}, secrets: {id: text},
    // checkHostKey, trustedHostKey} and the form is saving until
    // saveFailed() (or the sheet closes). `checkHostKey`: an SFTP server
    // whose key no test of this form has checked at its host and port; its
    // key must be checked (hostKeyCheckFinished) before the account is
    // stored, so that its first run does not meet a key nobody confirmed.
    Q_INVOKABLE QVariantMap beginSave();
    Q_INVOKABLE void saveFailed(const QString& error);
    // The key check of a save ended: answers whether the save goes on. A key
    // that is not trusted asks the user (hostKeyPrompt) and ends the save;
    // any other failure (an unreachable server) leaves the check to the
    // account's first run and saves.
    Q_INVOKABLE bool hostKeyCheckFinished(bool ok, const QString& error);
    // Test pressed: a required setting left empty shows "Required" under
    // it and answers {ok: false}; otherwise clears the result line and
    // answers {ok: true, kind, settings, secrets, accountId ("" for a new
    // account), trustedHostKey} as typed, no other check first.
    Q_INVOKABLE QVariantMap beginTest();
    // A test that met an untrusted host key asks the user (hostKeyPrompt)
    // instead of showing a result.
    Q_INVOKABLE void testFinished(bool ok, const QString& error);
    // The user trusts the key asked about: the next test or save sends its
    // fingerprint (trustedHostKey) and the store takes it once the server
    // shows that key again. Answers what to run again: "test" or "save".
    Q_INVOKABLE QString trustHostKey();
    // The user does not trust it: the question goes, nothing is stored.
    Q_INVOKABLE void dismissHostKey();

signals:
    void formChanged();
    void labelChanged();
    void stateChanged();
    void errorsChanged();
    void changedChanged();

private:
    struct Row {
        AccountFormInput input;
        QString id;
        QString error;
        bool hasPortBeside = false;
    };

    const AppLocalizations catalogueNow() const;
    const ProviderDescriptor& descriptor() const;
    void rebuild();
    QMap<QString, QString> sentValues() const;
    QVariantMap mapOf(const FieldValues& values) const;
    void setResult(const QString& text, bool ok);
    // The values just set are what the form opens with.
    void startValues(AccountFormValues values);
    void noteChange();
    // The inputs that are required and empty ("label" for the label).
    std::vector<QString> missingInputs() const;
    // "Required" under each input of `missing` (the label too when
    // `withLabel`), cleared under every other; with `onlyClear` none is
    // added, so that a value made valid loses its message at once.
    void showMissing(const std::vector<QString>& missing, bool withLabel, bool onlyClear);
    // "host:port" as typed, for an SFTP account; "" for the other kinds.
    QString sshEndpoint() const;
    // Asks about the refused key of `error`; false when it is no refusal.
    bool askAboutHostKey(const QString& error, const QString& after);

    ProviderKind kind_ = ProviderKind::s3;
    QVariantMap accountMap_;
    std::optional<Account> edited_;
    FollowedCatalogue catalogue_;
    std::optional<QStringList> storedSecretIds_;
    bool credentialsMissing_ = false;
    std::vector<Row> rows_;
    AccountFormValues values_;
    AccountFormValues firstValues_;
    QString label_;
    QString firstLabel_;
    bool changed_ = false;
    QString labelError_;
    QString result_;
    bool resultOk_ = false;
    bool testing_ = false;
    bool saving_ = false;
    QString newId_;
    // The key asked about, and what runs again once it is trusted.
    std::optional<HostKeyRefusal> hostKey_;
    QString hostKeyAfter_;
    // The fingerprint the user trusted, sent with the next test or save.
    QString trustedHostKey_;
    // The endpoint whose host key a test or a save's check found trusted.
    QString checkedEndpoint_;
};

}  // namespace wendlemark
