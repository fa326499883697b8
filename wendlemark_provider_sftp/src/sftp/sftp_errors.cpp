/*
 * Builds the texts of the SFTP errors and reads a host key refusal back out of such a text. The
 * refusal travels both as a structure inside the exception and as words in its message, so a
 * caller left with only the text can still recover the details. Writer and reader must therefore
 * agree to the letter.
 */
#include "sftp/sftp_errors.h"

#include <regex>

#include "sftp/sftp_packet.h"
#include "util/text.h"

namespace wendlemark {
namespace {

// The path part is left out when the path is empty: message "Failure" with code 4 then gives
// "SftpStatusError: Failure (code 4)".
std::string statusText(std::uint32_t code, const std::string& message, const std::string& path) {
    std::string text(sftp_error_markers::kStatusErrorType);
    text += ": ";
    text += message;
    if (!path.empty())
        text += ", path = '" + printableName(path) + "'";
    text += " (code " + std::to_string(code) + ")";
    return text;
}

// The patterns in hostKeyRefusalOf() repeat these pieces word for word. A change to one side alone
// makes it return nothing for a real refusal.
constexpr std::string_view kUnknownMiddle = " is not trusted yet: ";
constexpr std::string_view kUnknownEnd =
    ". Open the account and test it to check the key and trust it.";
constexpr std::string_view kChangedMiddle = " has changed: it is now ";
constexpr std::string_view kChangedStored = ", the trusted key is ";
constexpr std::string_view kChangedEnd =
    ". Refusing to log in. Open the account and test it to compare the keys.";

std::string refusalText(const HostKeyRefusal& r) {
    std::string text = "The host key of " + r.endpoint;
    if (r.problem == HostKeyProblem::unknown) {
        text += kUnknownMiddle;
        text += r.keyType + " " + r.fingerprint;
        text += kUnknownEnd;
        return text;
    }
    text += kChangedMiddle;
    text += r.keyType + " " + r.fingerprint;
    text += kChangedStored;
    // With no stored fingerprint nothing is written between the two pieces; the pattern for a
    // changed key accepts that, as its list is optional.
    for (std::size_t i = 0; i < r.storedFingerprints.size(); ++i)
        text += (i == 0 ? "" : ", ") + r.storedFingerprints[i];
    text += kChangedEnd;
    return text;
}

// Wrappers can nest in any order, so passes repeat until one removes nothing. Each prefix must be
// non-empty, or the loop would not end.
std::string_view withoutWrapperPrefixes(std::string_view text) {
    namespace m = error_markers;
    for (bool removed = true; removed;) {
        removed = false;
        for (const std::string_view prefix :
             {m::kStateErrorPrefix, m::kExceptionPrefix, m::kWorkerErrorPrefix}) {
            if (text.substr(0, prefix.size()) == prefix) {
                text.remove_prefix(prefix.size());
                removed = true;
            }
        }
    }
    return text;
}

}  // namespace

// The text is built from the refusal before the body moves it into the member.
SshHostKeyError::SshHostKeyError(HostKeyRefusal refusal) : SshHostKeyError(refusalText(refusal)) {
    refusal_ = std::move(refusal);
}

std::optional<HostKeyRefusal> hostKeyRefusalOf(std::string_view errorText) {
    // Key types and fingerprints hold no blank; the endpoint is the host as
    // typed (which holds no blank either) and the port.
    static const std::regex unknown(
        "SshHostKeyError: The host key of (\\S+) is not trusted yet: (\\S+) "
        "(SHA256:[A-Za-z0-9+/]+)\\. "
        "Open the account and test it to check the key and trust it\\.");
    static const std::regex changed(
        "SshHostKeyError: The host key of (\\S+) has changed: it is now (\\S+) "
        "(SHA256:[A-Za-z0-9+/]+), the trusted key is ((?:SHA256:[A-Za-z0-9+/]+)(?:, "
        "SHA256:[A-Za-z0-9+/]+)*)?\\. Refusing to log in\\. Open the account and test it to "
        "compare the keys\\.");
    // Needs a name of its own, because the match results point into this string until the last
    // group is copied.
    const std::string text(withoutWrapperPrefixes(errorText));
    std::smatch m;
    if (std::regex_match(text, m, unknown))
        return HostKeyRefusal{HostKeyProblem::unknown, m[1], m[2], m[3], {}};
    if (!std::regex_match(text, m, changed))
        return std::nullopt;
    HostKeyRefusal r{HostKeyProblem::changed, m[1], m[2], m[3], {}};
    const std::string stored = m[4];
    // Splits at ", ". For the last entry end is the full size, so start passes it and the loop
    // stops; an absent list gives an empty string and no entries.
    for (std::size_t start = 0; start < stored.size();) {
        std::size_t end = stored.find(", ", start);
        if (end == std::string::npos)
            end = stored.size();
        r.storedFingerprints.push_back(stored.substr(start, end - start));
        start = end + 2;
    }
    return r;
}

SftpStatusError::SftpStatusError(std::uint32_t code, const std::string& message,
                                 const std::string& path)
    : Error(statusText(code, message, path), message), code_(code), path_(path) {}

// Codes without a case of their own, such as a general failure, fall to other, even if the cause
// was a missing or existing file.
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
