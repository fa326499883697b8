#include "sftp/sftp_errors.h"

#include "sftp/sftp_packet.h"
#include "util/text.h"

namespace wendlemark {
namespace {

std::string statusText(std::uint32_t code, const std::string& message, const std::string& path) {
    std::string text(sftp_error_markers::kStatusErrorType);
    text += ": ";
    text += message;
    if (!path.empty())
        text += ", path = '" + printableName(path) + "'";
    text += " (code " + std::to_string(code) + ")";
    return text;
}

}  // namespace

SftpStatusError::SftpStatusError(std::uint32_t code, const std::string& message,
                                 const std::string& path)
    : Error(statusText(code, message, path), message), code_(code), path_(path) {}

FailureCategory SftpStatusError::category() const noexcept {
    switch (code_) {
        case sftp_protocol::kStatusNoSuchFile:
            return FailureCategory::notFound;
        case sftp_protocol::kStatusPermissionDenied:
            return FailureCategory::permission;
        case sftp_protocol::kStatusFileAlreadyExists:
            return FailureCategory::conflict;
        default:
            return FailureCategory::other;
    }
}

}  // namespace wendlemark
