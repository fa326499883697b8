// The name of the operating system the application runs on, as the update
// manifest keys its installers and the diagnostics report names the system.
#pragma once

#include <string_view>

namespace wendlemark {

constexpr std::string_view platformKey() {
#if defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

}  // namespace wendlemark
