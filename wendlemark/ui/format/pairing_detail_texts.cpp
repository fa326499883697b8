/*
 * Derives the texts and control states of a pairing's page from plain values passed in. The status
 * text is made in two steps, first choosing a rule and then wording it, so the order of precedence
 * sits in one function. Only the local file description looks outside its arguments: it reads the
 * file system on every call, and its result can differ from one call to the next.
 */
#include "ui/format/pairing_detail_texts.h"

#include <QDateTime>
#include <QFileInfo>
#include <utility>

#include "scan/rel_path.h"
#include "ui/format/sizes.h"
#include "ui/format/status_labels.h"
#include "ui/format/times.h"

namespace wendlemark {

DetailStatusRule detailStatusRule(const DetailStatusFacts& facts) {
    // Tested first, so a paused pairing reads as paused even when its last run failed.
    if (facts.paused)
        return DetailStatusRule::paused;
    // One open conflict is as much in need of the user as several: only what
    // the page offers differs (a card, or the table of choices).
    if (facts.openConflicts > 0)
        return DetailStatusRule::openConflicts;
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
    // Reached only for an idle pairing; the other kinds have returned from the switch.
    return facts.lastReport ? DetailStatusRule::lastReport : DetailStatusRule::neverSynced;
}

QString detailStatusText(const DetailStatusFacts& facts, const AppLocalizations& texts) {
    switch (detailStatusRule(facts)) {
        case DetailStatusRule::paused:
            return texts.pausedStatus();
        case DetailStatusRule::openConflicts:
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
            // The dereference relies on detailStatusRule giving lastReport only when the optional
            // holds a value.
            return statusLabel(texts, *facts.lastReport);
    }
    return texts.unknownStatus();
}

QString detailRemoteText(const std::optional<QString>& accountLabel, const QString& remotePrefix,
                         const AppLocalizations& texts) {
    // Only an absent label means the fallback; an empty one is kept, so prefix "docs" then gives
    // "/docs".
    if (!accountLabel)
        return texts.remoteFallback();
    if (remotePrefix.isEmpty())
        return *accountLabel;
    return *accountLabel + QLatin1Char('/') + remotePrefix;
}

QString detailDirectionLabel(std::string_view direction, const AppLocalizations& texts) {
    // The comparison is exact, so "Push" with a capital counts as two way, here and in
    // detailDirectionArrow.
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
    // Tested before the path is joined, so a refused path never reaches the file system.
    if (localRoot.empty() || !isSafeRelPath(relPath))
        return std::nullopt;
    const std::string path = localPathFor(localRoot, relPath);
    const QFileInfo info(QString::fromStdString(path));
    // exists() and isFile() follow a link to its target, so a link to a regular file passes both;
    // isSymLink() is what turns it away.
    if (!info.exists() || info.isSymLink() || !info.isFile())
        return std::nullopt;
    return std::pair{roundedByteSize(info.size()),
                     clockText(info.lastModified().toMSecsSinceEpoch())};
}

QString factsLine(const std::pair<QString, QString>& facts) {
    return facts.first + QStringLiteral(" \u00b7 ") + facts.second;
}

QString describeLine(std::string_view localRoot, std::string_view relPath,
                     const AppLocalizations& texts) {
    // A refused path, an absent file, a folder and a link all end in the same missing text.
    const auto facts = describeLocalFile(localRoot, relPath);
    return facts ? factsLine(*facts) : texts.missingValue();
}

DetailControls detailControls(bool paused, bool syncing, std::int64_t openConflicts, bool compact,
                              bool exists) {
    DetailControls controls;
    controls.reviewMode = isReviewMode(openConflicts);
    // With 2 open conflicts a compact page hides pause, sync, menu and footer alike; with 1 it
    // shows all four, and sync stays usable if the pairing exists and is neither syncing nor
    // paused.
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

}  // namespace wendlemark
