/*
 * Copies the state notifiers' records into values, maps and per-id objects that QML can bind to,
 * and passes QML's calls back to the notifiers. A notifier's change signal refreshes the copies
 * first and announces them afterwards, so a binding that reads again sees the new record. Account
 * maps are rebuilt at once on a change, while pairing maps wait for the next read. Synchronous
 * calls run inside resultOf and most asynchronous ones inside answerAsync, with argument
 * conversion inside as well, so that a bad argument becomes a failed answer. Connection tests and
 * host key checks share one number sequence and one map of stop sources.
 */
#include "ui/bridge/record_singletons.h"

#include <QMetaObject>
#include <optional>
#include <string>
#include <utility>

#include "data/provider_kinds.h"
#include "services/sync/provider_factory.h"
#include "state/app_state.h"
#include "state/async_steps.h"
#include "ui/bridge/js_callback.h"
#include "ui/bridge/state_maps.h"
#include "ui/bridge/stored_pairing_objects.h"
#include "util/errors.h"

namespace wendlemark {

namespace maps = state_maps;
namespace steps = async_steps;

namespace {

// Throws for an unknown name instead of falling back to a kind, so it is called inside the lambda
// handed to answerAsync, where the error becomes the answer.
ProviderKind kindNamed(const QString& name) {
    const std::optional<ProviderKind> kind = providerKindFromName(name.toStdString());
    if (!kind)
        throw ArgumentError("is not a known name", "kind", name.toStdString());
    return *kind;
}

// The stored secrets with every non-empty typed value laid over them.
FieldValues laidOver(FieldValues stored, const FieldValues& typed) {
    // With stored {a: "x", b: "y"} and typed {a: "", b: "z"} the result is {a: "x", b: "z"}. An
    // emptied field therefore cannot erase a stored secret, and a typed field that was not stored
    // is added.
    for (const auto& [id, value] : typed) {
        if (!value.empty())
            stored.set(id, value);
    }
    return stored;
}

}  // namespace

// --- Settings ----------------------------------------------------------------

SettingsSingleton::SettingsSingleton(AppState& state, QObject* parent)
    : QObject(parent), state_(state), value_(state.settings().state()) {
    // The signal tells of later changes only, which is why value_ is already filled from the
    // notifier in the initialiser list.
    connect(&state_.settings(), &SettingsNotifier::changed, this,
            [this](const AppSettings&, const AppSettings& current) {
                // Replaced before the signal, since bindings read value() again while it is being
                // emitted.
                value_ = AppSettingsValue(current);
                emit valueChanged();
            });
}

QVariantMap SettingsSingleton::save(const QVariantMap& changes) {
    // The map is laid over the settings held at the time of the call, and its conversion runs
    // inside resultOf so that a rejected field is answered and nothing is saved.
    return resultOf(
        [&] { state_.settings().save(maps::settingsFrom(changes, state_.settings().state())); });
}

QVariantMap SettingsSingleton::completeOnboarding() {
    return resultOf([&] { state_.settings().completeOnboarding(); });
}

// --- Accounts ----------------------------------------------------------------

AccountRecordObject::AccountRecordObject(AppState& state, QString accountId, QObject* parent)
    : QObject(parent), state_(state), accountId_(std::move(accountId)) {
    // Fills value_ before anyone can hold the object; the signal emitted on the way has no
    // listener yet.
    take();
}

// Joins two things the notifier keeps apart, the account record and the state of its credentials.
// AccountsSingleton therefore calls this after either of them changes.
void AccountRecordObject::take() {
    const std::string id = accountId_.toStdString();
    const Account* account = state_.accounts().find(id);
    if (account == nullptr)
        return;
    value_ = AccountValue(*account, state_.accounts().credentials(id));
    emit valueChanged();
}

AccountsSingleton::AccountsSingleton(AppState& state, QObject* parent)
    : QObject(parent), state_(state), objects_(this, [&state](const std::string& id) {
          return std::make_unique<AccountRecordObject>(state, QString::fromStdString(id));
      }) {
    // Filled once here and not touched again, as the CONSTANT property requires.
    for (const ProviderDescriptor& descriptor : ProviderDescriptor::all())
        descriptors_.append(maps::toMap(descriptor));
    // list() hands out list_ as it is, so it has to be filled before the first change signal.
    rebuildList();
    // One handler serves both signals below, because the maps and the record objects carry the
    // credentials' state besides the account itself.
    auto changed = [this] {
        // The objects are brought up to date before the list is announced, so a listChanged
        // handler that looks at one finds the new record. An object whose account is gone is
        // discarded without another take().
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
    connect(&state_.accounts(), &AccountsNotifier::credentialsChanged, this, changed);
}

void AccountsSingleton::watchCredentials() {
    if (credentialsWatched_)
        return;
    // Set before the call is queued, so that several reads in the same turn of the event loop
    // queue it once. Nothing resets it: the watch is started once in the singleton's life.
    credentialsWatched_ = true;
    // Out of the binding that reads the list: the answers change it.
    QMetaObject::invokeMethod(
        this, [this] { state_.accounts().watchCredentials(); }, Qt::QueuedConnection);
}

QVariantList AccountsSingleton::list() {
    // The list returned below is still the one from before the keychain's answers; those arrive
    // through credentialsChanged, which rebuilds it.
    watchCredentials();
    return list_;
}

std::vector<AccountValue> AccountsSingleton::values() {
    watchCredentials();
    // Built from the notifier on each call, not from list_, so the result is the caller's own copy
    // and does not follow later changes.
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

// Shared by the list and byId, so that both give maps of the same shape. The insert replaces a
// "credentials" entry should the converted account already have one.
QVariantMap AccountsSingleton::mapOf(const Account& account) const {
    QVariantMap map = maps::toMap(account);
    map.insert(QStringLiteral("credentials"),
               AccountValue(account, state_.accounts().credentials(account.id)).credentials());
    return map;
}

void AccountsSingleton::rebuildList() {
    list_.clear();
    for (const Account& account : state_.accounts().state())
        list_.append(mapOf(account));
}

std::optional<AccountRefusal> AccountsSingleton::refusal(const std::string& accountId) const {
    return state_.accounts().refusal(accountId);
}

// Looks the account up in the notifier and does not start the keychain watch, so "credentials"
// tells what is known at that moment.
QVariant AccountsSingleton::byId(const QString& id) const {
    const Account* account = state_.accounts().find(id.toStdString());
    return account ? QVariant(mapOf(*account)) : QVariant();
}

void AccountsSingleton::add(const QVariantMap& account, const QVariantMap& secrets,
                            const QJSValue& callback) {
    // Both maps are converted inside the lambda, so a malformed form ends in the callback as a
    // failure instead of an exception in the caller.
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
    answerAsync(this, callback, "Removing the account was cancelled",
                [&] { return state_.accounts().remove(id.toStdString()); });
}

// Builds the spec, then takes one of two ways: a form without an account goes straight to the
// worker, while a stored account's secrets are read first and merged. Either way `test` is the
// future that the answer, the record of the outcome and the clean-up wait for.
int AccountsSingleton::testConnection(const QString& kind, const QVariantMap& settings,
                                      const QVariantMap& secrets, const QString& accountId,
                                      const QJSValue& callback, const QString& trustedHostKey) {
    // Taken before anything can fail, so a test that never starts also uses up a number, and no
    // two tests share one.
    const int number = nextConnectionTest_++;
    // Copies of a stop_source share one stop state: the copies given to the worker and the
    // continuation react to a request made through the one kept in connectionTests_.
    std::stop_source stop;
    // Declared out here because it is looked at again after answerAsync. It stays
    // default-constructed when the lambda throws before assigning it, for instance on an unknown
    // kind.
    QFuture<void> test;
    answerAsync(this, callback, "The connection test was cancelled", [&]() -> QFuture<void> {
        ProviderSpec spec{.kind = kindNamed(kind),
                          .settings = maps::fieldValuesFrom(settings),
                          .secrets = maps::fieldValuesFrom(secrets),
                          .remotePrefix = {},
                          .trustedHostKey = trustedHostKey.isEmpty()
                                                ? std::nullopt
                                                : std::optional(trustedHostKey.toStdString())};
        // What the test met is what the account last did (or, for values
        // not stored yet, what the account saved with them did).
        Account tested{accountId.toStdString(), {}, spec.kind, {}};
        // Copied before the spec is moved to the worker, since the outcome is recorded long after
        // that.
        for (const auto& [id, value] : spec.settings)
            tested.settings[id] = value;
        // Holds `tested` by value, because it runs after this method has returned.
        const auto record = [this, tested](const QFuture<void>& done) {
            std::optional<std::string> failure;
            try {
                resultOrCancelled(done);
            } catch (const CancelledError&) {
                // A cancelled test says nothing about the account, so the outcome recorded before
                // it stays.
                return;
            } catch (const std::exception& e) {
                failure = errorText(e);
            }
            // An empty `failure` stands for success here.
            state_.accounts().recordTest(tested, failure);
        };
        // Without an account there is nothing stored to merge, so the typed secrets are used
        // alone.
        if (accountId.isEmpty()) {
            test = state_.providerWorkers().testConnection(std::move(spec), stop);
            whenFinished(test, this, record);
            return test;
        }
        // The stored secrets stay in C++: read here, laid under the typed
        // ones, handed to the worker.
        auto promise = steps::startPromise<void>();
        steps::guarded(promise, [&] {
            steps::then(state_.secrets().readSecret(accountId.toStdString()), this, promise,
                        [this, promise, stop,
                         spec = std::move(spec)](std::optional<FieldValues> stored) mutable {
                            // readSecret is given no stop source. A cancellation during the read
                            // is noticed here, before the worker is asked to connect.
                            if (stop.stop_requested())
                                throw CancelledError();
                            // An account without a stored item counts as having no stored fields,
                            // which leaves just what was typed.
                            spec.secrets = laidOver(stored.value_or(FieldValues{}), spec.secrets);
                            steps::then(
                                state_.providerWorkers().testConnection(std::move(spec), stop),
                                this, promise, [promise] { steps::succeed(promise); });
                        });
        });
        // The promise's future is used because the worker's own does not exist until the secrets
        // have been read.
        test = promise->future();
        whenFinished(test, this, record);
        return test;
    });
    // A test that has ended already, or never began, is not registered; cancelling its number then
    // finds no entry and does nothing.
    if (test.isFinished() || !test.isValid())
        return number;
    connectionTests_.emplace(number, std::move(stop));
    // Removes the entry when the test ends, which keeps connectionTests_ to the tests still under
    // way.
    whenFinished(test, this,
                 [this, number](const QFuture<void>&) { connectionTests_.erase(number); });
    return number;
}

int AccountsSingleton::checkHostKey(const QString& kind, const QVariantMap& settings,
                                    const QString& trustedHostKey, const QJSValue& callback) {
    // Drawn from the same counter as testConnection, so cancelConnectionTest can look up either
    // sort of number in one map.
    const int number = nextConnectionTest_++;
    std::stop_source stop;
    QFuture<void> check;
    answerAsync(this, callback, "The connection test was cancelled", [&]() -> QFuture<void> {
        // The secrets stay empty, and unlike testConnection the outcome is not passed to
        // recordTest.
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
    connectionTests_.emplace(number, std::move(stop));
    whenFinished(check, this,
                 [this, number](const QFuture<void>&) { connectionTests_.erase(number); });
    return number;
}

// Only requests the stop. The entry remains until the future finishes and its handler erases it,
// so cancelling twice is harmless.
void AccountsSingleton::cancelConnectionTest(int test) {
    const auto it = connectionTests_.find(test);
    if (it != connectionTests_.end())
        it->second.request_stop();
}

// --- Pairings ----------------------------------------------------------------

PairingRecordObject::PairingRecordObject(AppState& state, QString pairingId, QObject* parent)
    : QObject(parent), state_(state), pairingId_(std::move(pairingId)) {
    take();
}

void PairingRecordObject::take() {
    const Pairing* pairing = state_.pairings().find(pairingId_.toStdString());
    if (pairing == nullptr) {
        // Announces the removal once, however often this is called afterwards. stored_ goes from
        // true to false and nothing here turns it back, which suits an object that
        // PairingsSingleton then discards.
        if (stored_) {
            stored_ = false;
            emit storedChanged();
        }
        return;
    }
    value_ = PairingValue(*pairing);
    emit valueChanged();
}

PairingsSingleton::PairingsSingleton(AppState& state, QObject* parent)
    : QObject(parent), state_(state), objects_(this, [&state](const std::string& id) {
          return std::make_unique<PairingRecordObject>(state, QString::fromStdString(id));
      }) {
    connect(&state_.pairings(), &PairingsNotifier::changed, this, [this] {
        for (const std::string& id : objects_.ids()) {
            PairingRecordObject* object = objects_.find(id);
            // Done before the discard, so that bindings hear storedChanged while the object still
            // exists.
            object->take();
            if (!object->stored())
                objects_.discard(id);
        }
        // Marked stale before the signal: a listener that reads the list at once gets a fresh
        // conversion, and several changes without a read between them cost none.
        listStale_ = true;
        list_.clear();
        emit listChanged();
    });
}

const std::vector<Pairing>& PairingsSingleton::records() const {
    return state_.pairings().state();
}

PairingRecordObject* PairingsSingleton::of(const QString& id) {
    return storedPairingObject(state_, objects_, id);
}

QVariantList PairingsSingleton::list() const {
    // The cache is mutable because this const getter fills it. An empty list_ alone could not tell
    // "stale" from "no pairings", hence the flag.
    if (listStale_) {
        list_ = maps::toList(state_.pairings().state());
        listStale_ = false;
    }
    return list_;
}

QVariant PairingsSingleton::byId(const QString& id) const {
    const Pairing* pairing = state_.pairings().find(id.toStdString());
    return pairing ? QVariant(maps::toMap(*pairing)) : QVariant();
}

QVariantMap PairingsSingleton::add(const QVariantMap& pairing) {
    return resultOf([&] { state_.pairings().add(maps::pairingFrom(pairing)); });
}

QVariantMap PairingsSingleton::update(const QVariantMap& pairing) {
    return resultOf([&] { state_.pairings().update(maps::pairingFrom(pairing)); });
}

QVariantMap PairingsSingleton::pause(const QString& id) {
    return resultOf([&] { state_.pairings().pause(id.toStdString()); });
}

QVariantMap PairingsSingleton::resume(const QString& id) {
    return resultOf([&] { state_.pairings().resume(id.toStdString()); });
}

QVariantMap PairingsSingleton::setConcurrency(const QString& id, double concurrency) {
    // JavaScript numbers arrive as doubles. The conversion to a whole number is made inside
    // resultOf, so a value it rejects is reported and not stored.
    return resultOf([&] {
        state_.pairings().setConcurrency(id.toStdString(),
                                         maps::wholeNumber(QVariant(concurrency), "concurrency"));
    });
}

// Written out instead of using answerAsync, because removeFinished has to be emitted before the
// callback on both the failing and the normal way.
void PairingsSingleton::remove(const QString& id, const QJSValue& callback) {
    QFuture<void> removal;
    try {
        removal = state_.pairings().remove(id.toStdString());
    } catch (...) {
        emit removeFinished(id, false);
        // The callback is put off so that it does not run while remove() is still on the caller's
        // stack; the signal above is emitted immediately.
        callBackLater(this, callback, failureResult(std::current_exception()));
        return;
    }
    whenFinished(removal, this, [this, id, callback](QFuture<void> done) {
        // Turns a failed or cancelled future into an answer with ok false, which also supplies the
        // signal's flag.
        const QVariantMap result = resultOf([&] { resultOrCancelled(done); });
        emit removeFinished(id, result.value(QStringLiteral("ok")).toBool());
        callBack(this, callback, result);
    });
}

}  // namespace wendlemark
