#include "ui/format/pairing_detail_texts.h"

#include <QtQml/qqml.h>

#include <QDateTime>
#include <QFileInfo>
#include <QQmlEngine>
#include <utility>

#include "scan/rel_path.h"
#include "ui/bridge/state_maps.h"
#include "ui/format/run_history_format.h"
#include "ui/format/schedule_texts.h"

namespace wendlemark {

namespace {

std::optional<PairingStatusKind> statusKindFromName(const QString& name) {
    const std::string text = name.toStdString();
    for (std::size_t i = 0; i < kPairingStatusKindNames.size(); ++i) {
        if (kPairingStatusKindNames[i] == text)
            return static_cast<PairingStatusKind>(i);
    }
    return std::nullopt;
}

}  // namespace

DetailStatusRule detailStatusRule(const DetailStatusFacts& facts) {
    if (facts.paused)
        return DetailStatusRule::paused;
    if (isReviewMode(facts.openConflicts))
        return DetailStatusRule::reviewMode;
    switch (facts.kind) {
        case PairingStatusKind::syncing:
            return DetailStatusRule::syncing;
        case PairingStatusKind::attention:
            return DetailStatusRule::attention;
        case PairingStatusKind::error:
            return DetailStatusRule::error;
        case PairingStatusKind::idle:
            break;
    }
    return facts.lastReport ? DetailStatusRule::lastReport : DetailStatusRule::neverSynced;
}

QString detailStatusText(const DetailStatusFacts& facts, const AppLocalizations& texts) {
    switch (detailStatusRule(facts)) {
        case DetailStatusRule::paused:
            return texts.pausedStatus();
        case DetailStatusRule::reviewMode:
            return texts.needsAttentionStatus();
        case DetailStatusRule::syncing:
            return texts.syncingProgress(facts.done, facts.total);
        case DetailStatusRule::attention:
            return texts.needsReviewStatus();
        case DetailStatusRule::error:
            return texts.lastRunFailedStatus();
        case DetailStatusRule::neverSynced:
            return texts.neverSyncedStatus();
        case DetailStatusRule::lastReport:
            return statusLabel(texts, *facts.lastReport);
    }
    return texts.unknownStatus();
}

QString detailRemoteText(const std::optional<QString>& accountLabel, const QString& remotePrefix,
                         const AppLocalizations& texts) {
    if (!accountLabel)
        return texts.remoteFallback();
    if (remotePrefix.isEmpty())
        return *accountLabel;
    return *accountLabel + QLatin1Char('/') + remotePrefix;
}

QString detailDirectionLabel(std::string_view direction, const AppLocalizations& texts) {
    if (direction == "push")
        return texts.pushDirection();
    if (direction == "pull")
        return texts.pullDirection();
    return texts.twoWayStatus();
}

QString detailDirectionArrow(std::string_view direction) {
    if (direction == "push")
        return QStringLiteral("\u2192");
    if (direction == "pull")
        return QStringLiteral("\u2190");
    return QStringLiteral("\u21c4");
}

std::optional<std::pair<QString, QString>> describeLocalFile(std::string_view localRoot,
                                                             std::string_view relPath) {
    if (localRoot.empty() || !isSafeRelPath(relPath))
        return std::nullopt;
    const std::string path = localPathFor(localRoot, relPath);
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists() || info.isSymLink() || !info.isFile())
        return std::nullopt;
    return std::pair{fmtBytes(info.size()), hhmm(info.lastModified().toMSecsSinceEpoch())};
}

namespace {

QString factsLine(const std::pair<QString, QString>& facts) {
    return facts.first + QStringLiteral(" \u00b7 ") + facts.second;
}

}  // namespace

QString describeLine(std::string_view localRoot, std::string_view relPath,
                     const AppLocalizations& texts) {
    const auto facts = describeLocalFile(localRoot, relPath);
    return facts ? factsLine(*facts) : texts.missingValue();
}

DetailControls detailControls(bool paused, bool syncing, std::int64_t openConflicts, bool compact,
                              bool exists) {
    DetailControls controls;
    controls.reviewMode = isReviewMode(openConflicts);
    const bool compactReview = compact && controls.reviewMode;
    controls.pauseShown = !compactReview;
    controls.pauseEnabled = exists;
    controls.syncNowShown = !compactReview;
    // The compact footer leaves review mode out of it: it is not shown there.
    controls.syncNowEnabled = exists && !syncing && !paused && !controls.reviewMode;
    controls.menuShown = !compactReview;
    controls.footerShown = compact && !controls.reviewMode;
    controls.factsEnabled = exists;
    return controls;
}

DetailTexts::DetailTexts(Catalogue catalogue, QObject* parent)
    : QObject(parent), catalogue_(std::move(catalogue)) {}

void DetailTexts::registerQmlSingleton() {
    qmlRegisterSingletonType<DetailTexts>(
        "Wendlemark.Format", 1, 0, "DetailTexts", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
            return new DetailTexts([engine] { return engineCatalogue(engine); });
        });
}

DetailStatusFacts DetailTexts::statusFacts(bool paused, std::int64_t openConflicts,
                                           const QVariantMap& status) {
    DetailStatusFacts facts;
    facts.paused = paused;
    facts.openConflicts = openConflicts;
    facts.kind = statusKindFromName(status.value(QStringLiteral("kind")).toString())
                     .value_or(PairingStatusKind::idle);
    facts.done = static_cast<std::int64_t>(status.value(QStringLiteral("done")).toDouble());
    facts.total = static_cast<std::int64_t>(status.value(QStringLiteral("total")).toDouble());
    const QVariant report = status.value(QStringLiteral("report"));
    if (report.isValid() && !report.isNull()) {
        const QString name = report.toMap().value(QStringLiteral("status")).toString();
        facts.lastReport = syncStatusFromName(name.toStdString()).value_or(SyncStatus::ok);
    }
    return facts;
}

QString DetailTexts::statusText(bool paused, int openConflicts, const QVariantMap& status) const {
    return detailStatusText(statusFacts(paused, openConflicts, status), catalogue_());
}

QString DetailTexts::remoteText(const QVariant& account, const QString& remotePrefix) const {
    std::optional<QString> label;
    if (account.isValid() && !account.isNull())
        label = account.toMap().value(QStringLiteral("label")).toString();
    return detailRemoteText(label, remotePrefix, catalogue_());
}

QString DetailTexts::directionLabel(const QString& direction) const {
    return detailDirectionLabel(direction.toStdString(), catalogue_());
}

QString DetailTexts::scheduleText(const QVariantMap& pairing, const QVariant& runtime,
                                  double nowMs) const {
    try {
        std::optional<ScheduleRuntime> known;
        if (!state_maps::isAbsent(runtime)) {
            const QVariantMap fields = runtime.toMap();
            const QVariant next = fields.value(QStringLiteral("nextRunAtMs"));
            known = ScheduleRuntime{
                .nextRunAtMs =
                    state_maps::isAbsent(next)
                        ? std::nullopt
                        : std::optional<std::int64_t>(state_maps::wholeNumber(next, "nextRunAtMs")),
                .watching = fields.value(QStringLiteral("watching")).toBool()};
        }
        return desktopScheduleText(state_maps::pairingFrom(pairing), known ? &*known : nullptr,
                                   catalogue_(), static_cast<std::int64_t>(nowMs));
    } catch (const std::exception& e) {
        qWarning("The schedule of a pairing cannot be shown: %s", e.what());
        return {};
    }
}

QString DetailTexts::directionArrow(const QString& direction) const {
    return detailDirectionArrow(direction.toStdString());
}

QString DetailTexts::describeLine(const QString& localRoot, const QString& relPath) const {
    // The review table asks this twice per row it builds: the catalogue is
    // fetched only for a file that is not there.
    const auto facts = describeLocalFile(localRoot.toStdString(), relPath.toStdString());
    return facts ? factsLine(*facts) : catalogue_().missingValue();
}

QVariantMap DetailTexts::controls(bool paused, const QVariantMap& status, int openConflicts,
                                  bool compact, bool exists) const {
    const bool syncing =
        status.value(QStringLiteral("kind")).toString() == QLatin1String("syncing");
    const DetailControls c = detailControls(paused, syncing, openConflicts, compact, exists);
    return {{QStringLiteral("reviewMode"), c.reviewMode},
            {QStringLiteral("pauseShown"), c.pauseShown},
            {QStringLiteral("pauseEnabled"), c.pauseEnabled},
            {QStringLiteral("syncNowShown"), c.syncNowShown},
            {QStringLiteral("syncNowEnabled"), c.syncNowEnabled},
            {QStringLiteral("menuShown"), c.menuShown},
            {QStringLiteral("footerShown"), c.footerShown},
            {QStringLiteral("factsEnabled"), c.factsEnabled}};
}

}  // namespace wendlemark
