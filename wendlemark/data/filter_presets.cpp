/*
 * Builds two fixed lists of exclusion rules, each once on first call, and hands out references
 * that stay valid until the program ends.
 */
#include "data/filter_presets.h"

namespace wendlemark {
namespace {

FilterRule excludeFiles(const char* pattern) {
    return FilterRule(FilterAction::exclude, pattern, FilterTarget::files);
}

FilterRule excludeFolders(const char* pattern) {
    return FilterRule(FilterAction::exclude, pattern, FilterTarget::folders);
}

}  // namespace

const std::vector<FilterPreset>& filterPresets() {
    static const std::vector<FilterPreset> presets = {
        {"Hidden files", {excludeFiles(".*")}},
        {"Temporary files", {excludeFiles("*.tmp"), excludeFiles("*.temp")}},
        {"System files",
         {excludeFiles(".DS_Store"), excludeFiles("Thumbs.db"), excludeFiles("desktop.ini")}},
        {"Git repositories", {excludeFolders(".git")}},
        {"Recycle bin", {excludeFolders("$RECYCLE.BIN")}},
    };
    return presets;
}

const std::vector<FilterRule>& recommendedFilterRules() {
    // Written out apart from the presets, so a change there does not reach this list. Order
    // counts: "Thumbs.db" is at index 2, so a new pairing stores it at position 2 under an id
    // ending in ":recommended:2".
    static const std::vector<FilterRule> rules = {
        excludeFolders(".git"),
        excludeFiles(".DS_Store"),
        excludeFiles("Thumbs.db"),
        excludeFiles("desktop.ini"),
    };
    return rules;
}

}  // namespace wendlemark
