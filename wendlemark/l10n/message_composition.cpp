/*
 * Builds the text of a message with placeholders by walking its pieces in the constant tables and
 * appending each to one string. A plural piece picks a form by its count, then the same walk runs
 * over that form's pieces with the same arguments. Indexes into the tables and arguments are not
 * checked, so both have to match the layout of the message.
 */
#include "l10n/message_composition.h"

#include <QStringView>

namespace wendlemark {
namespace {

void appendArg(QString& out, const MessageArg& arg) {
    if (arg.isCount()) {
        // QString::number ignores the locale, so 1234 is written without a group separator.
        out += QString::number(arg.count());
    } else {
        out += arg.text();
    }
}

void appendPieces(QString& out, const CatalogueTables& tables, std::span<const MessagePiece> pieces,
                  std::span<const MessageArg> args, std::string_view pluralLanguage) {
    for (const MessagePiece& piece : pieces) {
        switch (piece.kind) {
            case PieceKind::literal:
                out += QStringView(tables.text + piece.text.offset,
                                   static_cast<qsizetype>(piece.text.size));
                break;
            case PieceKind::argument:
                appendArg(out, args[piece.argument]);
                break;
            case PieceKind::plural: {
                const PluralForm& form =
                    choosePluralForm(tables.forms.subspan(piece.first, piece.count), pluralLanguage,
                                     args[piece.argument].count());
                // One level deep at most, because a form holds no plural pieces of its own.
                appendPieces(out, tables, tables.pieces.subspan(form.firstPiece, form.pieceCount),
                             args, pluralLanguage);
                break;
            }
        }
    }
}

const PluralForm* findForm(std::span<const PluralForm> forms, PluralCategory category) {
    for (const PluralForm& form : forms) {
        if (form.category == category)
            return &form;
    }
    return nullptr;
}

}  // namespace

// The exact forms come before the language's rules because the two can differ: French puts 0 in
// the category one, yet a zero form still wins for n = 0, and only without it does 0 take the one
// form. `forms` must not be empty, and the result refers to an element of it.
const PluralForm& choosePluralForm(std::span<const PluralForm> forms, std::string_view languageCode,
                                   std::int64_t n) {
    if (n == 0) {
        if (const PluralForm* zero = findForm(forms, PluralCategory::zero))
            return *zero;
    }
    if (n == 1) {
        if (const PluralForm* one = findForm(forms, PluralCategory::one))
            return *one;
    }
    if (const PluralForm* form = findForm(forms, pluralCategoryOf(languageCode, n)))
        return *form;
    if (const PluralForm* other = findForm(forms, PluralCategory::other))
        return *other;
    // The generator refuses a plural without an other form; hand-built tables
    // still get a form.
    return forms.back();
}

QString composeMessage(const CatalogueTables& tables, std::size_t index,
                       std::span<const MessageArg> args) {
    const MessageLayout& layout = tables.messages[index];
    QString out;
    appendPieces(out, tables, tables.pieces.subspan(layout.firstPiece, layout.pieceCount), args,
                 layout.pluralLanguage);
    return out;
}

}  // namespace wendlemark
