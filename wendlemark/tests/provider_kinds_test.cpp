#include "data/provider_kinds.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/field_values.h"

namespace wendlemark {
namespace {

std::vector<std::string> idsOf(const std::vector<ProviderField>& fields) {
    std::vector<std::string> ids;
    for (const auto& f : fields)
        ids.emplace_back(f.id);
    return ids;
}

std::vector<std::string> idsOf(std::span<const ProviderField> fields) {
    return idsOf(std::vector<ProviderField>(fields.begin(), fields.end()));
}

TEST(ProviderKindsTest, KindsAndFieldTypesKeepTheirStoredNamesAndOrder) {
    EXPECT_EQ(toName(ProviderKind::s3), "s3");
    EXPECT_EQ(toName(ProviderKind::github), "github");
    EXPECT_EQ(providerKindFromName("webdav"), ProviderKind::webdav);
    EXPECT_EQ(providerKindFromName("SFTP"), std::nullopt);

    const ProviderFieldType types[] = {ProviderFieldType::text, ProviderFieldType::number,
                                       ProviderFieldType::boolean, ProviderFieldType::multiline};
    const char* names[] = {"text", "number", "boolean", "multiline"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<int>(types[i]), i);
        EXPECT_EQ(toName(types[i]), names[i]);
        EXPECT_EQ(providerFieldTypeFromName(names[i]), types[i]);
    }
    EXPECT_EQ(providerFieldTypeFromName("bool"), std::nullopt);
}

TEST(ProviderKindsTest, EveryKindHasItsDescriptorInListOrder) {
    const auto all = ProviderDescriptor::all();
    ASSERT_EQ(all.size(), 4u);
    const ProviderKind order[] = {ProviderKind::s3, ProviderKind::webdav, ProviderKind::sftp,
                                  ProviderKind::github};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].kind, order[i]);
        EXPECT_EQ(&ProviderDescriptor::of(order[i]), &all[i]);
    }
}

TEST(ProviderKindsTest, DescriptorTexts) {
    struct Row {
        ProviderKind kind;
        const char* kindTitle;
        const char* tagline;
        const char* prefixLabel;
        const char* prefixHelper;
    };
    const Row rows[] = {
        {ProviderKind::s3, "S3-compatible", "AWS S3, Cloudflare R2, Backblaze B2, MinIO, Wasabi",
         "Remote prefix", "Folder inside the bucket. Leave empty for the bucket root."},
        {ProviderKind::webdav, "WebDAV", "Nextcloud, ownCloud, Apache mod_dav, Fastmail Files",
         "Remote folder", "Folder inside the WebDAV root. Leave empty for the root."},
        {ProviderKind::sftp, "SFTP", "Any SSH server, with a password or a private key",
         "Remote folder", "Folder inside the base path. Leave empty for the base path."},
        {ProviderKind::github, "GitHub", "A repository branch, one commit per sync",
         "Repository folder", "Folder inside the repo. Leave empty for the repo root."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(toName(row.kind)));
        const auto& d = ProviderDescriptor::of(row.kind);
        EXPECT_EQ(d.kindTitle, row.kindTitle);
        EXPECT_EQ(d.tagline, row.tagline);
        EXPECT_EQ(d.prefixLabel, row.prefixLabel);
        EXPECT_EQ(d.prefixHelper, row.prefixHelper);
    }
}

TEST(ProviderKindsTest, FieldsOfEveryKind) {
    using T = ProviderFieldType;
    struct Row {
        ProviderKind kind;
        const char* id;
        const char* label;
        std::optional<std::string_view> helper;
        ProviderFieldType type;
        bool required;
        const char* defaultValue;
        bool secret;
    };
    const auto none = std::nullopt;
    const Row rows[] = {
        {ProviderKind::s3, "endpoint", "Endpoint", "Host only, for example s3.amazonaws.com",
         T::text, true, "", false},
        {ProviderKind::s3, "port", "Port", "Leave empty for the protocol default", T::number, false,
         "", false},
        {ProviderKind::s3, "useSsl", "Use HTTPS", none, T::boolean, true, "true", false},
        {ProviderKind::s3, "region", "Region", none, T::text, true, "us-east-1", false},
        {ProviderKind::s3, "bucket", "Bucket", none, T::text, true, "", false},
        {ProviderKind::s3, "accessKey", "Access key", none, T::text, true, "", true},
        {ProviderKind::s3, "secretKey", "Secret key", none, T::text, true, "", true},
        {ProviderKind::webdav, "baseUrl", "Server URL",
         "For Nextcloud: https://host/remote.php/dav/files/you", T::text, true, "", false},
        {ProviderKind::webdav, "username", "Username", none, T::text, true, "", false},
        {ProviderKind::webdav, "password", "Password", none, T::text, true, "", true},
        {ProviderKind::sftp, "host", "Host", none, T::text, true, "", false},
        {ProviderKind::sftp, "port", "Port", none, T::number, true, "22", false},
        {ProviderKind::sftp, "username", "Username", none, T::text, true, "", false},
        {ProviderKind::sftp, "basePath", "Base path",
         "Absolute path on the server, for example /home/you", T::text, true, "/", false},
        {ProviderKind::sftp, "password", "Password", "Leave empty when using a private key",
         T::text, false, "", true},
        {ProviderKind::sftp, "privateKey", "Private key",
         "Paste an OpenSSH private key, not a path to one", T::multiline, false, "", true},
        {ProviderKind::sftp, "privateKeyPassphrase", "Key passphrase", none, T::text, false, "",
         true},
        {ProviderKind::github, "owner", "Owner", "User or org", T::text, true, "", false},
        {ProviderKind::github, "repo", "Repository", none, T::text, true, "", false},
        {ProviderKind::github, "branch", "Branch", none, T::text, true, "main", false},
        {ProviderKind::github, "apiBaseUrl", "API base URL",
         "Change this for GitHub Enterprise or a compatible host", T::text, true,
         "https://api.github.com", false},
        {ProviderKind::github, "token", "Access token",
         "A token with contents read and write on this repository", T::text, true, "", true},
    };

    std::map<ProviderKind, std::size_t> seen;
    for (const auto& row : rows) {
        const auto& fields = ProviderDescriptor::of(row.kind).fields;
        const std::size_t index = seen[row.kind]++;
        SCOPED_TRACE(std::string(toName(row.kind)) + "." + row.id);
        ASSERT_LT(index, fields.size());
        const ProviderField& f = fields[index];
        EXPECT_EQ(f.id, row.id);
        EXPECT_EQ(f.label, row.label);
        EXPECT_EQ(f.helper, row.helper);
        EXPECT_EQ(f.type, row.type);
        EXPECT_EQ(f.required, row.required);
        EXPECT_EQ(f.defaultValue, row.defaultValue);
        EXPECT_EQ(f.secret, row.secret);
    }
    // No descriptor has a field the table does not list.
    for (const auto& d : ProviderDescriptor::all()) {
        EXPECT_EQ(d.fields.size(), seen[d.kind]) << toName(d.kind);
    }
}

TEST(ProviderKindsTest, SettingAndSecretFieldsSplitInDescriptorOrder) {
    struct Row {
        ProviderKind kind;
        std::vector<std::string> settings;
        std::vector<std::string> secrets;
    };
    const Row rows[] = {
        {ProviderKind::s3,
         {"endpoint", "port", "useSsl", "region", "bucket"},
         {"accessKey", "secretKey"}},
        {ProviderKind::webdav, {"baseUrl", "username"}, {"password"}},
        {ProviderKind::sftp,
         {"host", "port", "username", "basePath"},
         {"password", "privateKey", "privateKeyPassphrase"}},
        {ProviderKind::github, {"owner", "repo", "branch", "apiBaseUrl"}, {"token"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(toName(row.kind)));
        const auto& d = ProviderDescriptor::of(row.kind);
        EXPECT_EQ(idsOf(d.settingFields()), row.settings);
        EXPECT_EQ(idsOf(d.secretFields()), row.secrets);
        for (const auto& f : d.settingFields())
            EXPECT_FALSE(f.secret);
        for (const auto& f : d.secretFields())
            EXPECT_TRUE(f.secret);
    }
    // The fields themselves keep the full order.
    EXPECT_EQ(idsOf(ProviderDescriptor::of(ProviderKind::webdav).fields),
              (std::vector<std::string>{"baseUrl", "username", "password"}));
}

TEST(ProviderKindsTest, SubtitleOfEveryKind) {
    using Settings = std::map<std::string, std::string>;
    const std::string dot = " \xC2\xB7 ";
    struct Row {
        ProviderKind kind;
        Settings settings;
        std::string expected;
    };
    const Row rows[] = {
        {ProviderKind::s3,
         {{"endpoint", "store"}, {"port", "9000"}, {"bucket", "docs"}},
         "store:9000" + dot + "docs"},
        {ProviderKind::s3, {{"endpoint", "store"}, {"bucket", "docs"}}, "store" + dot + "docs"},
        {ProviderKind::s3,
         {{"endpoint", "store"}, {"port", ""}, {"bucket", "docs"}},
         "store" + dot + "docs"},
        // Other settings and secrets that happen to be in the map never show.
        {ProviderKind::s3,
         {{"endpoint", "store"}, {"region", "eu"}, {"secretKey", "hunter2"}, {"bucket", "b"}},
         "store" + dot + "b"},
        {ProviderKind::webdav,
         {{"baseUrl", "https://h/dav/"}, {"username", "ann"}},
         "https://h/dav/" + dot + "ann"},
        {ProviderKind::webdav, {{"username", "ann"}, {"password", "pw"}}, dot + "ann"},
        {ProviderKind::sftp,
         {{"username", "me"}, {"host", "nas"}, {"port", "22"}, {"basePath", "/data"}},
         "me@nas:22/data"},
        {ProviderKind::sftp,
         {{"username", "me"}, {"host", "nas"}, {"basePath", "/data"}},
         "me@nas:/data"},
        {ProviderKind::github,
         {{"owner", "o"}, {"repo", "r"}, {"branch", "main"}},
         "o/r" + dot + "main"},
        // Nothing set: only the separators.
        {ProviderKind::s3, {}, dot},
        {ProviderKind::webdav, {}, dot},
        {ProviderKind::sftp, {}, "@:"},
        {ProviderKind::github, {}, "/" + dot},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(toName(row.kind)) + " -> " + row.expected);
        EXPECT_EQ(ProviderDescriptor::of(row.kind).subtitle(row.settings), row.expected);
    }
}

TEST(ProviderKindsTest, SubtitleReadsAnyMapOfText) {
    const FieldValues ordered{{"basePath", "/srv"}, {"host", "h"}, {"username", "u"}};
    EXPECT_EQ(ProviderDescriptor::of(ProviderKind::sftp).subtitle(ordered), "u@h:/srv");

    std::map<std::string, std::string_view> views{{"owner", "o"}, {"repo", "r"}};
    EXPECT_EQ(ProviderDescriptor::of(ProviderKind::github).subtitle(views), "o/r \xC2\xB7 ");
}

}  // namespace
}  // namespace wendlemark
