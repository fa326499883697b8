#include "sftp/sftp_errors.h"

namespace wendlemark {
namespace {

std::string statusText(std::uint32_t code, const std::string& message, const std::string& path) {
    std::string text(sftp_error_markers::kStatusErrorType);
    text += ": ";
    text += message;
    if (!path.empty())
        text += ", path = '" + path + "'";
    text += " (code " + std::to_string(code) + ")";
    return text;
}

}  // namespace

SftpStatusError::SftpStatusError(std::uint32_t code, const std::string& message,
                                 const std::string& path)
    : Error(statusText(code, message, path), message), code_(code), path_(path) {}

}  // namespace wendlemark
