#pragma once

#include <string>
#include <string_view>

namespace wendlemark {

// The name of the temporary file a download of `name` writes beside it: the
// name with the temporary suffix (".wendlemark-tmp") appended, or, where that
// would pass the file system's 255-byte name limit, a prefix of the name (cut
// at a character boundary), "~", 16 hex digits of the name's MD5 and the same
// suffix, so that the scan still ignores it and two long names sharing a
// prefix still get different temporary files.
std::string temporaryNameFor(std::string_view name);

}  // namespace wendlemark
