/*
 * Bridges the account notifier to QML. Both notifier signals run one handler, which refreshes or
 * discards the per-account objects, then rebuilds the cached list of maps and emits listChanged().
 * The first read of the list or of the typed values queues the keychain watch. Writes go to the
 * notifier through answerAsync, which reports to the JS callback. Connection tests and host key
 * checks share one number sequence and one map of stop sources, whose entries go when their
 * futures finish.
 */
#include "ui/bridge/shared/accounts_singleton.h"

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
namespace steps = async_steps;

namespace {

// Throws for an unknown name, so call it inside the function given to answerAsync, as both callers
// do, and not in the body of an invokable.
ProviderKind kindNamed(const QString& name) {
    const std::optional<ProviderKind> kind = providerKindFromName(name.toStdString());
    if (!kind)
        throw ArgumentError("is not a known name", "kind", name.toStdString());
    return *kind;
}

// The stored secrets with every non-empty typed value laid over them.
FieldValues laidOver(FieldValues stored, const FieldValues& typed) {
    // An empty typed value means "unchanged", not "cleared": a stored password p1 with an empty
    // typed one stays p1, while a typed p2 replaces it. Fields that were only typed are added.
    for (const auto& [id, value] : typed) {
        if (!value.empty())
            stored.set(id, value);
    }
    return stored;
}

}  // namespace

AccountsSingleton::AccountsSingleton(AppState& state, QObject* parent)
    : QObject(parent), state_(state), objects_(this, [&state](const std::string& id) {
          return std::make_unique<AccountRecordObject>(state, QString::fromStdString(id));
      }) {
    for (const ProviderDescriptor& descriptor : ProviderDescriptor::all())
        descriptors_.append(maps::toMap(descriptor));
    rebuildList();
    auto changed = [this] {
        // take() runs before the list is rebuilt, so a valueChanged handler still reads the old
        // list; a listChanged handler finds objects and list in step.
        for (const std::string& id : objects_.ids()) {
            if (state_.accounts().find(id) == nullptr)
                objects_.discard(id);
            else
                objects_.find(id)->take();
        }
        rebuildList();
        emit listChanged();
    };
    connect(&state_.accounts(), &AccountsNotifier::changed, this, changed);
    // The list maps carry the credentials state too, so a keychain answer needs the same full
    // refresh as a changed account.
    connect(&state_.accounts(), &AccountsNotifier::credentialsChanged, this, changed);
}

void AccountsSingleton::watchCredentials() {
    if (credentialsWatched_)
        return;
    // Set before the call is queued, so that further reads before the event loop runs queue no
    // second watch.
    credentialsWatched_ = true;
    // Out of the binding that reads the list: the answers change it.
    QMetaObject::invokeMethod(
        this, [this] { state_.accounts().watchCredentials(); }, Qt::QueuedConnection);
}

// Hands out the cached maps; only the notifier's signals rebuild them.
QVariantList AccountsSingleton::list() {
    watchCredentials();
    return list_;
}

// Built from the notifier's current state on each call, not from the cached list.
std::vector<AccountValue> AccountsSingleton::values() {
    watchCredentials();
    std::vector<AccountValue> values;
    values.reserve(state_.accounts().state().size());
    for (const Account& account : state_.accounts().state())
        values.emplace_back(account, state_.accounts().credentials(account.id));
    return values;
}

AccountRecordObject* AccountsSingleton::of(const QString& id) {
    return storedObject(objects_, id.toStdString(), [this](const std::string& key) {
        return state_.accounts().find(key) != nullptr;
    });
}

QVariantMap AccountsSingleton::mapOf(const Account& account) const {
    QVariantMap map = maps::toMap(account);
    // Going through AccountValue gives the map the same three credentials texts as the typed
    // value.
    map.insert(QStringLiteral("credentials"),
               AccountValue(account, state_.accounts().credentials(account.id)).credentials());
    return map;
}

void AccountsSingleton::rebuildList() {
    list_.clear();
    for (const Account& account : state_.accounts().state())
        list_.append(mapOf(account));
}

// Builds a fresh map without starting the keychain watch, so credentials can read "unknown" until
// list() or values() has been called.
QVariant AccountsSingleton::byId(const QString& id) const {
    const Account* account = state_.accounts().find(id.toStdString());
    return account ? QVariant(mapOf(*account)) : QVariant();
}

void AccountsSingleton::add(const QVariantMap& account, const QVariantMap& secrets,
                            const QJSValue& callback) {
    // The start function captures the arguments by reference, so it has to run before answerAsync
    // returns. testConnection() depends on the same order when it reads its future right
    // afterwards.
    answerAsync(this, callback, "Adding the account was cancelled", [&] {
        return state_.accounts().add(maps::accountFrom(account), maps::fieldValuesFrom(secrets));
    });
}

void AccountsSingleton::update(const QVariantMap& account, const QVariantMap& secrets,
                               const QJSValue& callback) {
    answerAsync(this, callback, "Saving the account was cancelled", [&] {
        return state_.accounts().update(maps::accountFrom(account), maps::fieldValuesFrom(secrets));
    });
}

void AccountsSingleton::remove(const QString& id, const QJSValue& callback) {
    // For an AccountInUse error, failureResult() adds the inUse count to the answer.
    answerAsync(this, callback, "Removing the account was cancelled",
                [&] { return state_.accounts().remove(id.toStdString()); });
}

int AccountsSingleton::testConnection(const QString& kind, const QVariantMap& settings,
                                      const QVariantMap& secrets, const QString& accountId,
                                      const QJSValue& callback, const QString& trustedHostKey) {
    // Taken before anything can fail, so the caller gets a number even when the start throws.
    // Tests and host key checks draw from the same counter: a test, a check and a test get 1, 2
    // and 3.
    const int number = nextConnectionTest_++;
    // Copies of a stop_source share one stop state, so a request on the copy kept in the map
    // reaches the one given to the worker.
    std::stop_source stop;
    QFuture<void> test;
    answerAsync(this, callback, "The connection test was cancelled", [&]() -> QFuture<void> {
        ProviderSpec spec{.kind = kindNamed(kind),
                          .settings = maps::fieldValuesFrom(settings),
                          .secrets = maps::fieldValuesFrom(secrets),
                          .remotePrefix = {},
                          .trustedHostKey = trustedHostKey.isEmpty()
                                                ? std::nullopt
                                                : std::optional(trustedHostKey.toStdString())};
        // Without a stored account the typed secrets are used alone, and no keychain read comes
        // first.
        if (accountId.isEmpty()) {
            test = state_.providerWorkers().testConnection(std::move(spec), stop);
            return test;
        }
        // The stored secrets stay in C++: read here, laid under the typed
        // ones, handed to the worker.
        auto promise = steps::startPromise<void>();
        steps::guarded(promise, [&] {
            steps::then(state_.secrets().readSecret(accountId.toStdString()), this, promise,
                        [this, promise, stop,
                         spec = std::move(spec)](std::optional<FieldValues> stored) mutable {
                            // A stop during the keychain read takes effect here, once the read has
                            // answered and before the worker is given anything.
                            if (stop.stop_requested())
                                throw CancelledError();
                            // Must come before spec is moved into the worker call below. An
                            // account with no stored secrets counts as an empty set, which leaves
                            // just the typed ones.
                            spec.secrets = laidOver(stored.value_or(FieldValues{}), spec.secrets);
                            steps::then(
                                state_.providerWorkers().testConnection(std::move(spec), stop),
                                this, promise, [promise] { steps::succeed(promise); });
                        });
        });
        // This future covers the keychain read and the test together, so the stop stays registered
        // through both.
        test = promise->future();
        return test;
    });
    // A start that threw leaves the future empty. Then, or when it has already ended, there is
    // nothing to stop and no entry is made; the number returned simply matches nothing.
    if (test.isFinished() || !test.isValid())
        return number;
    // The entry goes in before the finish handler is attached, so the handler cannot erase too
    // early and leave a stale entry behind.
    connectionTests_.emplace(number, std::move(stop));
    whenFinished(test, this,
                 [this, number](const QFuture<void>&) { connectionTests_.erase(number); });
    return number;
}

int AccountsSingleton::checkHostKey(const QString& kind, const QVariantMap& settings,
                                    const QString& trustedHostKey, const QJSValue& callback) {
    const int number = nextConnectionTest_++;
    std::stop_source stop;
    QFuture<void> check;
    answerAsync(this, callback, "The connection test was cancelled", [&]() -> QFuture<void> {
        // Secrets stay empty, so the worker receives no credential to send.
        ProviderSpec spec{.kind = kindNamed(kind),
                          .settings = maps::fieldValuesFrom(settings),
                          .secrets = {},
                          .remotePrefix = {},
                          .trustedHostKey = trustedHostKey.isEmpty()
                                                ? std::nullopt
                                                : std::optional(trustedHostKey.toStdString())};
        check = state_.providerWorkers().checkHostKey(std::move(spec), stop);
        return check;
    });
    if (check.isFinished() || !check.isValid())
        return number;
    // Kept in the same map as the tests, so cancelConnectionTest() stops a check by its number
    // too.
    connectionTests_.emplace(number, std::move(stop));
    whenFinished(check, this,
                 [this, number](const QFuture<void>&) { connectionTests_.erase(number); });
    return number;
}

void AccountsSingleton::cancelConnectionTest(int test) {
    const auto it = connectionTests_.find(test);
    // The entry stays until the future finishes; a second request on the same source has no
    // further effect.
    if (it != connectionTests_.end())
        it->second.request_stop();
}

}  // namespace wendlemark
