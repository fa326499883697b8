/*
 * Keeps the books of the pushed pages, while the root does the actual showing and removing. A push
 * gets a number, stores an unfinished promise under it and asks the root by signal; the page
 * counts as shown until the root calls removed with that number. Only then do the future finish
 * and a callback given to open run.
 */
#include "ui/bridge/shared/page_stack.h"

#include "ui/bridge/shared/js_callback.h"

namespace wendlemark {

PageStack::~PageStack() {
    for (auto& [id, promise] : pages_)
        promise.reportFinished();
}

QFuture<void> PageStack::push(const QUrl& page, const QVariantMap& properties) {
    const int id = nextId_++;
    QFutureInterface<void>& promise = pages_[id];
    promise.reportStarted();
    // Taken before the signals: a slot that removes the page at once would erase the entry
    // `promise` refers to.
    QFuture<void> future = promise.future();
    emit depthChanged();
    emit pushRequested(id, page, properties);
    return future;
}

void PageStack::open(const QUrl& page, const QVariantMap& properties, const QJSValue& callback) {
    // Stored under the number push is about to take, and before it, so that even a removal during
    // push finds the callback.
    callbacks_[nextId_] = callback;
    push(page, properties);
}

void PageStack::setResult(int id, const QVariant& value) {
    // Values are kept only for a shown page with a callback, since removed clears a value only
    // together with its callback.
    if (callbacks_.count(id) != 0 && pages_.count(id) != 0)
        results_[id] = value;
}

void PageStack::pop() {
    if (!pages_.empty())
        emit popRequested();
}

void PageStack::removed(int id) {
    const auto it = pages_.find(id);
    if (it == pages_.end())
        return;
    // The copy shares its state with the future handed out, so it can still finish that future
    // after the entry is erased.
    QFutureInterface<void> promise = it->second;
    pages_.erase(it);
    emit depthChanged();
    promise.reportFinished();
    const auto opened = callbacks_.find(id);
    if (opened != callbacks_.end()) {
        const QJSValue callback = opened->second;
        // Erased before the call, so that the callback may open further pages and cannot run
        // twice.
        callbacks_.erase(opened);
        QVariant value;
        if (const auto result = results_.find(id); result != results_.end()) {
            value = result->second;
            results_.erase(result);
        }
        callBack(this, callback, {{QStringLiteral("ok"), true}, {QStringLiteral("value"), value}});
    }
}

}  // namespace wendlemark
