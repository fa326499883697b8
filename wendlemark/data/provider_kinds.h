#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/enum_names.h"

namespace wendlemark {

// The kinds of storage an account can be; stored and keyed by name.
enum class ProviderKind { s3, webdav, sftp, github };

inline constexpr std::array<std::string_view, 4> kProviderKindNames = {"s3", "webdav", "sftp",
                                                                       "github"};

constexpr std::string_view toName(ProviderKind v) {
    return enumName(kProviderKindNames, v);
}
inline std::optional<ProviderKind> providerKindFromName(std::string_view name) {
    return enumFromName<ProviderKind>(kProviderKindNames, name);
}

// How an account field's value is entered. Every value is text all the same:
// number fields hold decimal digits, boolean fields "true" or "false",
// multiline fields a pasted block such as a private key.
enum class ProviderFieldType { text, number, boolean, multiline };

inline constexpr std::array<std::string_view, 4> kProviderFieldTypeNames = {"text", "number",
                                                                            "boolean", "multiline"};

constexpr std::string_view toName(ProviderFieldType v) {
    return enumName(kProviderFieldTypeNames, v);
}
inline std::optional<ProviderFieldType> providerFieldTypeFromName(std::string_view name) {
    return enumFromName<ProviderFieldType>(kProviderFieldTypeNames, name);
}

// The field ids of a GitHub account, which no provider package owns yet
// (the other kinds' ids are their packages' s3_fields, webdav_fields and
// sftp_fields).
namespace github_fields {
inline constexpr std::string_view kOwner = "owner";
inline constexpr std::string_view kRepo = "repo";
inline constexpr std::string_view kBranch = "branch";
inline constexpr std::string_view kApiBaseUrl = "apiBaseUrl";
inline constexpr std::string_view kToken = "token";  // secret
}  // namespace github_fields

// Defaults that are addresses of public services rather than user data.
inline constexpr std::string_view kGitHubApiBaseUrl = "https://api.github.com";
inline constexpr std::string_view kAwsS3EndpointHost = "s3.amazonaws.com";

// One input of an account form. The id is the key of the value in the
// account's settings map, or in its keychain entry when `secret` is set; it
// also keys the localized label and hint. The English texts here match the
// English catalogue, which is what the screens show.
struct ProviderField {
    std::string_view id;
    std::string_view label;
    std::optional<std::string_view> helper;
    ProviderFieldType type;
    // An empty or blank value is rejected by the form.
    bool required;
    // The input's initial value for a new account ("" when none).
    std::string_view defaultValue;
    // The value goes to the keychain, never to the settings map.
    bool secret;
};

// The constant description of one kind: display texts and the ordered fields
// from which the account form is built.
struct ProviderDescriptor {
    ProviderKind kind;
    std::string_view kindTitle;
    std::string_view tagline;
    // Label and hint of a pairing's remote-folder input for this kind.
    std::string_view prefixLabel;
    std::string_view prefixHelper;
    std::span<const ProviderField> fields;

    // The descriptor of a kind; every kind has one.
    static const ProviderDescriptor& of(ProviderKind kind);
    // All descriptors, in the order s3, webdav, sftp, github.
    static std::span<const ProviderDescriptor> all();

    // The fields kept in the settings map, in descriptor order.
    std::vector<ProviderField> settingFields() const;
    // The fields kept in the keychain, in descriptor order.
    std::vector<ProviderField> secretFields() const;

    // A one-line summary of an account for lists, built from its settings
    // (never from its secrets); an absent value counts as "". Takes any map of
    // text keyed by field id (FieldValues, std::map, ...): one with
    // find(id) and end() whose entries hold the value in `second`.
    template <typename Map>
    std::string subtitle(const Map& settings) const {
        return subtitleOf([&settings](std::string_view id) -> std::string_view {
            const auto it = settings.find(std::string(id));
            if (it == settings.end())
                return {};
            return std::string_view(it->second);
        });
    }

private:
    std::string subtitleOf(const std::function<std::string_view(std::string_view)>& valueOf) const;
};

}  // namespace wendlemark
