// The rows of the home screen's pairings section, with every text finished:
// one row per pairing in the list's order, and the section's summary,
// conflicts warning and next-run line.
//
// Live. The model follows the pairing list, the accounts, the open-conflict
// counts, the schedule runtimes, every pairing's status and the language;
// whatever changed, it recomputes once per turn of the event loop and
// reports only what differs: rows inserted, removed or moved (never a
// reset) and dataChanged for the rows whose texts changed, so that a
// delegate's hover, focus and the list's offset survive a run's progress.
// Relative times ("just now", "next in 12m") are computed at each pass and,
// while `active`, once a minute, so they do not go stale on an idle window.
//
// Actions. sync, preview, open, togglePause and syncAll take the calling
// item as the screen context, start what they ask without waiting for it,
// and never throw: a failure is logged.
//
// Main thread only; the state must outlive the model.
#pragma once

#include <QtQml/qqml.h>

#include <QAbstractListModel>
#include <QString>
#include <QTimer>
#include <vector>

#include "ui/bridge/shared/progress_pace.h"

namespace wendlemark {

class AppState;
struct Pairing;

class PairingsViewModel : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(PairingsModel)
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY summaryChanged)
    // "3 pairings · 1 in sync · 1 paused", or "Nothing configured yet".
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY summaryChanged)
    // "2 conflicts need review"; empty without open conflicts.
    Q_PROPERTY(QString warning READ warning NOTIFY summaryChanged)
    // "Next scheduled run in 5m · watching 2 folders"; empty when neither.
    Q_PROPERTY(QString nextRunLine READ nextRunLine NOTIFY summaryChanged)
    // The minute tick runs while set (the window is shown).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    // The module's object of the state module installed last
    // (installQmlSingletons).
    static PairingsViewModel* create(QQmlEngine* engine, QJSEngine* js);

    enum Role {
        PairingIdRole = Qt::UserRole + 1,
        NameRole,
        ArrowRole,
        RouteRole,
        ScheduleRole,
        StatusRoleRole,
        StatusLabelRole,
        StatusDetailRole,
        LastSyncRole,
        PausedRole,
        A11yLabelRole,
        // The bytes done of the run's plan, 0 to 1, paced to a few changes a
        // second; -1 when no run with bytes to move is under way.
        ProgressRole,
    };
    Q_ENUM(Role)

    struct Row {
        QString pairingId;
        QString name;
        QString arrow;
        QString route;
        QString schedule;
        QString statusRole;
        QString statusLabel;
        QString statusDetail;
        QString lastSync;
        bool paused = false;
        double progress = ProgressPace::kNone;

        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit PairingsViewModel(AppState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    QString subtitle() const { return subtitle_; }
    QString warning() const { return warning_; }
    QString nextRunLine() const { return nextRunLine_; }
    bool active() const { return tick_.isActive(); }
    void setActive(bool active);

    Q_INVOKABLE void sync(QObject* context, const QString& pairingId);
    Q_INVOKABLE void preview(QObject* context, const QString& pairingId);
    Q_INVOKABLE void open(QObject* context, const QString& pairingId);
    Q_INVOKABLE void togglePause(const QString& pairingId);
    // A sync request for every pairing, in list order, paused ones too: the
    // coordinator decides which run and when.
    Q_INVOKABLE void syncAll(QObject* context);

    // The pending recomputation now (tests).
    Q_INVOKABLE void settle();

signals:
    void summaryChanged();
    // Each action as it is started ("sync", "preview", "open", "pause",
    // "resume"), with the pairing's id.
    void requested(const QString& action, const QString& pairingId);
    void activeChanged();

private:
    // Emits requested, then starts the home sync action named `action`
    // ("sync", "preview" or "open").
    void request(const char* action, QObject* context, const Pairing& pairing);
    void scheduleRecompute();
    void recompute();
    void takeRows(std::vector<Row> next);

    AppState& state_;
    std::vector<Row> rows_;
    QString subtitle_;
    QString warning_;
    QString nextRunLine_;
    bool pending_ = false;
    QTimer tick_;
    ProgressPace pace_{[this] { scheduleRecompute(); }, this};
};

}  // namespace wendlemark
