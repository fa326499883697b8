// The names the screens choose among, from the tables that store and read
// them (the singleton NameTables of the module Wendlemark.State): the theme
// modes and interface languages of the settings, and the names of a
// conflict's resolutions. A screen that offers one of these never spells
// the stored names itself.
//
// `l10n` is the singleton L10n; a binding that calls the functions also
// reads L10n.revision. Main thread only; never throws.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>
#include <QVariantList>

namespace wendlemark {

class NameTables : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The stored names of a conflict's resolutions.
    Q_PROPERTY(QString keepMine READ keepMine CONSTANT)
    Q_PROPERTY(QString keepTheirs READ keepTheirs CONSTANT)
    Q_PROPERTY(QString keepBoth READ keepBoth CONSTANT)

public:
    using QObject::QObject;

    // [{value, label}] of every theme mode in the table's order ("system"
    // first), each labelled in the catalogue's language.
    Q_INVOKABLE QVariantList themeEntries(QObject* l10n) const;
    // [{value, label}]: "system" labelled in the catalogue's language, then
    // every interface language under its own name, the same in every
    // language.
    Q_INVOKABLE QVariantList localeEntries(QObject* l10n) const;

    static QString keepMine();
    static QString keepTheirs();
    static QString keepBoth();
};

}  // namespace wendlemark
