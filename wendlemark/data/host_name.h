#pragma once

#include <string>

namespace wendlemark {

// The machine's host name as the operating system reports it now; the default
// device name. "localhost" in the unlikely case that the system gives none.
std::string hostName();

}  // namespace wendlemark
