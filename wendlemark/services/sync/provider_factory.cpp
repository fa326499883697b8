/*
 * Turns a provider specification into a provider by switching on its kind and letting the matching
 * configuration class pull its fields by id through a lookup. The lookup searches the settings and
 * then the secrets, so a configuration need not know which of them holds a field. The connection
 * test builds, uses and disposes of a provider of its own, while the host key check works from the
 * specification alone and creates none.
 */
#include "services/sync/provider_factory.h"

#include "provider/remote_prefix.h"
#include "s3/s3_config.h"
#include "s3/s3_provider.h"
#include "sftp/sftp_config.h"
#include "sftp/sftp_fields.h"
#include "sftp/sftp_provider.h"
#include "util/errors.h"
#include "webdav/webdav_config.h"
#include "webdav/webdav_provider.h"

namespace wendlemark {

std::string ProviderSpec::value(std::string_view id) const {
    // An entry that is present but empty in settings still wins: the secrets are not searched and
    // the result is "".
    if (const auto it = settings.find(id); it != settings.end())
        return it->second;
    if (const auto it = secrets.find(id); it != secrets.end())
        return it->second;
    return {};
}

std::optional<std::string> ProviderSpec::optional(std::string_view id) const {
    std::string v = value(id);
    if (v.empty())
        return std::nullopt;
    return v;
}

namespace {

FieldLookup lookupOf(const ProviderSpec& spec) {
    // Captures the specification by reference, so the lookup must not be called once spec is gone.
    return [&spec](std::string_view id) { return spec.value(id); };
}

}  // namespace

std::unique_ptr<RemoteProvider> ProviderFactory::buildProvider(const ProviderSpec& spec) const {
    switch (spec.kind) {
        case ProviderKind::github:
            throw UnsupportedError(std::string(error_markers::kGitHubProviderUnavailableText));
        case ProviderKind::s3:
            // throw ArgumentError
            return std::make_unique<S3Provider>(
                S3Config::fromFields(lookupOf(spec), spec.remotePrefix));
        case ProviderKind::webdav:
            // throw FormatError
            return std::make_unique<WebDavProvider>(
                WebDavConfig::fromFields(lookupOf(spec), spec.remotePrefix));
        case ProviderKind::sftp:
            // throw ArgumentError ("SFTP needs either a password or a private key")
            return std::make_unique<SftpProvider>(
                SftpConfig::fromFields(lookupOf(spec), spec.remotePrefix),
                settings_.sftpKnownHostsPath,
                SftpProvider::Options{.acceptedHostKeySha256 = spec.trustedHostKey});
    }
    // Reached only when kind holds a value outside the four cases above.
    throw UnsupportedError("Unknown provider kind");
}

void ProviderFactory::disposeProvider(std::unique_ptr<RemoteProvider> provider) noexcept {
    // The pointer is taken by value, so the provider is destroyed after close() has run, without
    // the caller's help.
    if (provider)
        provider->close();
}

void ProviderFactory::checkHostKey(const ProviderSpec& spec, std::stop_token stop) const {
    if (spec.kind != ProviderKind::sftp)
        return;
    // 22 applies when portOf yields no port; an unusable one throws before the server is
    // contacted.
    const int port = portOf(spec.value(sftp_fields::kPort)).value_or(22);  // throw ArgumentError
    SftpProvider::checkHostKey(spec.value(sftp_fields::kHost), port, settings_.sftpKnownHostsPath,
                               spec.trustedHostKey, SftpProvider::Options{}.connectTimeout, stop);
}

void ProviderFactory::testProviderConnection(const ProviderSpec& spec, std::stop_token stop) const {
    std::unique_ptr<RemoteProvider> provider = buildProvider(spec);  // throw
    try {
        provider->testConnection(stop);
    } catch (...) {
        // Release the connections before the caller sees the failure.
        disposeProvider(std::move(provider));
        throw;
    }
    disposeProvider(std::move(provider));
}

}  // namespace wendlemark
