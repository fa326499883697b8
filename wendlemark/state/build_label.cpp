#include "state/build_label.h"

#include "services/shell/product_name.h"

namespace wendlemark {

namespace {
// The one channel this application is built for.
constexpr char kReleaseChannel[] = "release";
// " · ", the middle dot in UTF-8.
constexpr char kSeparator[] = " \xC2\xB7 ";
}  // namespace

std::string buildLabelFor(const PackageInfo& package) {
    return std::string(kProductName) + " " + package.version + " (" + package.buildNumber + ")" +
           kSeparator + kReleaseChannel;
}

}  // namespace wendlemark
