// How sync requests are made and answered, and the one switch that holds
// every run and preview while a setup import replaces the stored setup.
#pragma once

#include <array>
#include <cassert>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "util/enum_names.h"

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
// overlapping holders (say an import and a conflict resolution) cannot resume
// each other's: the gate opens when the last hold is released. Main thread
// only, like everything that reads it.
class SyncAdmissionGate {
public:
    // Releases its hold when destroyed or when release() is called, once.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept : gate_(std::exchange(other.gate_, {})) {}
        Hold& operator=(Hold&& other) noexcept {
            if (this != &other) {
                release();
                gate_ = std::exchange(other.gate_, {});
            }
            return *this;
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { release(); }

        bool isHeld() const noexcept { return !gate_.expired(); }
        void release() noexcept {
            if (auto count = gate_.lock()) {
                assert(*count > 0);
                --*count;
            }
            gate_.reset();
        }

    private:
        friend class SyncAdmissionGate;
        explicit Hold(std::weak_ptr<int> gate) : gate_(std::move(gate)) {}
        std::weak_ptr<int> gate_;
    };

    SyncAdmissionGate() = default;
    SyncAdmissionGate(const SyncAdmissionGate&) = delete;
    SyncAdmissionGate& operator=(const SyncAdmissionGate&) = delete;

    bool isSuspended() const noexcept { return *holds_ > 0; }

    // Suspends until the returned hold is released (a hold that outlives the
    // gate releases nothing).
    [[nodiscard]] Hold suspend() {
        ++*holds_;
        return Hold(holds_);
    }

private:
    std::shared_ptr<int> holds_ = std::make_shared<int>(0);
};

}  // namespace wendlemark
