// A sync plan as the plan sheets read it: a typed value over the plan the
// core hands out. Copies share the one plan, which stays whole inside: QML
// copies values freely, and a plan may hold 100,000 operations. Figures
// read as JavaScript numbers; the operations are for the format's
// functions (PlanSheetFormat), which list only the first ones.
#pragma once

#include <QtQmlIntegration/qqmlintegration.h>

#include <QMetaType>
#include <QObject>
#include <memory>

#include "model/sync_plan.h"

namespace wendlemark {

// A default value is the empty plan: nothing to do.
class SyncPlanValue {
    Q_GADGET
    QML_VALUE_TYPE(syncPlan)
    Q_PROPERTY(double opCount READ opCount)
    Q_PROPERTY(double targetFileCount READ targetFileCount)
    Q_PROPERTY(double deleteCount READ deleteCount)
    Q_PROPERTY(double transferCount READ transferCount)
    Q_PROPERTY(double conflictCount READ conflictCount)
    Q_PROPERTY(double totalBytes READ totalBytes)

public:
    SyncPlanValue() = default;
    explicit SyncPlanValue(SyncPlan plan);

    const SyncPlan& plan() const;

    double opCount() const { return static_cast<double>(plan().ops().size()); }
    double targetFileCount() const { return static_cast<double>(plan().targetFileCount()); }
    double deleteCount() const { return static_cast<double>(plan().deleteCount()); }
    double transferCount() const { return static_cast<double>(plan().transferCount()); }
    double conflictCount() const { return static_cast<double>(plan().conflictCount()); }
    double totalBytes() const { return static_cast<double>(plan().totalBytes()); }

private:
    std::shared_ptr<const SyncPlan> plan_;
};

}  // namespace wendlemark
