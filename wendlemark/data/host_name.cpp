#include "data/host_name.h"

#include <unistd.h>

#include <array>
#include <cstring>

namespace wendlemark {

std::string hostName() {
    // POSIX allows 255 bytes; gethostname need not terminate a truncated name.
    std::array<char, 256> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0)
        return "localhost";
    buffer.back() = '\0';
    std::string name(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
    return name.empty() ? std::string("localhost") : name;
}

}  // namespace wendlemark
