#include "util/local_file.h"

#include <unistd.h>

#include <cerrno>

#include "util/errors.h"

namespace wendlemark {

bool removeLocalFile(const std::string& path) {
    // unlink, not std::filesystem::remove: the latter also removes an empty
    // folder that happens to stand where a file was expected.
    if (::unlink(path.c_str()) == 0) return true;
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return false;
    throwFileSystemError("Cannot delete file", path, err);
}

}  // namespace wendlemark
