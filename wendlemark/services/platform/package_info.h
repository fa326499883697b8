// The platform's package information of the running application: what the
// installed package says its version and build are. The host supplies it.
#pragma once

#include <QFuture>
#include <functional>
#include <string>

namespace wendlemark {

struct PackageInfo {
    // "2.0.1"
    std::string version;
    // "15"
    std::string buildNumber;
};

// Asks the platform afresh at each call; answers on the main thread.
using PackageInfoReader = std::function<QFuture<PackageInfo>()>;

}  // namespace wendlemark
