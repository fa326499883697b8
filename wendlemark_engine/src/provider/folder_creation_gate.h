#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <unordered_map>

namespace wendlemark {

// Creates each remote folder at most once while overlapping uploads need it:
// the first upload that needs a folder creates it; the others wait for that
// creation (never sending their file before the folder exists) and share its
// outcome. A folder that a listing reported is known without asking. A failed
// creation is forgotten, so a later upload tries again.
//
// Safe from any number of threads at once.
class FolderCreationGate {
public:
    // A folder that exists (a listing reported it).
    void markKnown(const std::string& folder);
    bool isKnown(const std::string& folder) const;

    // Returns at once when the folder is known. Otherwise runs `create` on
    // this thread, unless another thread is creating the folder already: then
    // waits for it and throws its error when it failed (a creation that was
    // cancelled is tried again here). Throws create's error, and
    // CancelledError once stop is requested while waiting.
    void ensure(const std::string& folder, const std::stop_token& stop,
                const std::function<void()>& create);

    // Forgets every folder (the connection it was learnt on has ended).
    void clear();

private:
    struct Creation {
        bool finished = false;
        std::exception_ptr error;
    };

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    // A finished creation without error is a known folder.
    std::unordered_map<std::string, std::shared_ptr<Creation>> folders_;
};

}  // namespace wendlemark
