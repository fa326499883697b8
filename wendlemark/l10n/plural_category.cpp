#include "l10n/plural_category.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace wendlemark {
namespace {

// Building rules from ICU's data costs far more than a selection, and a
// catalogue is created for every notification or tray update, so the rules of
// each language are built once per process.
class RulesCache {
public:
    PluralCategory select(std::string_view languageCode, std::int64_t n) {
        const std::lock_guard lock(mutex_);
        auto it = rules_.find(languageCode);
        if (it == rules_.end()) {
            UErrorCode status = U_ZERO_ERROR;
            const std::string code(languageCode);
            std::unique_ptr<icu::PluralRules> rules(
                icu::PluralRules::forLocale(icu::Locale(code.c_str()), status));
            if (U_FAILURE(status))
                rules.reset();
            it = rules_.emplace(code, std::move(rules)).first;
        }
        if (!it->second)
            return PluralCategory::other;
        return categoryNamed(it->second->select(static_cast<double>(n)));
    }

private:
    static PluralCategory categoryNamed(const icu::UnicodeString& keyword) {
        if (keyword == u"zero")
            return PluralCategory::zero;
        if (keyword == u"one")
            return PluralCategory::one;
        if (keyword == u"two")
            return PluralCategory::two;
        if (keyword == u"few")
            return PluralCategory::few;
        if (keyword == u"many")
            return PluralCategory::many;
        return PluralCategory::other;
    }

    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<icu::PluralRules>, std::less<>> rules_;
};

}  // namespace

PluralCategory pluralCategoryOf(std::string_view languageCode, std::int64_t n) {
    static RulesCache cache;
    return cache.select(languageCode, n);
}

}  // namespace wendlemark
