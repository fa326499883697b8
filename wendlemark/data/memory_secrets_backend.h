#pragma once

#include <QObject>
#include <map>
#include <optional>
#include <string>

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

private:
    std::map<std::string, std::string> items_;
    std::optional<KeychainError> failure_;
    // Answers are posted to this object; they are dropped (and their futures
    // cancelled) when the backend goes away first.
    QObject context_;
};

}  // namespace wendlemark
