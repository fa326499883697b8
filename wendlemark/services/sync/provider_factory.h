// The one place that knows the concrete provider classes: it turns an
// account's provider specification into a working RemoteProvider, releases a
// provider's connections when its caller is done, and tests an account's
// settings against its storage.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "data/field_values.h"
#include "data/provider_kinds.h"
#include "provider/remote_provider.h"

namespace wendlemark {

// Everything needed to reach one account's storage from one pairing. Plain
// data only, so a run's worker can take a copy of its own.
struct ProviderSpec {
    ProviderKind kind = ProviderKind::webdav;
    // The account's non-secret field values.
    FieldValues settings;
    // The account's secret field values, as read from its keychain item.
    FieldValues secrets;
    // The pairing's remote folder as the user typed it; "" outside a pairing.
    std::string remotePrefix;
    // SFTP: the SHA-256 fingerprint ("SHA256:...") of a host key the user
    // has just confirmed for the server, which the provider then stores as
    // the server's key. None: only a key the known-hosts file holds is taken.
    // Never part of an account: a stored account always goes by the file.
    std::optional<std::string> trustedHostKey;

    // The settings value of the id, else the secrets value, else "".
    std::string value(std::string_view id) const;
    // value(id), or none when that is "".
    std::optional<std::string> optional(std::string_view id) const;
};

// What the factory needs besides a specification, fixed at start-up.
struct ProviderFactorySettings {
    // The file of trusted SSH host keys that every SFTP provider verifies
    // servers against (and adds the keys the user confirmed to).
    std::string sftpKnownHostsPath;
};

// Builds providers. A small value: copy it into whatever thread builds
// providers (each sync worker builds its own). Every member is safe to call
// from any thread.
class ProviderFactory {
public:
    explicit ProviderFactory(ProviderFactorySettings settings) : settings_(std::move(settings)) {}

    const ProviderFactorySettings& settings() const noexcept { return settings_; }

    // A new provider for the specification; it connects on first use, not here.
    // throw UnsupportedError (github), ArgumentError (SFTP without password or
    // key, a port outside 1..65535, an unusable S3 configuration),
    // FormatError (a WebDAV server URL that is no http or https URL)
    std::unique_ptr<RemoteProvider> buildProvider(const ProviderSpec& spec) const;

    // Closes the provider's connections (the WebDAV HTTP client; the SFTP
    // session and its SSH transport; nothing for S3) and destroys it. Never
    // fails; a null pointer is fine.
    static void disposeProvider(std::unique_ptr<RemoteProvider> provider) noexcept;

    // Builds a provider, runs its connection test and disposes of it, also
    // when the test fails; the test's own error then passes on unchanged.
    // An error of building passes on before anything is tested.
    // throw whatever buildProvider and the provider's testConnection throw,
    // CancelledError once stop is requested
    void testProviderConnection(const ProviderSpec& spec, std::stop_token stop = {}) const;

    // SFTP: connects to the server only to check its host key against the
    // known-hosts file (storing the trustedHostKey it was given when the server shows
    // it) and disconnects; no user name or credential is sent. Nothing for
    // the other kinds.
    // throw SshHostKeyError (unknown or changed key), SocketError,
    // ArgumentError (a port no port can be), FileSystemError,
    // CancelledError once stop is requested
    void checkHostKey(const ProviderSpec& spec, std::stop_token stop = {}) const;

private:
    ProviderFactorySettings settings_;
};

}  // namespace wendlemark
