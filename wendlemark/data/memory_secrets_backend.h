#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/keychain_error.h"
#include "data/secrets_backend.h"

namespace wendlemark {

// A keychain in memory, for tests. Like the system keychain it answers later,
// from the event loop of the calling thread, and applies each change when it
// answers, so callers meet the same interleavings as with the real one.
class MemorySecretsBackend final : public SecretsBackend {
public:
    QFuture<std::optional<std::string>> read(const std::string& key) override;
    QFuture<void> write(const std::string& key, const std::string& text) override;
    QFuture<void> remove(const std::string& key) override;

    // The stored items, for inspection and for planting raw item text.
    const std::map<std::string, std::string>& items() const { return items_; }
    std::optional<std::string> item(const std::string& key) const;
    void setItem(const std::string& key, const std::string& text) { items_[key] = text; }
    void clear() { items_.clear(); }

    // While set, every operation fails with this error and changes nothing,
    // as when the keychain cannot be reached.
    void setFailure(std::optional<KeychainError> failure) { failure_ = std::move(failure); }

    // While held, reads wait, as with a keychain that first asks the user to
    // unlock it; releasing answers the waiting ones in the order they came,
    // from the event loop, with what is stored then.
    void holdReads(bool held);
    // The keys of the reads waiting, oldest first.
    std::vector<std::string> heldReads() const;

private:
    std::map<std::string, std::string> items_;
    std::optional<KeychainError> failure_;
    bool readsHeld_ = false;
    std::vector<std::pair<std::string, std::function<void()>>> heldReads_;
    // Answers are posted to this object; they are dropped (and their futures
    // cancelled) when the backend goes away first.
    QObject context_;
};

}  // namespace wendlemark
