#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/enum_names.h"

namespace wendlemark {

enum class FilterAction { include, exclude };
enum class FilterTarget { files, folders, both };

inline constexpr std::array<std::string_view, 2> kFilterActionNames = {"include", "exclude"};
inline constexpr std::array<std::string_view, 3> kFilterTargetNames = {"files", "folders", "both"};

constexpr std::string_view toName(FilterAction v) {
    return enumName(kFilterActionNames, v);
}
constexpr std::string_view toName(FilterTarget v) {
    return enumName(kFilterTargetNames, v);
}
inline std::optional<FilterAction> filterActionFromName(std::string_view name) {
    return enumFromName<FilterAction>(kFilterActionNames, name);
}
inline std::optional<FilterTarget> filterTargetFromName(std::string_view name) {
    return enumFromName<FilterTarget>(kFilterTargetNames, name);
}

// The texts of the rule's argument errors; the rule editor recognises them.
namespace filter_rule_messages {
inline constexpr std::string_view kUnsafePattern = "must be a safe relative glob";
inline constexpr std::string_view kFolderRuleWithPredicates =
    "folder rules cannot have metadata predicates";
inline constexpr std::string_view kInvalidRanges = "filter ranges are invalid";
}  // namespace filter_rule_messages

// The named arguments of a rule; all bounds are inclusive. Every member has
// an initializer so that designated initializers may name only some of them
// without -Wmissing-field-initializers.
struct FilterRuleOptions {
    bool enabled = true;
    std::optional<std::int64_t> minSizeBytes{};
    std::optional<std::int64_t> maxSizeBytes{};
    std::optional<std::int64_t> modifiedAfterMs{};
    std::optional<std::int64_t> modifiedBeforeMs{};
};

// One filter rule. Immutable; the constructor validates and throws
// ArgumentError (unsafe pattern, folder rule with bounds, bad ranges) or the
// glob parser's FormatError.
class FilterRule {
public:
    FilterRule(FilterAction action, std::string pattern, FilterTarget target,
               FilterRuleOptions options = {});

    FilterAction action() const noexcept { return action_; }
    const std::string& pattern() const noexcept { return pattern_; }
    FilterTarget target() const noexcept { return target_; }
    bool enabled() const noexcept { return options_.enabled; }
    const std::optional<std::int64_t>& minSizeBytes() const noexcept {
        return options_.minSizeBytes;
    }
    const std::optional<std::int64_t>& maxSizeBytes() const noexcept {
        return options_.maxSizeBytes;
    }
    const std::optional<std::int64_t>& modifiedAfterMs() const noexcept {
        return options_.modifiedAfterMs;
    }
    const std::optional<std::int64_t>& modifiedBeforeMs() const noexcept {
        return options_.modifiedBeforeMs;
    }
    const FilterRuleOptions& options() const noexcept { return options_; }
    bool hasMetadataPredicates() const noexcept {
        return options_.minSizeBytes || options_.maxSizeBytes || options_.modifiedAfterMs ||
               options_.modifiedBeforeMs;
    }

private:
    FilterAction action_;
    std::string pattern_;
    FilterTarget target_;
    FilterRuleOptions options_;
};

}  // namespace wendlemark
