// The view models of the home screen's accounts and activity sections, as
// QML types of the module Wendlemark.Screens.
#pragma once

namespace wendlemark {

// Registers AccountsViewModel and ActivityViewModel; once per process.
void registerAccountsActivityTypes();

}  // namespace wendlemark
