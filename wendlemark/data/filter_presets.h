// Fixed rule collections that spare the user from typing common exclusions.
#pragma once

#include <string>
#include <vector>

#include "filter/filter_rule.h"

namespace wendlemark {

// A named group of rules the rule editor offers to add in one go. The name is
// the preset's identifier; screens show the catalogue's label for it.
struct FilterPreset {
    std::string name;
    std::vector<FilterRule> rules;
};

// The presets in the order the editor lists them: "Hidden files", "Temporary
// files", "System files", "Git repositories", "Recycle bin". Built on first
// use; never changes afterwards.
const std::vector<FilterPreset>& filterPresets();

// The four rules every new pairing starts with, in stored order.
const std::vector<FilterRule>& recommendedFilterRules();

}  // namespace wendlemark
