// Moving test bytes through any RemoteProvider: what the contract suite and
// the end-to-end tests use to arrange and inspect a remote side.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "model/remote_entry.h"

namespace wendlemark {
class RemoteProvider;
}

namespace wendlemark::testkit {

// Pseudo-random bytes, the same for the same seed.
std::string randomContent(std::size_t size, unsigned seed);

// Uploads `content` as `relPath` through a temporary file below `scratch`,
// checking that the source's MD5 is that of the content.
RemoteEntry uploadBytes(RemoteProvider& provider, const std::filesystem::path& scratch,
                        const std::string& relPath, const std::string& content);
// The same, with the version token a run records for that upload: read back
// from the folder's listing where the provider's uploads need that.
RemoteEntry uploadRecorded(RemoteProvider& provider, const std::filesystem::path& scratch,
                           const std::string& relPath, const std::string& content);
std::string downloadBytes(RemoteProvider& provider, const std::string& relPath);
// The listing keyed by path; a path listed twice fails the test.
std::map<std::string, RemoteEntry> listing(RemoteProvider& provider);
// Every remote file's content by path.
std::map<std::string, std::string> remoteContents(RemoteProvider& provider);

}  // namespace wendlemark::testkit
