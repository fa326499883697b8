/*
 * Puts the two list models behind the home screen under the import Wendlemark.Screens 1.0, so that
 * QML can create them by name.
 */
#include "ui/bridge/accounts_activity_types.h"

#include <QtQml/qqml.h>

#include "ui/bridge/accounts_view_model.h"
#include "ui/bridge/activity_view_model.h"

namespace wendlemark {

void registerAccountsActivityTypes() {
    qmlRegisterType<AccountsViewModel>("Wendlemark.Screens", 1, 0, "AccountsViewModel");
    qmlRegisterType<ActivityViewModel>("Wendlemark.Screens", 1, 0, "ActivityViewModel");
}

}  // namespace wendlemark
