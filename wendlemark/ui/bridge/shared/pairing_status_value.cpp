/*
 * Flattens the status variant into properties QML can read without knowing which alternative is
 * held. Each getter looks for the alternative it belongs to and gives an empty QVariant, zero or
 * an empty string when another one is held.
 */
#include "ui/bridge/shared/pairing_status_value.h"

#include <string_view>

namespace wendlemark {

namespace {

QString name(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

// Counts become doubles, the number type of JavaScript, which holds whole numbers exactly up to
// 2^53.
SyncPlanFigures::SyncPlanFigures(const SyncPlan& plan)
    : targetFileCount_(static_cast<double>(plan.targetFileCount())),
      deleteCount_(static_cast<double>(plan.deleteCount())),
      transferCount_(static_cast<double>(plan.transferCount())),
      conflictCount_(static_cast<double>(plan.conflictCount())),
      totalBytes_(static_cast<double>(plan.totalBytes())) {}

QString PairingStatusValue::kind() const {
    return name(toName(kindOf(status_)));
}

QVariant PairingStatusValue::report() const {
    const auto* idle = std::get_if<StatusIdle>(&status_);
    // Empty in two cases: the status is not idle, or it is idle without a last report.
    if (idle == nullptr || !idle->lastReport)
        return {};
    return QVariant::fromValue(SyncReportValue(*idle->lastReport));
}

double PairingStatusValue::done() const {
    return syncing() ? static_cast<double>(syncing()->done) : 0.0;
}

double PairingStatusValue::total() const {
    // Zero also stands for no running sync, so check it before dividing by it.
    return syncing() ? static_cast<double>(syncing()->total) : 0.0;
}

QVariant PairingStatusValue::path() const {
    // Even a running sync may have no current path.
    if (syncing() == nullptr || !syncing()->currentPath)
        return {};
    return QString::fromStdString(*syncing()->currentPath);
}

double PairingStatusValue::bytesDone() const {
    return syncing() ? static_cast<double>(syncing()->bytesDone) : 0.0;
}

double PairingStatusValue::bytesTotal() const {
    return syncing() ? static_cast<double>(syncing()->bytesTotal) : 0.0;
}

QVariant PairingStatusValue::plan() const {
    const auto* attention = std::get_if<StatusAttention>(&status_);
    if (attention == nullptr)
        return {};
    // Hands over a copy of the plan's figures, not the plan itself.
    return QVariant::fromValue(SyncPlanFigures(attention->plan));
}

QString PairingStatusValue::message() const {
    const auto* error = std::get_if<StatusError>(&status_);
    return error ? QString::fromStdString(error->message) : QString();
}

}  // namespace wendlemark
