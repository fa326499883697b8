/*
 * Holds the constant tables that describe each kind of storage account and answers questions from
 * them. One field table per kind feeds a row of kDescriptors, which of() indexes by the enum value
 * and all() exposes whole. The setting and secret lists are filtered from the same table by the
 * secret flag, so a field's row alone decides where its value is kept. The summary line is put
 * together per kind from values fetched through a lookup function.
 */
#include "data/provider_kinds.h"

#include <algorithm>

#include "s3/s3_fields.h"
#include "sftp/sftp_fields.h"
#include "webdav/webdav_fields.h"

namespace wendlemark {
namespace {

using T = ProviderFieldType;
// Names for the two bools of a ProviderField row. Both are plain bool, so swapping them in a row
// would still compile and could send a secret to the settings map.
constexpr bool kRequired = true;
constexpr bool kOptional = false;
constexpr bool kSecret = true;
constexpr bool kPlain = false;

constexpr std::string_view kS3EndpointHelper = "Host only, for example s3.amazonaws.com";
// Ties the host spelled out in the helper text to the shared constant: changing only one of them
// stops the build.
static_assert(kS3EndpointHelper.ends_with(kAwsS3EndpointHost));

// The size must match the number of rows: an extra row fails to compile, but a missing one leaves
// a blank field with an empty id at the end.
constexpr std::array<ProviderField, 7> kS3Fields = {{
    {s3_fields::kEndpoint, "Endpoint", kS3EndpointHelper, T::text, kRequired, "", kPlain},
    {s3_fields::kPort, "Port", "Leave empty for the protocol default", T::number, kOptional, "",
     kPlain},
    {s3_fields::kUseSsl, "Use HTTPS", std::nullopt, T::boolean, kRequired, "true", kPlain},
    {s3_fields::kRegion, "Region", std::nullopt, T::text, kRequired, "us-east-1", kPlain},
    {s3_fields::kBucket, "Bucket", std::nullopt, T::text, kRequired, "", kPlain},
    {s3_fields::kAccessKey, "Access key", std::nullopt, T::text, kRequired, "", kSecret},
    {s3_fields::kSecretKey, "Secret key", std::nullopt, T::text, kRequired, "", kSecret},
}};

constexpr std::array<ProviderField, 3> kWebDavFields = {{
    {webdav_fields::kBaseUrl, "Server URL", "For Nextcloud: https://host/remote.php/dav/files/you",
     T::text, kRequired, "", kPlain},
    {webdav_fields::kUsername, "Username", std::nullopt, T::text, kRequired, "", kPlain},
    {webdav_fields::kPassword, "Password", std::nullopt, T::text, kRequired, "", kSecret},
}};

// Unlike the S3 port, which may stay empty, this port is required and starts as "22".
constexpr std::array<ProviderField, 7> kSftpFields = {{
    {sftp_fields::kHost, "Host", std::nullopt, T::text, kRequired, "", kPlain},
    {sftp_fields::kPort, "Port", std::nullopt, T::number, kRequired, "22", kPlain},
    {sftp_fields::kUsername, "Username", std::nullopt, T::text, kRequired, "", kPlain},
    {sftp_fields::kBasePath, "Base path", "Absolute path on the server, for example /home/you",
     T::text, kRequired, "/", kPlain},
    // Password and key are each optional; that one of them is given is the
    // form's and the SFTP configuration's rule.
    {sftp_fields::kPassword, "Password", "Leave empty when using a private key", T::text, kOptional,
     "", kSecret},
    {sftp_fields::kPrivateKey, "Private key", "Paste an OpenSSH private key, not a path to one",
     T::multiline, kOptional, "", kSecret},
    {sftp_fields::kPrivateKeyPassphrase, "Key passphrase", std::nullopt, T::text, kOptional, "",
     kSecret},
}};

// The API base URL is required but prefilled; of these fields only the token goes to the keychain.
constexpr std::array<ProviderField, 5> kGitHubFields = {{
    {github_fields::kOwner, "Owner", "User or org", T::text, kRequired, "", kPlain},
    {github_fields::kRepo, "Repository", std::nullopt, T::text, kRequired, "", kPlain},
    {github_fields::kBranch, "Branch", std::nullopt, T::text, kRequired, "main", kPlain},
    {github_fields::kApiBaseUrl, "API base URL",
     "Change this for GitHub Enterprise or a compatible host", T::text, kRequired,
     kGitHubApiBaseUrl, kPlain},
    {github_fields::kToken, "Access token",
     "A token with contents read and write on this repository", T::text, kRequired, "", kSecret},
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

// Checks at compile time that each row sits at the index of its enum value. With the webdav and
// sftp rows swapped, index 1 would hold value 2 and the build would stop.
static_assert([] {
    for (std::size_t i = 0; i < kDescriptors.size(); ++i) {
        if (static_cast<std::size_t>(kDescriptors[i].kind) != i)
            return false;
    }
    // Also catches a kind that was given a name but no descriptor.
    return kDescriptors.size() == kProviderKindNames.size();
}());

// Keeps the table's order. The copied fields hold views of constant text, so they stay valid after
// the vector they came in is gone.
std::vector<ProviderField> fieldsWhere(std::span<const ProviderField> fields, bool secret) {
    std::vector<ProviderField> out;
    std::copy_if(fields.begin(), fields.end(), std::back_inserter(out),
                 [secret](const ProviderField& f) { return f.secret == secret; });
    return out;
}

}  // namespace

const ProviderDescriptor& ProviderDescriptor::of(ProviderKind kind) {
    // The index is not range-checked, so kind must be one of the enumerators.
    return kDescriptors[static_cast<std::size_t>(kind)];
}

std::span<const ProviderDescriptor> ProviderDescriptor::all() {
    return kDescriptors;
}

// This list and secretFields() split the table without overlap: for SFTP, four settings here and
// three secrets there.
std::vector<ProviderField> ProviderDescriptor::settingFields() const {
    return fieldsWhere(fields, false);
}

std::vector<ProviderField> ProviderDescriptor::secretFields() const {
    return fieldsWhere(fields, true);
}

// Takes a lookup function instead of a map, so this code stays out of the header's template. Each
// returned view is copied into the line, so it need only last until then.
std::string ProviderDescriptor::subtitleOf(
    const std::function<std::string_view(std::string_view)>& valueOf) const {
    // Written as UTF-8 bytes, so the result does not depend on the encoding of the source.
    constexpr std::string_view kDot = " \xC2\xB7 ";  // space, U+00B7 middle dot, space
    std::string line;
    const auto add = [&line](std::string_view part) { line.append(part); };
    switch (kind) {
        case ProviderKind::s3: {
            add(valueOf(s3_fields::kEndpoint));
            const std::string_view port = valueOf(s3_fields::kPort);
            // Endpoint "nas.local", port "9000" and bucket "photos" give "nas.local:9000 ·
            // photos"; with an empty port the colon goes too.
            if (!port.empty()) {
                add(":");
                add(port);
            }
            add(kDot);
            add(valueOf(s3_fields::kBucket));
            break;
        }
        case ProviderKind::webdav:
            add(valueOf(webdav_fields::kBaseUrl));
            add(kDot);
            add(valueOf(webdav_fields::kUsername));
            break;
        case ProviderKind::sftp:
            // The colon stays when the port is empty; the base path follows
            // the port directly, as it normally begins with "/".
            add(valueOf(sftp_fields::kUsername));
            // User "me", host "nas", port "22" and path "/home/me" give "me@nas:22/home/me".
            add("@");
            add(valueOf(sftp_fields::kHost));
            add(":");
            add(valueOf(sftp_fields::kPort));
            add(valueOf(sftp_fields::kBasePath));
            break;
        case ProviderKind::github:
            // Owner "acme", repository "site" and branch "main" give "acme/site · main".
            add(valueOf(github_fields::kOwner));
            add("/");
            add(valueOf(github_fields::kRepo));
            add(kDot);
            add(valueOf(github_fields::kBranch));
            break;
    }
    return line;
}

}  // namespace wendlemark
