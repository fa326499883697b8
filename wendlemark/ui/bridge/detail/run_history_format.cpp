/*
 * Turns the numbers and run reports that QML hands over into display text by passing them to the
 * free formatting functions of ui/format. Sizes and instants arrive as double, the JavaScript
 * number type, and go through wholeOrZero first, while reports are unwrapped with report(). Texts
 * that depend on the language take the catalogue of the stored engine on each call.
 */
#include "ui/bridge/detail/run_history_format.h"

#include <QtQml/qqml.h>

#include "ui/bridge/shared/engine_catalogue.h"
#include "ui/format/durations.h"
#include "ui/format/run_history_texts.h"
#include "ui/format/sizes.h"
#include "ui/format/status_labels.h"
#include "ui/format/times.h"

namespace wendlemark {

RunHistoryFormat::RunHistoryFormat(QQmlEngine* engine, QObject* parent)
    : QObject(parent), engine_(engine) {}

// No parent is set: the QML engine owns the object its singleton factory returns.
RunHistoryFormat* RunHistoryFormat::create(QQmlEngine* engine, QJSEngine*) {
    return new RunHistoryFormat(engine);
}

QString RunHistoryFormat::fmtBytes(double bytes) const {
    return roundedByteSize(wholeOrZero(bytes));
}

QString RunHistoryFormat::stamp(double ms) const {
    // The qualifier is needed, as the plain name would find this member.
    return wendlemark::stamp(wholeOrZero(ms));
}

QString RunHistoryFormat::hhmm(double ms) const {
    return clockText(wholeOrZero(ms));
}

QString RunHistoryFormat::took(const SyncReportValue& report) const {
    return tookText(report.report().durationMs);
}

QString RunHistoryFormat::statusLabel(const SyncReportValue& report) const {
    return wendlemark::statusLabel(engineCatalogue(engine_), report.report().status);
}

QString RunHistoryFormat::statusRole(const SyncReportValue& report) const {
    return runStatusRole(report.report().status);
}

QString RunHistoryFormat::runDetail(const SyncReportValue& report) const {
    return wendlemark::runDetail(engineCatalogue(engine_), report.report());
}

QString RunHistoryFormat::localizedNote(const QString& note) const {
    return wendlemark::localizedNote(engineCatalogue(engine_), note);
}

}  // namespace wendlemark
