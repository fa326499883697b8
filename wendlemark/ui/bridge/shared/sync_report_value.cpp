/*
 * Converts the report's text and status fields to Qt types afresh at each read.
 */
#include "ui/bridge/shared/sync_report_value.h"

#include <string_view>

namespace wendlemark {

QString SyncReportValue::pairingId() const {
    return QString::fromStdString(report_.pairingId);
}

QString SyncReportValue::status() const {
    // A string_view need not end in a null character, so its length is passed too.
    const std::string_view name = toName(report_.status);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QStringList SyncReportValue::notes() const {
    QStringList notes;
    notes.reserve(static_cast<qsizetype>(report_.notes.size()));
    for (const std::string& note : report_.notes)
        notes.append(QString::fromStdString(note));
    return notes;
}

}  // namespace wendlemark
