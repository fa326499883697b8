#pragma once

#include <string>

#include "services/platform/package_info.h"

namespace wendlemark {

// "Wendlemark 2.0.1 (15) · release": the product name with the version and
// the build number, then the channel, joined by a middle dot (U+00B7).
std::string buildLabelFor(const PackageInfo& package);

}  // namespace wendlemark
