#include "data/provider_kinds.h"

#include <algorithm>

namespace wendlemark {
namespace {

using T = ProviderFieldType;
constexpr bool kRequired = true;
constexpr bool kOptional = false;
constexpr bool kSecret = true;
constexpr bool kPlain = false;

constexpr std::string_view kS3EndpointHelper = "Host only, for example s3.amazonaws.com";
static_assert(kS3EndpointHelper.ends_with(kAwsS3EndpointHost));

constexpr std::array<ProviderField, 7> kS3Fields = {{
    {"endpoint", "Endpoint", kS3EndpointHelper, T::text, kRequired, "", kPlain},
    {"port", "Port", "Leave empty for the protocol default", T::number, kOptional, "", kPlain},
    {"useSsl", "Use HTTPS", std::nullopt, T::boolean, kRequired, "true", kPlain},
    {"region", "Region", std::nullopt, T::text, kRequired, "us-east-1", kPlain},
    {"bucket", "Bucket", std::nullopt, T::text, kRequired, "", kPlain},
    {"accessKey", "Access key", std::nullopt, T::text, kRequired, "", kSecret},
    {"secretKey", "Secret key", std::nullopt, T::text, kRequired, "", kSecret},
}};

constexpr std::array<ProviderField, 3> kWebDavFields = {{
    {"baseUrl", "Server URL", "For Nextcloud: https://host/remote.php/dav/files/you", T::text,
     kRequired, "", kPlain},
    {"username", "Username", std::nullopt, T::text, kRequired, "", kPlain},
    {"password", "Password", std::nullopt, T::text, kRequired, "", kSecret},
}};

constexpr std::array<ProviderField, 7> kSftpFields = {{
    {"host", "Host", std::nullopt, T::text, kRequired, "", kPlain},
    {"port", "Port", std::nullopt, T::number, kRequired, "22", kPlain},
    {"username", "Username", std::nullopt, T::text, kRequired, "", kPlain},
    {"basePath", "Base path", "Absolute path on the server, for example /home/you", T::text,
     kRequired, "/", kPlain},
    // Password and key are each optional; that one of them is given is the
    // form's and the SFTP configuration's rule.
    {"password", "Password", "Leave empty when using a private key", T::text, kOptional, "",
     kSecret},
    {"privateKey", "Private key", "Paste an OpenSSH private key, not a path to one", T::multiline,
     kOptional, "", kSecret},
    {"privateKeyPassphrase", "Key passphrase", std::nullopt, T::text, kOptional, "", kSecret},
}};

constexpr std::array<ProviderField, 5> kGitHubFields = {{
    {"owner", "Owner", "User or org", T::text, kRequired, "", kPlain},
    {"repo", "Repository", std::nullopt, T::text, kRequired, "", kPlain},
    {"branch", "Branch", std::nullopt, T::text, kRequired, "main", kPlain},
    {"apiBaseUrl", "API base URL", "Change this for GitHub Enterprise or a compatible host",
     T::text, kRequired, kGitHubApiBaseUrl, kPlain},
    {"token", "Access token", "A token with contents read and write on this repository", T::text,
     kRequired, "", kSecret},
}};

// In the order of ProviderKind, which of() relies on.
constexpr std::array<ProviderDescriptor, 4> kDescriptors = {{
    {ProviderKind::s3, "S3-compatible", "AWS S3, Cloudflare R2, Backblaze B2, MinIO, Wasabi",
     "Remote prefix", "Folder inside the bucket. Leave empty for the bucket root.", kS3Fields},
    {ProviderKind::webdav, "WebDAV", "Nextcloud, ownCloud, Apache mod_dav, Fastmail Files",
     "Remote folder", "Folder inside the WebDAV root. Leave empty for the root.", kWebDavFields},
    {ProviderKind::sftp, "SFTP", "Any SSH server, with a password or a private key",
     "Remote folder", "Folder inside the base path. Leave empty for the base path.", kSftpFields},
    {ProviderKind::github, "GitHub", "A repository branch, one commit per sync",
     "Repository folder", "Folder inside the repo. Leave empty for the repo root.", kGitHubFields},
}};

static_assert([] {
    for (std::size_t i = 0; i < kDescriptors.size(); ++i) {
        if (static_cast<std::size_t>(kDescriptors[i].kind) != i)
            return false;
    }
    return kDescriptors.size() == kProviderKindNames.size();
}());

std::vector<ProviderField> fieldsWhere(std::span<const ProviderField> fields, bool secret) {
    std::vector<ProviderField> out;
    std::copy_if(fields.begin(), fields.end(), std::back_inserter(out),
                 [secret](const ProviderField& f) { return f.secret == secret; });
    return out;
}

}  // namespace

const ProviderDescriptor& ProviderDescriptor::of(ProviderKind kind) {
    return kDescriptors[static_cast<std::size_t>(kind)];
}

std::span<const ProviderDescriptor> ProviderDescriptor::all() {
    return kDescriptors;
}

std::vector<ProviderField> ProviderDescriptor::settingFields() const {
    return fieldsWhere(fields, false);
}

std::vector<ProviderField> ProviderDescriptor::secretFields() const {
    return fieldsWhere(fields, true);
}

std::string ProviderDescriptor::subtitleOf(
    const std::function<std::string_view(std::string_view)>& valueOf) const {
    constexpr std::string_view kDot = " \xC2\xB7 ";  // space, U+00B7 middle dot, space
    std::string line;
    const auto add = [&line](std::string_view part) { line.append(part); };
    switch (kind) {
        case ProviderKind::s3: {
            add(valueOf("endpoint"));
            const std::string_view port = valueOf("port");
            if (!port.empty()) {
                add(":");
                add(port);
            }
            add(kDot);
            add(valueOf("bucket"));
            break;
        }
        case ProviderKind::webdav:
            add(valueOf("baseUrl"));
            add(kDot);
            add(valueOf("username"));
            break;
        case ProviderKind::sftp:
            // The colon stays when the port is empty; the base path follows
            // the port directly, as it normally begins with "/".
            add(valueOf("username"));
            add("@");
            add(valueOf("host"));
            add(":");
            add(valueOf("port"));
            add(valueOf("basePath"));
            break;
        case ProviderKind::github:
            add(valueOf("owner"));
            add("/");
            add(valueOf("repo"));
            add(kDot);
            add(valueOf("branch"));
            break;
    }
    return line;
}

}  // namespace wendlemark
