#pragma once

#include <cstdint>
#include <string_view>

namespace wendlemark {

// The CLDR plural categories; a plural message has a form for some of them.
enum class PluralCategory : std::uint8_t { zero, one, two, few, many, other };

// The CLDR category of a whole number in a language ("de", "pl", ...), as
// ICU's plural rules select it. Unknown languages follow the root rules
// (always other). Safe to call from any thread.
PluralCategory pluralCategoryOf(std::string_view languageCode, std::int64_t n);

}  // namespace wendlemark
