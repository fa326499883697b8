/*
 * Mirrors the stored settings as one value for QML and forwards its writes to the notifier. A
 * write does not set value_ itself: the value is replaced when the notifier signals a change, so a
 * failed save leaves what QML shows as it was.
 */
#include "ui/bridge/shared/settings_singleton.h"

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

namespace maps = state_maps;

SettingsSingleton::SettingsSingleton(AppState& state, QObject* parent)
    : QObject(parent), state_(state), value_(state.settings().state()) {
    connect(&state_.settings(), &SettingsNotifier::changed, this,
            [this](const AppSettings&, const AppSettings& current) {
                value_ = AppSettingsValue(current);
                emit valueChanged();
            });
}

QVariantMap SettingsSingleton::save(const QVariantMap& changes) {
    return resultOf(
        [&] { state_.settings().save(maps::settingsFrom(changes, state_.settings().state())); });
}

QVariantMap SettingsSingleton::completeOnboarding() {
    return resultOf([&] { state_.settings().completeOnboarding(); });
}

}  // namespace wendlemark
