// The SFTP provider's own errors. Network failures are SocketError (util/errors.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/errors.h"

namespace wendlemark {

namespace sftp_error_markers {
inline constexpr std::string_view kHostKeyErrorType = "SshHostKeyError";
inline constexpr std::string_view kAuthErrorType = "SshAuthError";
inline constexpr std::string_view kStatusErrorType = "SftpStatusError";
inline constexpr std::string_view kUnsupportedKeyType = "Unsupported key type: ";
}  // namespace sftp_error_markers

// Why a server's host key was not taken.
enum class HostKeyProblem {
    // No key is stored for the host and port: the user has not trusted one yet.
    unknown,
    // The stored key is another one than the server shows.
    changed,
};

// What the user needs to decide on a host key: the key the server showed
// and, for a changed key, the keys stored for that host and port.
struct HostKeyRefusal {
    HostKeyProblem problem = HostKeyProblem::unknown;
    std::string endpoint;     // "host:port"
    std::string keyType;      // "ssh-ed25519"
    std::string fingerprint;  // "SHA256:" and the unpadded base64 of the key's SHA-256
    std::vector<std::string> storedFingerprints;  // changed: in the store's order

    friend bool operator==(const HostKeyRefusal&, const HostKeyRefusal&) = default;
};

// The server's host key is not the one trusted for that host and port, or
// cannot be checked: "SshHostKeyError: <message>". Raised before any
// credential is sent. The text forms of a refusal, which hostKeyRefusalOf
// reads back:
//   "The host key of <endpoint> is not trusted yet: <type> <fingerprint>.
//    Open the account and test it to check the key and trust it."
//   "The host key of <endpoint> has changed: it is now <type> <fingerprint>,
//    the trusted key is <fingerprint>[, <fingerprint>...]. Refusing to log
//    in. Open the account and test it to compare the keys."
class SshHostKeyError : public Error {
public:
    // A key that could not be checked (the store unreadable, no key shown).
    explicit SshHostKeyError(const std::string& message)
        : Error(std::string(sftp_error_markers::kHostKeyErrorType) + ": " + message, message) {}
    explicit SshHostKeyError(HostKeyRefusal refusal);

    FailureCategory category() const noexcept override { return FailureCategory::authentication; }
    // None for a key that could not be checked.
    const std::optional<HostKeyRefusal>& refusal() const noexcept { return refusal_; }

private:
    std::optional<HostKeyRefusal> refusal_;
};

// The refusal whose text form `errorText` is, also behind the prefixes that
// error wrappers put in front ("Exception: ", "Sync isolate error: ", ...);
// none for any other text.
std::optional<HostKeyRefusal> hostKeyRefusalOf(std::string_view errorText);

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
