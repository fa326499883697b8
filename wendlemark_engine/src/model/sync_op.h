#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/enum_names.h"

namespace wendlemark {

enum class OpKind { upload, download, deleteRemote, deleteLocal, conflict };

inline constexpr std::array<std::string_view, 5> kOpKindNames = {
    "upload", "download", "deleteRemote", "deleteLocal", "conflict"};

constexpr std::string_view toName(OpKind v) {
    return enumName(kOpKindNames, v);
}
inline std::optional<OpKind> opKindFromName(std::string_view name) {
    return enumFromName<OpKind>(kOpKindNames, name);
}

constexpr bool isDelete(OpKind kind) {
    return kind == OpKind::deleteRemote || kind == OpKind::deleteLocal;
}

// One planned operation.
struct SyncOp {
    OpKind kind = OpKind::upload;
    std::string relPath;
    // Bytes the operation is expected to move: local size for an upload, remote
    // size for a download, 0 for a delete, both sizes for a conflict.
    std::int64_t sizeBytes = 0;
    std::optional<std::string> conflictRelPath;  // only for conflicts: the copy's path
};

}  // namespace wendlemark
