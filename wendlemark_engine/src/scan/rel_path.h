// Relative paths are the engine's only names for files: "/"-separated,
// relative to the pairing root locally and to the remote root remotely.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wendlemark {

// Limits beyond which a path is refused: no file system holds a longer
// path, and a storage that reports deeper folders is walking in circles (a
// folder that lists itself as its own child).
inline constexpr std::size_t kMaxRelPathBytes = 4096;
inline constexpr std::size_t kMaxRelPathFolders = 256;

// Whether a relative path is safe to join below a root: not empty, no
// leading "/", no "\", no NUL (a file name cannot hold one; every file call
// would cut the name there), and no empty, "." or ".." segment when split
// at "/"; at most kMaxRelPathBytes long and at most kMaxRelPathFolders
// folders deep. A doubled or trailing "/" is therefore unsafe; names that
// merely contain dots ("...", ".hidden") are safe.
bool isSafeRelPath(std::string_view relPath) noexcept;

// The local path of a relative path inside a local root: the root joined with
// the path's "/"-separated segments, empty segments skipped. Pure: it touches
// no file and checks nothing, so callers pass paths that isSafeRelPath
// accepts or that came from the local scan.
std::string localPathFor(std::string_view root, std::string_view relPath);

}  // namespace wendlemark
