/*
 * Keeps secret items in a map and answers each operation through a queued call on context_, so a
 * returned future is still unfinished. Each operation packs its arguments into a closure, and only
 * when that closure runs does it look at failure_ and touch items_. A read made while reads are
 * held is parked in heldReads_ instead of being posted. Writes and removals are not held, so they
 * can overtake a waiting read.
 */
#include "data/memory_secrets_backend.h"

#include <QMetaObject>
#include <QPromise>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace wendlemark {
namespace {

// The answer of an operation: it runs `settle`, which produces the result
// (or throws the failure), and settles the returned future with it.
template <typename T, typename Settle>
std::function<void()> answerOf(QFuture<T>& future, Settle settle) {
    // Shared because std::function needs a copyable callable and QPromise can only be moved.
    auto promise = std::make_shared<QPromise<T>>();
    future = promise->future();
    promise->start();
    return [promise, settle] {
        try {
            if constexpr (std::is_void_v<T>) {
                settle();
            } else {
                promise->addResult(settle());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Runs after a failure too; without it the future would never finish.
        promise->finish();
    };
}

void post(QObject* context, std::function<void()> answer) {
    QMetaObject::invokeMethod(context, std::move(answer), Qt::QueuedConnection);
}

// Posts the answer to the context's event loop.
template <typename T, typename Settle>
QFuture<T> answerLater(QObject* context, Settle settle) {
    QFuture<T> future;
    post(context, answerOf<T>(future, std::move(settle)));
    return future;
}

}  // namespace

std::optional<std::string> MemorySecretsBackend::item(const std::string& key) const {
    const auto it = items_.find(key);
    if (it == items_.end())
        return std::nullopt;
    return it->second;
}

QFuture<std::optional<std::string>> MemorySecretsBackend::read(const std::string& key) {
    // The key is copied because the caller's string may be gone when this runs; failure_ is read
    // then, not at the call.
    const auto settle = [this, key] {
        if (failure_)
            throw *failure_;
        return item(key);
    };
    if (!readsHeld_)
        return answerLater<std::optional<std::string>>(&context_, settle);
    QFuture<std::optional<std::string>> future;
    heldReads_.emplace_back(key, answerOf<std::optional<std::string>>(future, settle));
    return future;
}

void MemorySecretsBackend::holdReads(bool held) {
    readsHeld_ = held;
    if (held)
        return;
    // The exchange empties the list first, so a later hold starts afresh and cannot take back
    // answers already posted.
    for (auto& [key, answer] : std::exchange(heldReads_, {}))
        post(&context_, std::move(answer));
}

std::vector<std::string> MemorySecretsBackend::heldReads() const {
    std::vector<std::string> keys;
    for (const auto& [key, answer] : heldReads_)
        keys.push_back(key);
    return keys;
}

QFuture<void> MemorySecretsBackend::write(const std::string& key, const std::string& text) {
    return answerLater<void>(&context_, [this, key, text] {
        if (failure_)
            throw *failure_;
        items_[key] = text;
    });
}

QFuture<void> MemorySecretsBackend::remove(const std::string& key) {
    return answerLater<void>(&context_, [this, key] {
        if (failure_)
            throw *failure_;
        // Erasing an absent key does nothing, so the removal still succeeds.
        items_.erase(key);
    });
}

}  // namespace wendlemark
