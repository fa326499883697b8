/*
 * Gives each pushed page an id and a future that finishes when that page is reported removed or
 * the stack is destroyed.
 */
#include "ui/bridge/page_stack.h"

namespace wendlemark {

PageStack::~PageStack() {
    for (auto& [id, promise] : pages_)
        promise.reportFinished();
}

QFuture<void> PageStack::push(const QUrl& page, const QVariantMap& properties) {
    const int id = nextId_++;
    QFutureInterface<void>& promise = pages_[id];
    promise.reportStarted();
    QFuture<void> future = promise.future();
    emit depthChanged();
    emit pushRequested(id, page, properties);
    return future;
}

void PageStack::pop() {
    if (!pages_.empty())
        emit popRequested();
}

void PageStack::removed(int id) {
    const auto it = pages_.find(id);
    if (it == pages_.end())
        return;
    // Copied because erasing destroys the entry; finishing last lets waiting code find the page
    // already gone.
    QFutureInterface<void> promise = it->second;
    pages_.erase(it);
    emit depthChanged();
    promise.reportFinished();
}

}  // namespace wendlemark
