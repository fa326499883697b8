#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>

#include "l10n/catalogue_tables.h"

namespace wendlemark {

// One placeholder value: a text the caller has already formatted, or a count
// (written in plain decimal digits).
class MessageArg {
public:
    MessageArg(const QString& text) : text_(&text) {}  // NOLINT(google-explicit-constructor)
    MessageArg(std::int64_t count) : count_(count) {}  // NOLINT(google-explicit-constructor)

    bool isCount() const { return text_ == nullptr; }
    const QString& text() const { return *text_; }
    std::int64_t count() const { return count_; }

private:
    const QString* text_ = nullptr;
    std::int64_t count_ = 0;
};

// A text of the tables as a QString that refers to the constant data (no copy,
// no allocation).
inline QString catalogueText(const CatalogueTables& tables, TextRef ref) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(tables.text + ref.offset),
                                static_cast<qsizetype>(ref.size));
}

inline QString plainMessage(const CatalogueTables& tables, std::size_t index) {
    return catalogueText(tables, tables.plainTexts[index]);
}

// The plural form for the count n: an exact-0 zero form or exact-1 one form
// first, then the form of n's CLDR category in `languageCode`, else other.
const PluralForm& choosePluralForm(std::span<const PluralForm> forms, std::string_view languageCode,
                                   std::int64_t n);

// Message `index` with its values put in: plural parts are chosen first, then
// everything is joined in one pass, so a value that itself looks like a
// placeholder ("{2}") stays as it is. Nothing is escaped or trimmed.
QString composeMessage(const CatalogueTables& tables, std::size_t index,
                       std::span<const MessageArg> args);

}  // namespace wendlemark
