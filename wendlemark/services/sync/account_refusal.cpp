/*
 * Sorts an error text into host key refusal, credentials refusal or neither. The host key rules
 * are tested first, so a text that matches both kinds counts as a host key refusal.
 * accountOutcomeOf applies the same test to a run's failures and returns the first message that
 * matches.
 */
#include "services/sync/account_refusal.h"

#include <array>
#include <cctype>

#include "sftp/sftp_errors.h"
#include "webdav/webdav_exception.h"

namespace wendlemark {
namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// "failed with <code>" followed by anything but another digit.
bool failedWithStatus(std::string_view text, std::string_view code) {
    const std::string marker = "failed with " + std::string(code);
    for (std::size_t at = text.find(marker); at != std::string_view::npos;
         at = text.find(marker, at + 1)) {
        const std::size_t end = at + marker.size();
        // For the code "401", a text ending in "failed with 401" matches, as does "failed with
        // 401: x", but "failed with 4010" does not and the search moves on. The cast keeps isdigit
        // defined for bytes above 127.
        if (end == text.size() || !std::isdigit(static_cast<unsigned char>(text[end])))
            return true;
    }
    return false;
}

}  // namespace

std::optional<AccountRefusal> accountRefusalOf(std::string_view errorText) {
    const std::string text(errorText);
    if (hostKeyRefusalOf(errorText) || contains(errorText, sftp_error_markers::kHostKeyErrorType))
        return AccountRefusal{AccountRefusalKind::hostKey, text};
    if (contains(errorText, sftp_error_markers::kAuthErrorType) ||
        contains(errorText, webdav_texts::kRejectedCredentials) ||
        failedWithStatus(errorText, "401"))
        return AccountRefusal{AccountRefusalKind::credentials, text};
    // A 403 alone is not enough: the S3 error code must follow the status after one space.
    constexpr std::array<std::string_view, 2> kS3Refusals = {"403 InvalidAccessKeyId",
                                                             "403 SignatureDoesNotMatch"};
    for (const std::string_view code : kS3Refusals) {
        if (failedWithStatus(errorText, code))
            return AccountRefusal{AccountRefusalKind::credentials, text};
    }
    return std::nullopt;
}

std::optional<std::string> accountOutcomeOf(const std::vector<FileFailure>& failures) {
    for (const FileFailure& failure : failures) {
        if (accountRefusalOf(failure.message))
            return failure.message;
    }
    return std::nullopt;
}

}  // namespace wendlemark
