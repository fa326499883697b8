#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "util/enum_names.h"

namespace wendlemark {

// The kinds of storage an account can be; stored and keyed by name.
enum class ProviderKind { s3, webdav, sftp, github };

inline constexpr std::array<std::string_view, 4> kProviderKindNames = {"s3", "webdav", "sftp",
                                                                       "github"};

constexpr std::string_view toName(ProviderKind v) { return enumName(kProviderKindNames, v); }
inline std::optional<ProviderKind> providerKindFromName(std::string_view name) {
    return enumFromName<ProviderKind>(kProviderKindNames, name);
}

}  // namespace wendlemark
