// The singleton RunHistoryFormat of the module Wendlemark.State: the texts
// of a pairing's run history (ui/format/run_history_texts.h) over the
// reports as the screens hold them (syncReport values).
//
// QML bindings read `L10n.revision` beside a call, so that a change of
// language evaluates them again:
//   text: L10n.revision, RunHistoryFormat.runDetail(report)
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>

#include "ui/bridge/shared/sync_report_value.h"

class QQmlEngine;

namespace wendlemark {

class RunHistoryFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit RunHistoryFormat(QQmlEngine* engine, QObject* parent = nullptr);

    // The singleton of `engine`, in the language of its L10n.
    static RunHistoryFormat* create(QQmlEngine* engine, QJSEngine* js);

    Q_INVOKABLE QString fmtBytes(double bytes) const;
    Q_INVOKABLE QString stamp(double ms) const;
    Q_INVOKABLE QString hhmm(double ms) const;
    Q_INVOKABLE QString took(const wendlemark::SyncReportValue& report) const;
    // The status's label and its palette role: "ink", "danger" or "warning".
    Q_INVOKABLE QString statusLabel(const wendlemark::SyncReportValue& report) const;
    Q_INVOKABLE QString statusRole(const wendlemark::SyncReportValue& report) const;
    Q_INVOKABLE QString runDetail(const wendlemark::SyncReportValue& report) const;
    Q_INVOKABLE QString localizedNote(const QString& note) const;

private:
    QQmlEngine* engine_;
};

}  // namespace wendlemark
