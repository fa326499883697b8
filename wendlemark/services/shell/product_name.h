#pragma once

namespace wendlemark {

// The product's name where the system shows it as a name rather than as a
// translated message: the tray icon's tool tip, the sender of notifications.
inline constexpr char kProductName[] = "Wendlemark";

}  // namespace wendlemark
