/*
 * Compiles a list of filter rules once, then answers two questions from it: does a file take part,
 * and which rule decides a folder. Rules are tried in list order and the first enabled one that
 * applies wins, so reordering them changes results. Files are judged by pattern, size and time,
 * folders by pattern alone. The evaluator is a thin handle on a shared const Impl, so copying one
 * does not compile the rules again.
 */
#include "filter/filter_evaluator.h"

#include <string>
#include <utility>

#include "filter/glob.h"

namespace wendlemark {
namespace {

// The verdict of one rule's size and time bounds on one file.
enum class MetadataMatch { matches, noMatch, unknown };

// Size is checked before time, so a file without a time can still be a definite noMatch on its
// size. A value equal to a bound passes: with a minimum of 100, size 100 passes and 99 does not.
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
    // A pattern without "/" is tried on the last segment only, so "*.tmp" matches "a/b/x.tmp"; one
    // with "/" must match the whole path.
    explicit CompiledRule(const FilterRule& r)
        : rule(&r), glob(r.pattern()), lastSegmentOnly(r.pattern().find('/') == std::string::npos) {
        if (r.pattern().ends_with("/**"))
            dirPrefix = r.pattern().substr(0, r.pattern().size() - 3);
    }

    // The prefix of a pattern ending in "/**" names the folder itself and is
    // compared as plain text, not as a glob.
    bool matches(std::string_view path) const noexcept {
        if (dirPrefix && path == *dirPrefix)
            return true;
        return glob.matches(lastSegmentOnly ? lastSegment(path) : path);
    }

    // Points into Impl's rules_, so that vector must not grow or be replaced once the rules are
    // compiled.
    const FilterRule* rule;
    Glob glob;
    bool lastSegmentOnly;
    std::optional<std::string> dirPrefix;
};

}  // namespace

class FilterEvaluator::Impl {
public:
    explicit Impl(std::vector<FilterRule> rules) : rules_(std::move(rules)) {
        compiled_.reserve(rules_.size());
        for (const FilterRule& rule : rules_) {
            compiled_.emplace_back(rule);
            if (rule.enabled() && rule.action() == FilterAction::include &&
                rule.target() != FilterTarget::folders) {
                // Rules that are disabled or for folders only do not count here; otherwise a lone
                // folder include would drop every file.
                whitelist_ = true;
            }
        }
    }

    bool includes(std::string_view relPath, std::optional<std::int64_t> modifiedMs,
                  std::int64_t size) const {
        bool undecidable = false;
        for (const CompiledRule& c : compiled_) {
            const FilterRule& rule = *c.rule;
            if (!rule.enabled() || rule.target() == FilterTarget::folders || !c.matches(relPath))
                continue;
            switch (judgeMetadata(rule, modifiedMs, size)) {
                case MetadataMatch::matches:
                    return rule.action() == FilterAction::include;
                case MetadataMatch::noMatch:
                    // Leaves only the switch: the search goes on, and a later rule can still
                    // decide the file.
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

    const FilterRule* matchingRule(std::string_view relDir) const {
        for (const CompiledRule& c : compiled_) {
            const FilterRule& rule = *c.rule;
            // A rule for both targets may carry bounds, but a folder has no size or time to judge
            // here, so such a rule is passed over.
            if (rule.enabled() && rule.target() != FilterTarget::files &&
                !rule.hasMetadataPredicates() && c.matches(relDir)) {
                return &rule;
            }
        }
        return nullptr;
    }

private:
    // The rules are owned here, so the compiled rules can point at them.
    std::vector<FilterRule> rules_;
    std::vector<CompiledRule> compiled_;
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
    // Copies the pointer instead of moving it, because the methods dereference impl_ unchecked and
    // other must not be left null.
    impl_ = other.impl_;
    return *this;
}

bool FilterEvaluator::includes(std::string_view relPath, std::optional<std::int64_t> modifiedMs,
                               std::int64_t size) const {
    return impl_->includes(relPath, modifiedMs, size);
}

bool FilterEvaluator::explicitlyExcludesDirectory(std::string_view relDir) const {
    const FilterRule* rule = impl_->matchingRule(relDir);
    // An include rule listed first shields a folder: with include "keep" before exclude "*",
    // "keep" yields false.
    return rule && rule->action() == FilterAction::exclude;
}

// The pointer stays valid only while some evaluator still shares this Impl.
const FilterRule* FilterEvaluator::matchingRule(std::string_view relDir) const {
    return impl_->matchingRule(relDir);
}

}  // namespace wendlemark
