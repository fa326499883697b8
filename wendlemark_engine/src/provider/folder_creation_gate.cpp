#include "provider/folder_creation_gate.h"

#include "util/errors.h"

namespace wendlemark {

void FolderCreationGate::markKnown(const std::string& folder) {
    auto known = std::make_shared<Creation>();
    known->finished = true;
    std::lock_guard lock(mutex_);
    folders_.insert_or_assign(folder, std::move(known));
}

bool FolderCreationGate::isKnown(const std::string& folder) const {
    std::lock_guard lock(mutex_);
    const auto it = folders_.find(folder);
    return it != folders_.end() && it->second->finished && !it->second->error;
}

void FolderCreationGate::ensure(const std::string& folder, const std::stop_token& stop,
                                const std::function<void()>& create) {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto it = folders_.find(folder);
        if (it == folders_.end())
            break;
        const std::shared_ptr<Creation> creation = it->second;
        if (creation->finished && !creation->error)
            return;
        // Another upload is creating it; this one must not send its file
        // before the folder exists.
        changed_.wait(lock, stop, [&] { return creation->finished; });
        throwIfStopped(stop);
        if (!creation->error)
            return;
        // Its creator was cancelled, not refused by the storage: try again.
        if (!isCancellation(creation->error))
            std::rethrow_exception(creation->error);
    }
    // Taken before the storage confirms it, so that a second upload into the
    // same new folder waits instead of asking again.
    const auto mine = std::make_shared<Creation>();
    folders_.emplace(folder, mine);
    lock.unlock();

    std::exception_ptr error;
    try {
        create();
    } catch (...) {
        error = std::current_exception();
    }

    lock.lock();
    mine->finished = true;
    mine->error = error;
    if (error) {
        const auto it = folders_.find(folder);
        if (it != folders_.end() && it->second == mine)
            folders_.erase(it);
    }
    lock.unlock();
    changed_.notify_all();
    if (error)
        std::rethrow_exception(error);
}

void FolderCreationGate::clear() {
    std::lock_guard lock(mutex_);
    folders_.clear();
}

}  // namespace wendlemark
