#include "data/memory_secrets_backend.h"

#include <QMetaObject>
#include <QPromise>
#include <exception>
#include <memory>

namespace wendlemark {
namespace {

// Posts `settle` to the context's event loop; it produces the result (or
// throws the failure) when it runs.
template <typename T, typename Settle>
QFuture<T> answerLater(QObject* context, Settle settle) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        context,
        [promise, settle] {
            try {
                if constexpr (std::is_void_v<T>) {
                    settle();
                } else {
                    promise->addResult(settle());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        },
        Qt::QueuedConnection);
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
    return answerLater<std::optional<std::string>>(&context_, [this, key] {
        if (failure_)
            throw *failure_;
        return item(key);
    });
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
        items_.erase(key);
    });
}

}  // namespace wendlemark
