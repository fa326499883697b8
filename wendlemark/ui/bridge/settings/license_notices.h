// The open-source notices the application ships, for the licences page
// (the creatable type LicenseNotices of the module Wendlemark.State): the
// kit's own (fonts and icons, under :/licenses/) and those of the
// libraries the application links (their Debian copyright files, bundled
// at build time under :/library-licenses/).
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>
#include <QVariantList>

namespace wendlemark {

class LicenseNotices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {name, path}, libraries first, each group sorted by name.
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)

public:
    using QObject::QObject;

    static QVariantList entries();
    // The notice's text (UTF-8; invalid bytes replaced); "" for a path
    // that is not one of the entries'.
    Q_INVOKABLE static QString text(const QString& path);
    // "space-grotesk-LICENSE_FONT" → "Space Grotesk · LICENSE_FONT".
    static QString displayName(const QString& fileName);
};

}  // namespace wendlemark
