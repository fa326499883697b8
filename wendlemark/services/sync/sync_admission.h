// How sync requests are made and answered, and the one switch that holds
// every run and preview while a setup import replaces the stored setup.
#pragma once

#include <array>
#include <cassert>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/enum_names.h"
#include "util/errors.h"

namespace wendlemark {

// Who asked for a run: the user (home screen, detail screen, tray menu) or a
// schedule (an interval timer, a change in the folder).
enum class SyncTrigger { manual, background };

inline constexpr std::array<std::string_view, 2> kSyncTriggerNames = {"manual", "background"};

constexpr std::string_view toName(SyncTrigger v) {
    return enumName(kSyncTriggerNames, v);
}
inline std::optional<SyncTrigger> syncTriggerFromName(std::string_view name) {
    return enumFromName<SyncTrigger>(kSyncTriggerNames, name);
}

// What became of a request: `completed` means it got its turn and the
// pairing's controller was called (not that files moved); `unavailable`
// means it was refused, or its pairing was gone or paused at its turn.
enum class SyncAdmissionResult { completed, unavailable };

inline constexpr std::array<std::string_view, 2> kSyncAdmissionResultNames = {"completed",
                                                                              "unavailable"};

constexpr std::string_view toName(SyncAdmissionResult v) {
    return enumName(kSyncAdmissionResultNames, v);
}

// Suspended while at least one hold is outstanding. Holds are counted, so two
// overlapping holders (two imports, say) cannot resume each other's: the gate
// opens when the last hold is released. A hold can also cover one pairing
// only (a conflict resolution moving its files): that pairing's requests are
// then answered as a suspended gate answers them, the others run. Main
// thread only, like everything that reads it.
class SyncAdmissionGate {
    // Outstanding holds by key: "" for the whole gate, else a pairing id.
    using HoldCounts = std::map<std::string, int>;

public:
    // Releases its hold when destroyed or when release() is called, once.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept
            : holds_(std::exchange(other.holds_, {})), key_(std::move(other.key_)) {}
        Hold& operator=(Hold&& other) noexcept {
            if (this != &other) {
                release();
                holds_ = std::exchange(other.holds_, {});
                key_ = std::move(other.key_);
            }
            return *this;
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { release(); }

        bool isHeld() const noexcept { return !holds_.expired(); }
        void release() noexcept {
            if (auto holds = holds_.lock()) {
                auto it = holds->find(key_);
                assert(it != holds->end() && it->second > 0);
                if (--it->second == 0)
                    holds->erase(it);
            }
            holds_.reset();
        }

    private:
        friend class SyncAdmissionGate;
        Hold(std::weak_ptr<HoldCounts> holds, std::string key)
            : holds_(std::move(holds)), key_(std::move(key)) {}
        std::weak_ptr<HoldCounts> holds_;
        std::string key_;
    };

    SyncAdmissionGate() = default;
    SyncAdmissionGate(const SyncAdmissionGate&) = delete;
    SyncAdmissionGate& operator=(const SyncAdmissionGate&) = delete;

    // Every run and preview is held.
    bool isSuspended() const { return holds_->count(std::string()) > 0; }
    // Runs and previews of this pairing are held, by the whole gate or by a
    // hold of the pairing's own.
    bool isSuspendedFor(const std::string& pairingId) const {
        return isSuspended() || (!pairingId.empty() && holds_->count(pairingId) > 0);
    }

    // Suspends until the returned hold is released (a hold that outlives the
    // gate releases nothing).
    [[nodiscard]] Hold suspend() { return hold(std::string()); }
    // Holds one pairing's runs and previews until the hold is released.
    // throw ArgumentError (empty id)
    [[nodiscard]] Hold suspendPairing(const std::string& pairingId) {
        if (pairingId.empty())
            throw ArgumentError("must not be empty", "pairingId", std::string());
        return hold(pairingId);
    }

private:
    Hold hold(std::string key) {
        ++(*holds_)[key];
        return Hold(holds_, std::move(key));
    }

    std::shared_ptr<HoldCounts> holds_ = std::make_shared<HoldCounts>();
};

}  // namespace wendlemark
