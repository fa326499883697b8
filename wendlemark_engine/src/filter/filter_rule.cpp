/*
 * Checks a filter rule while it is being constructed, so that code using the rule need not check
 * its pattern or bounds again. The pattern's path form is tested first, then its glob syntax, then
 * the bounds, and the first failure throws.
 */
#include "filter/filter_rule.h"

#include <utility>

#include "filter/glob.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// Not empty, not absolute, no NUL and no ".." segment. "." and empty
// segments are harmless in a pattern and stay allowed.
bool isSafeRelativeGlob(std::string_view pattern) {
    if (pattern.empty() || pattern.front() == '/')
        return false;
    if (pattern.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // Compares whole segments: "a/../b" fails at its second segment, while "a..b" passes.
    for (;;) {
        const std::size_t slash = pattern.find('/', start);
        const std::string_view segment = pattern.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (segment == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

bool isNegative(const std::optional<std::int64_t>& bound) {
    return bound && *bound < 0;
}

}  // namespace

FilterRule::FilterRule(FilterAction action, std::string pattern, FilterTarget target,
                       FilterRuleOptions options)
    : action_(action), pattern_(std::move(pattern)), target_(target), options_(options) {
    using namespace filter_rule_messages;
    if (!isSafeRelativeGlob(pattern_)) {
        throw ArgumentError(std::string(kUnsafePattern), "pattern", pattern_);
    }
    // The parsed glob is discarded; building it here makes bad syntax fail now, not when an
    // evaluator compiles the rule.
    static_cast<void>(Glob(pattern_));  // throws FormatError
    // Folder matching skips rules with bounds, so such a rule could never take effect.
    if (target_ == FilterTarget::folders && hasMetadataPredicates()) {
        throw ArgumentError(std::string(kFolderRuleWithPredicates));
    }
    const auto& o = options_;
    // Equal bounds are allowed: minimum and maximum 5 accept exactly size 5, while 10 and 5 throw.
    if (isNegative(o.minSizeBytes) || isNegative(o.maxSizeBytes) || isNegative(o.modifiedAfterMs) ||
        isNegative(o.modifiedBeforeMs) ||
        (o.minSizeBytes && o.maxSizeBytes && *o.minSizeBytes > *o.maxSizeBytes) ||
        (o.modifiedAfterMs && o.modifiedBeforeMs && *o.modifiedAfterMs > *o.modifiedBeforeMs)) {
        throw ArgumentError(std::string(kInvalidRanges));
    }
}

}  // namespace wendlemark
