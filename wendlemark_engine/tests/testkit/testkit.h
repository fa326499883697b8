// Helpers for tests: temporary folders and small file utilities.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace wendlemark {
class LocalReadFile;
}

namespace wendlemark::testkit {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }

private:
    std::filesystem::path path_;
};

// Writes a file (creating its parent folders) with the given content.
void writeFile(const std::filesystem::path& path, std::string_view content);
std::string readFile(const std::filesystem::path& path);

// Reads an environment variable; empty when unset.
std::string env(const char* name);

// Root ignores permission bits, so a permission test runs its body as
// "nobody". As root: runs the current test again in a child process as that
// user, judges the child's outcome here and answers false. As any other
// user: answers true, and the body runs in this process.
bool runBodyUnprivileged();

// The file at `path` opened for reading the way a run opens it: below its
// folder, never through a link. Throws FileSystemError.
std::shared_ptr<const LocalReadFile> openForRead(const std::filesystem::path& path);
// md5OfFile of the file at `path`.
std::string md5OfPath(const std::filesystem::path& path);

// A name for a remote folder of the running test's own: `tag`, the test's
// suite and name, the process and a counter, in plain ASCII (letters,
// digits, "-", "_", "."), so that it needs no encoding anywhere and test
// processes may share a server.
std::string testFolderName(std::string_view tag);

}  // namespace wendlemark::testkit
