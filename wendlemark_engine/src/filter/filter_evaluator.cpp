#include "filter/filter_evaluator.h"

#include <string>
#include <utility>

#include "filter/glob.h"

namespace wendlemark {
namespace {

// The verdict of one rule's size and time bounds on one file.
enum class MetadataMatch { matches, noMatch, unknown };

MetadataMatch judgeMetadata(const FilterRule& rule, std::optional<std::int64_t> modifiedMs,
                            std::int64_t size) {
    if (rule.minSizeBytes() && size < *rule.minSizeBytes())
        return MetadataMatch::noMatch;
    if (rule.maxSizeBytes() && size > *rule.maxSizeBytes())
        return MetadataMatch::noMatch;
    if (rule.modifiedAfterMs()) {
        if (!modifiedMs)
            return MetadataMatch::unknown;
        if (*modifiedMs < *rule.modifiedAfterMs())
            return MetadataMatch::noMatch;
    }
    if (rule.modifiedBeforeMs()) {
        if (!modifiedMs)
            return MetadataMatch::unknown;
        if (*modifiedMs > *rule.modifiedBeforeMs())
            return MetadataMatch::noMatch;
    }
    return MetadataMatch::matches;
}

std::string_view lastSegment(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

struct CompiledRule {
    explicit CompiledRule(const FilterRule& r)
        : rule(&r), glob(r.pattern()), lastSegmentOnly(r.pattern().find('/') == std::string::npos) {
        if (r.pattern().ends_with("/**"))
            dirPrefix = r.pattern().substr(0, r.pattern().size() - 3);
    }

    // The prefix of a pattern ending in "/**" names the folder itself and is
    // compared as plain text, not as a glob. name is the path's last segment.
    bool matches(std::string_view path, std::string_view name) const noexcept {
        if (dirPrefix && path == *dirPrefix)
            return true;
        return glob.matches(lastSegmentOnly ? name : path);
    }

    const FilterRule* rule;
    Glob glob;
    bool lastSegmentOnly;
    std::optional<std::string> dirPrefix;
};

}  // namespace

class FilterEvaluator::Impl {
public:
    explicit Impl(std::vector<FilterRule> rules) : rules_(std::move(rules)) {
        // Disabled rules are compiled as well; they are only left out of the
        // lists that the two tests walk.
        compiled_.reserve(rules_.size());
        for (const FilterRule& rule : rules_)
            compiled_.emplace_back(rule);
        for (const CompiledRule& c : compiled_) {
            const FilterRule& rule = *c.rule;
            if (!rule.enabled())
                continue;
            if (rule.target() != FilterTarget::folders) {
                fileRules_.push_back(&c);
                if (rule.action() == FilterAction::include)
                    whitelist_ = true;
            }
            if (rule.target() != FilterTarget::files && !rule.hasMetadataPredicates()) {
                folderRules_.push_back(&c);
            }
        }
    }

    bool includes(std::string_view relPath, std::optional<std::int64_t> modifiedMs,
                  std::int64_t size) const {
        const std::string_view name = lastSegment(relPath);
        bool undecidable = false;
        for (const CompiledRule* c : fileRules_) {
            if (!c->matches(relPath, name))
                continue;
            switch (judgeMetadata(*c->rule, modifiedMs, size)) {
                case MetadataMatch::matches:
                    return c->rule->action() == FilterAction::include;
                case MetadataMatch::noMatch:
                    break;
                case MetadataMatch::unknown:
                    undecidable = true;
                    break;
            }
        }
        // A rule that could not be judged never leaves a file out.
        if (undecidable)
            return true;
        return !whitelist_;
    }

    // The first enabled folder rule without bounds that matches decides.
    const FilterRule* matchingRule(std::string_view relDir) const {
        const std::string_view name = lastSegment(relDir);
        for (const CompiledRule* c : folderRules_) {
            if (c->matches(relDir, name))
                return c->rule;
        }
        return nullptr;
    }

private:
    // The rules are owned here, so the compiled rules can point at them.
    std::vector<FilterRule> rules_;
    std::vector<CompiledRule> compiled_;
    // In list order: the enabled rules for files, and those that can decide a folder.
    std::vector<const CompiledRule*> fileRules_;
    std::vector<const CompiledRule*> folderRules_;
    // An enabled include rule for files turns the list into a whitelist.
    bool whitelist_ = false;
};

FilterEvaluator::FilterEvaluator(std::vector<FilterRule> rules)
    : impl_(std::make_shared<const Impl>(std::move(rules))) {}
FilterEvaluator::~FilterEvaluator() = default;
FilterEvaluator::FilterEvaluator(const FilterEvaluator&) = default;
FilterEvaluator& FilterEvaluator::operator=(const FilterEvaluator&) = default;
// A moved-from evaluator keeps sharing the same rules, so it stays usable.
FilterEvaluator::FilterEvaluator(FilterEvaluator&& other) noexcept : impl_(other.impl_) {}
FilterEvaluator& FilterEvaluator::operator=(FilterEvaluator&& other) noexcept {
    impl_ = other.impl_;
    return *this;
}

bool FilterEvaluator::includes(std::string_view relPath, std::optional<std::int64_t> modifiedMs,
                               std::int64_t size) const {
    return impl_->includes(relPath, modifiedMs, size);
}

bool FilterEvaluator::explicitlyExcludesDirectory(std::string_view relDir) const {
    const FilterRule* rule = impl_->matchingRule(relDir);
    return rule && rule->action() == FilterAction::exclude;
}

const FilterRule* FilterEvaluator::matchingRule(std::string_view relDir) const {
    return impl_->matchingRule(relDir);
}

}  // namespace wendlemark
