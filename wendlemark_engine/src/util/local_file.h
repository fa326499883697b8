#pragma once

#include <string>

namespace wendlemark {

// Removes one file (or a symbolic link itself, never its target). A folder is
// never removed, also when it is empty: that fails with FileSystemError, as
// does any other failure. Returns false when there was nothing to remove
// (the path or one of its parents is missing), which callers that delete
// count as success.
bool removeLocalFile(const std::string& path);

}  // namespace wendlemark
