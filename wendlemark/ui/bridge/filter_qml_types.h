// The QML module Wendlemark.Filters: the C++ side of the filter manager and
// the filter rule form.
#pragma once

namespace wendlemark {

// Registers the module's types for every engine created later; once.
void registerFilterQmlTypes();

}  // namespace wendlemark
