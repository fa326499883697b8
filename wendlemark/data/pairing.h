#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/schedule_kind.h"

namespace wendlemark {

// The fields Pairing::copyWith may replace; an absent one keeps its value.
struct PairingChanges {
    std::optional<bool> paused = std::nullopt;
    std::optional<std::int64_t> concurrency = std::nullopt;
};

// One local folder kept in step with a folder on an account.
struct Pairing {
    std::string id;
    std::string name;  // pairing lists are ordered by it
    std::string localPath;
    std::string accountId;
    std::string remotePrefix;
    // "push", "pull" or "twoWay", kept as the text stored: the sync controller
    // decides what an unknown text means.
    std::string direction;
    ScheduleKind scheduleKind = ScheduleKind::manual;
    std::optional<std::int64_t> intervalMinutes = std::nullopt;  // greater than zero when present
    bool paused = false;
    std::int64_t concurrency = 4;  // 1, 2, 4 or 8

    Pairing copyWith(const PairingChanges& changes) const {
        Pairing copy = *this;
        if (changes.paused)
            copy.paused = *changes.paused;
        if (changes.concurrency)
            copy.concurrency = *changes.concurrency;
        return copy;
    }
};

}  // namespace wendlemark
