/*
 * Each change of the catalogue's texts runs apply(), which reduces the locale name to its language
 * and, if that differs from the last one, switches the default locale and the installed Qt
 * translator. The translator is held here because the application keeps only a pointer to it.
 */
#include "ui/bridge/shared/toolkit_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "state/l10n_cell.h"

namespace wendlemark {

ToolkitLanguage::ToolkitLanguage(L10nCell& catalogue, QObject* parent)
    : QObject(parent), catalogue_(catalogue) {
    connect(&catalogue_, &L10nCell::textsChanged, this, &ToolkitLanguage::apply);
    apply();
}

ToolkitLanguage::~ToolkitLanguage() {
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
}

void ToolkitLanguage::apply() {
    // "de_AT" and "de-AT" both give "de", so a change of region alone ends at the check below.
    const QString language = catalogue_.localeName().section(u'_', 0, 0).section(u'-', 0, 0);
    if (language == language_)
        return;
    language_ = language;
    const QLocale locale(language);
    QLocale::setDefault(locale);
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        translator_ = std::move(translator);
    }
}

}  // namespace wendlemark
