// The singleton PlanSheetFormat of the module Wendlemark.State: the texts
// of the two plan sheets (ui/format/plan_sheet_texts.h) over the plan as
// the bridge hands it out (a syncPlan).
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "ui/bridge/plan/sync_plan_value.h"

class QQmlEngine;

namespace wendlemark {

class PlanSheetFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PlanSheetFormat(QQmlEngine* engine, QObject* parent = nullptr);

    // The singleton of `engine`, in the language of its L10n.
    static PlanSheetFormat* create(QQmlEngine* engine, QJSEngine* js);

    // {summary, canRun, rows: [{kind, relPath, size, mark, markRole,
    // pathRole, showsSize}] (at most the listed number), more ("" or the
    // "… and n more" line)}.
    Q_INVOKABLE QVariantMap preview(const wendlemark::SyncPlanValue& plan) const;
    // {headline, body, keepLabel, deleteLabel, lines}
    Q_INVOKABLE QVariantMap attention(const wendlemark::SyncPlanValue& plan,
                                      const QString& pairingName) const;

private:
    QQmlEngine* engine_;
};

}  // namespace wendlemark
