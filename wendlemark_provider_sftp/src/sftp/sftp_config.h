// The settings of one SFTP account and pairing, normalised where they enter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "provider/provider_fields.h"

namespace wendlemark {

class SftpConfig {
public:
    // The values as the account and the pairing give them.
    struct Fields {
        std::string host;
        int port = 22;
        std::string username;
        std::optional<std::string> password;
        std::optional<std::string> privateKey;  // the pasted key text, not a path
        std::optional<std::string> privateKeyPassphrase;
        std::string basePath = "/";
        std::string folderPrefix;  // the pairing's remote folder, as typed
    };

    // Throws ArgumentError when neither a password nor a private key is given
    // (an empty text counts as not given).
    explicit SftpConfig(Fields fields);

    // The configuration of an account's field values (sftp_fields) and a
    // pairing's remote prefix: port 22 when the text holds no integer, base
    // path "/" when empty. Throws ArgumentError for a port no port can be, and
    // as the constructor does.
    static SftpConfig fromFields(const FieldLookup& value, std::string_view remotePrefix);

    const std::string& host() const noexcept { return host_; }
    int port() const noexcept { return port_; }
    const std::string& username() const noexcept { return username_; }
    const std::optional<std::string>& password() const noexcept { return password_; }
    const std::optional<std::string>& privateKey() const noexcept { return privateKey_; }
    const std::optional<std::string>& privateKeyPassphrase() const noexcept {
        return privateKeyPassphrase_;
    }
    // Absolute: "/" followed by the non-empty segments of the given base path.
    const std::string& basePath() const noexcept { return basePath_; }
    // Trimmed, without empty segments; empty for none.
    const std::string& folderPrefix() const noexcept { return folderPrefix_; }

    // The base path, or the base path and the folder prefix joined by one "/".
    const std::string& remoteRoot() const noexcept { return remoteRoot_; }
    // The remote root and a relative path joined by one "/" (the root itself
    // for the empty path).
    std::string absolutePath(const std::string& relPath) const;

    // "/" plus the non-empty segments of `path` joined with "/".
    static std::string normaliseBasePath(const std::string& path);
    // `parent` and `child` joined by exactly one "/"; `parent` when `child` is empty.
    static std::string joinPath(const std::string& parent, const std::string& child);

private:
    std::string host_;
    int port_;
    std::string username_;
    std::optional<std::string> password_;
    std::optional<std::string> privateKey_;
    std::optional<std::string> privateKeyPassphrase_;
    std::string basePath_;
    std::string folderPrefix_;
    std::string remoteRoot_;
};

}  // namespace wendlemark
