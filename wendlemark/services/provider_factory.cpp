#include "services/provider_factory.h"

#include <charconv>
#include <exception>
#include <limits>

#include "provider/remote_prefix.h"
#include "s3/s3_config.h"
#include "s3/s3_provider.h"
#include "sftp/sftp_config.h"
#include "sftp/sftp_provider.h"
#include "util/errors.h"
#include "util/text.h"
#include "webdav/webdav_config.h"
#include "webdav/webdav_provider.h"

namespace wendlemark {

namespace provider_factory_detail {

std::optional<std::int64_t> readInteger(std::string_view text) {
    text = trimmed(text, blanks::kAscii);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars would take a second sign ("+-1") or none of the digits; the
    // text must be digits only from here on.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (magnitude > kMax)
            return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMax + 1)
        return std::nullopt;
    return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                 : -static_cast<std::int64_t>(magnitude);
}

}  // namespace provider_factory_detail


using provider_factory_detail::readInteger;

std::string ProviderSpec::value(std::string_view id) const {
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

// The port of a specification: none when the text holds no integer; an
// integer that no port can be fails here rather than reaching a connect call.
std::optional<int> readPort(const ProviderSpec& spec) {
    const std::string text = spec.value("port");
    const std::optional<std::int64_t> port = readInteger(text);
    if (!port)
        return std::nullopt;
    if (*port < 1 || *port > 65535)
        throw ArgumentError("Must be between 1 and 65535", "port", *port);
    return static_cast<int>(*port);
}

std::unique_ptr<RemoteProvider> buildS3(const ProviderSpec& spec) {
    S3Config config;
    config.endpoint = spec.value("endpoint");
    config.port = readPort(spec);
    config.useSsl = spec.value("useSsl") != "false";
    config.region = spec.optional("region").value_or("us-east-1");
    config.accessKey = spec.value("accessKey");
    config.secretKey = spec.value("secretKey");
    config.bucket = spec.value("bucket");
    config.folderPrefix = normalizeRemotePrefix(spec.remotePrefix);
    return std::make_unique<S3Provider>(std::move(config));  // throw ArgumentError
}

std::unique_ptr<RemoteProvider> buildWebDav(const ProviderSpec& spec) {
    // The configuration normalises the prefix itself, exactly as
    // normalizeRemotePrefix does; normalising twice could trim a segment of
    // blanks that the first pass kept. throw FormatError
    WebDavConfig config = WebDavConfig::create(spec.value("baseUrl"), spec.value("username"),
                                               spec.value("password"), spec.remotePrefix);
    return std::make_unique<WebDavProvider>(std::move(config));
}

std::unique_ptr<RemoteProvider> buildSftp(const ProviderSpec& spec,
                                          const ProviderFactorySettings& settings) {
    SftpConfig::Fields fields;
    fields.host = spec.value("host");
    fields.port = readPort(spec).value_or(22);
    fields.username = spec.value("username");
    fields.password = spec.optional("password");
    fields.privateKey = spec.optional("privateKey");
    fields.privateKeyPassphrase = spec.optional("privateKeyPassphrase");
    fields.basePath = spec.optional("basePath").value_or("/");
    fields.folderPrefix = spec.remotePrefix;  // normalised by the configuration
    // throw ArgumentError ("SFTP needs either a password or a private key")
    SftpConfig config(std::move(fields));
    return std::make_unique<SftpProvider>(std::move(config), settings.sftpKnownHostsPath);
}

}  // namespace

std::unique_ptr<RemoteProvider> ProviderFactory::buildProvider(const ProviderSpec& spec) const {
    switch (spec.kind) {
        case ProviderKind::github:
            throw UnsupportedError(std::string(error_markers::kGitHubProviderUnavailableText));
        case ProviderKind::s3:
            return buildS3(spec);
        case ProviderKind::webdav:
            return buildWebDav(spec);
        case ProviderKind::sftp:
            return buildSftp(spec, settings_);
    }
    throw UnsupportedError("Unknown provider kind");
}

void ProviderFactory::disposeProvider(std::unique_ptr<RemoteProvider> provider) noexcept {
    if (provider)
        provider->close();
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
