// The SFTP provider's own errors. Network failures are SocketError (util/errors.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/errors.h"

namespace wendlemark {

namespace sftp_error_markers {
inline constexpr std::string_view kHostKeyErrorType = "SshHostKeyError";
inline constexpr std::string_view kAuthErrorType = "SshAuthError";
inline constexpr std::string_view kStatusErrorType = "SftpStatusError";
inline constexpr std::string_view kUnsupportedKeyType = "Unsupported key type: ";
}  // namespace sftp_error_markers

// The server's host key is not the one trusted for that host and port:
// "SshHostKeyError: <message>". Raised before any credential is sent.
class SshHostKeyError : public Error {
public:
    explicit SshHostKeyError(const std::string& message)
        : Error(std::string(sftp_error_markers::kHostKeyErrorType) + ": " + message, message) {}
    FailureCategory category() const noexcept override { return FailureCategory::authentication; }
};

// The server refused every credential, or the private key cannot be decoded:
// "SshAuthError: <message>".
class SshAuthError : public Error {
public:
    explicit SshAuthError(const std::string& message)
        : Error(std::string(sftp_error_markers::kAuthErrorType) + ": " + message, message) {}
    FailureCategory category() const noexcept override { return FailureCategory::authentication; }
};

// An SFTP status reply other than success:
//   "SftpStatusError: <server's message>, path = '<path>' (code <n>)"
class SftpStatusError : public Error {
public:
    SftpStatusError(std::uint32_t code, const std::string& message, const std::string& path);

    std::uint32_t code() const noexcept { return code_; }
    const std::string& path() const noexcept { return path_; }
    // notFound for "no such file", permission for "permission denied",
    // conflict for "file already exists".
    FailureCategory category() const noexcept override;

private:
    std::uint32_t code_;
    std::string path_;
};

}  // namespace wendlemark
