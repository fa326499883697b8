/*
 * Moves a plan into shared, read-only storage; a value without one reads as a static empty plan.
 */
#include "ui/bridge/plan/sync_plan_value.h"

#include <utility>

namespace wendlemark {

SyncPlanValue::SyncPlanValue(SyncPlan plan)
    : plan_(std::make_shared<const SyncPlan>(std::move(plan))) {}

const SyncPlan& SyncPlanValue::plan() const {
    static const SyncPlan empty;
    return plan_ ? *plan_ : empty;
}

}  // namespace wendlemark
