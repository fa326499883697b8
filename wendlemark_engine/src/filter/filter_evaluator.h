#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "filter/filter_rule.h"

namespace wendlemark {

// Decides, for one run, which files take part and which folders are not
// entered. Built once per run from the pairing's rules; immutable afterwards
// and safe to share between threads.
class FilterEvaluator {
public:
    explicit FilterEvaluator(std::vector<FilterRule> rules = {});
    ~FilterEvaluator();
    FilterEvaluator(const FilterEvaluator&);
    FilterEvaluator& operator=(const FilterEvaluator&);
    FilterEvaluator(FilterEvaluator&&) noexcept;
    FilterEvaluator& operator=(FilterEvaluator&&) noexcept;

    // Whether a file takes part. modifiedMs is absent for a remote entry
    // without a time.
    bool includes(std::string_view relPath, std::optional<std::int64_t> modifiedMs,
                  std::int64_t size) const;

    // Whether a folder is excluded by an explicit exclude rule.
    bool explicitlyExcludesDirectory(std::string_view relDir) const;

    // The rule that decides a folder, or none.
    const FilterRule* matchingRule(std::string_view relDir) const;

    class Impl;

private:
    std::shared_ptr<const Impl> impl_;
};

}  // namespace wendlemark
