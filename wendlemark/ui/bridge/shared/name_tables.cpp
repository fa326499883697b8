/*
 * Turns the name tables of the settings and of conflict resolutions into values for QML. The two
 * list functions fetch the catalogue once, walk their table by index and pair each stored name
 * with a label to show. The value half does not depend on the language, so a choice survives a
 * change of language while its label may differ.
 */
#include "ui/bridge/shared/name_tables.h"

#include <QVariantMap>
#include <optional>
#include <string_view>

#include "data/app_locale.h"
#include "data/app_theme_mode.h"
#include "data/conflict_resolution.h"
#include "state/l10n_cell.h"

namespace wendlemark {
namespace {

// A string_view need not end in a zero byte, so the length is passed along with the pointer.
QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariantMap entry(std::string_view value, const QString& label) {
    return {{QStringLiteral("value"), qText(value)}, {QStringLiteral("label"), label}};
}

// The catalogue of the QML singleton L10n; English for anything else.
AppLocalizations catalogueOf(QObject* singleton) {
    // The cast yields null both for a null singleton and for an object of another type.
    return l10n(qobject_cast<const L10nCell*>(singleton));
}

QString themeLabel(AppThemeMode mode, const AppLocalizations& texts) {
    switch (mode) {
        case AppThemeMode::system:
            return texts.themeSystem();
        case AppThemeMode::light:
            return texts.themeLight();
        case AppThemeMode::dark:
            return texts.themeDark();
    }
    // Reached only by a value outside the enumerators; the label is then empty.
    return {};
}

}  // namespace

QVariantList NameTables::themeEntries(QObject* l10n) const {
    const AppLocalizations texts = catalogueOf(l10n);
    QVariantList entries;
    for (std::size_t i = 0; i < kAppThemeModeNames.size(); ++i) {
        // The index is taken as the enumerator's value, so the name table and the enum must keep
        // the same order.
        const auto mode = static_cast<AppThemeMode>(i);
        entries.push_back(entry(toName(mode), themeLabel(mode, texts)));
    }
    return entries;
}

QVariantList NameTables::localeEntries(QObject* l10n) const {
    const AppLocalizations texts = catalogueOf(l10n);
    QVariantList entries;
    for (std::size_t i = 0; i < kAppLocaleNames.size(); ++i) {
        const auto locale = static_cast<AppLocale>(i);
        const std::optional<std::string_view> name = nativeName(locale);
        // A locale without a native name is the one that follows the system, so its label comes
        // from the catalogue.
        entries.push_back(entry(toName(locale), name ? qText(*name) : texts.languageSystem()));
    }
    return entries;
}

QString NameTables::keepMine() {
    return qText(toName(ConflictResolution::keepMine));
}

QString NameTables::keepTheirs() {
    return qText(toName(ConflictResolution::keepTheirs));
}

QString NameTables::keepBoth() {
    return qText(toName(ConflictResolution::keepBoth));
}

}  // namespace wendlemark
