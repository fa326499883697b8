/*
 * Tests single values of a pairing: direction and interval checks answer with a bool, remote
 * prefix and local path checks throw an ArgumentError carrying the rejected value.
 */
#include "data/pairing_validation.h"

#include <filesystem>

#include "model/sync_direction.h"
#include "util/errors.h"

namespace wendlemark {

bool isKnownDirection(std::string_view direction) noexcept {
    return syncDirectionFromName(direction).has_value();
}

bool intervalFitsSchedule(const Pairing& pairing) noexcept {
    // An interval schedule with no interval passes here; 15 minutes on a manual schedule does not.
    return !pairing.intervalMinutes ||
           (*pairing.intervalMinutes > 0 && pairing.scheduleKind == ScheduleKind::interval);
}

void validateRemotePrefix(const std::string& remotePrefix) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = remotePrefix.find('/', start);
        const std::string_view segment =
            std::string_view(remotePrefix)
                .substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Whole segments are compared: "a/../b" throws at its second segment, while "a..b" and an
        // empty prefix pass.
        if (segment == "." || segment == "..") {
            throw ArgumentError(std::string(pairing_messages::kRemotePrefixSegments),
                                "remotePrefix", remotePrefix);
        }
        if (end == std::string::npos)
            return;
        start = end + 1;
    }
}

void validateLocalPath(const std::string& localPath) {
    // The platform decides what is absolute: on Windows "/data" is not, as it lacks a drive.
    if (!std::filesystem::path(localPath).is_absolute()) {
        throw ArgumentError(std::string(pairing_messages::kLocalPathNotAbsolute), "localPath",
                            localPath);
    }
}

}  // namespace wendlemark
