// The compiled form of one language's messages. The catalogue generator
// writes one CatalogueTables per language as constant data (no Qt, nothing
// built at run time); AppLocalizations reads its texts from there.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "l10n/plural_category.h"

namespace wendlemark {

// A stretch of the language's text, in UTF-16 code units.
struct TextRef {
    std::uint32_t offset;
    std::uint32_t size;
};

enum class PieceKind : std::uint8_t {
    literal,   // `text`
    argument,  // the value at index `argument`
    plural,    // forms [first, first + count) chosen by the count at index `argument`
};

struct MessagePiece {
    PieceKind kind;
    std::uint8_t argument;
    std::uint16_t first;
    std::uint16_t count;
    TextRef text;
};

// One form of a plural part: pieces [firstPiece, firstPiece + pieceCount),
// which are literals and arguments only.
struct PluralForm {
    PluralCategory category;
    std::uint16_t firstPiece;
    std::uint16_t pieceCount;
};

// A message with placeholders: its top-level pieces.
struct MessageLayout {
    std::uint16_t firstPiece;
    std::uint16_t pieceCount;
    // The language whose plural rules choose the forms: the catalogue's own,
    // or the template language's for a message not yet translated (its forms
    // were written for those rules).
    std::string_view pluralLanguage;
};

struct CatalogueTables {
    std::string_view languageCode;
    TextRef localeName;
    // Every text of the language, back to back.
    const char16_t* text;
    // By plain-message index.
    std::span<const TextRef> plainTexts;
    // By placeholder-message index.
    std::span<const MessageLayout> messages;
    std::span<const MessagePiece> pieces;
    std::span<const PluralForm> forms;
};

}  // namespace wendlemark
