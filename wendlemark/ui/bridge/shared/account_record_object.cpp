/*
 * Holds a copied snapshot of one stored account. The constructor fills it, and AccountsSingleton
 * calls take() again after each change of the accounts or their credentials.
 */
#include "ui/bridge/shared/account_record_object.h"

#include <QMetaObject>
#include <optional>
#include <string>
#include <utility>

#include "data/provider_kinds.h"
#include "services/async_steps.h"
#include "services/sync/provider_factory.h"
#include "state/app_state.h"
#include "ui/bridge/shared/js_callback.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/bridge/shared/stored_pairing_objects.h"
#include "util/errors.h"

namespace wendlemark {

AccountRecordObject::AccountRecordObject(AppState& state, QString accountId, QObject* parent)
    : QObject(parent), state_(state), accountId_(std::move(accountId)) {
    take();
}

void AccountRecordObject::take() {
    const std::string id = accountId_.toStdString();
    const Account* account = state_.accounts().find(id);
    // A removed account keeps its last value and emits nothing, so bindings that still hold the
    // object go on reading its old texts.
    if (account == nullptr)
        return;
    value_ = AccountValue(*account, state_.accounts().credentials(id));
    emit valueChanged();
}

}  // namespace wendlemark
