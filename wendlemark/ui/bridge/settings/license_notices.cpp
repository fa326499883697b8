/*
 * Lists the licence files in two resource folders and reads the text of one of them. entries()
 * produces the paths that text() accepts, and displayName() makes readable titles for the kit's
 * files, while library files keep their names.
 */
#include "ui/bridge/settings/license_notices.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

namespace wendlemark {

namespace {

const QString kKitFolder = QStringLiteral(":/licenses");
const QString kLibraryFolder = QStringLiteral(":/library-licenses");

QVariantList entriesIn(const QString& folder, bool rename) {
    QVariantList out;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        out.append(QVariantMap{
            {QStringLiteral("name"), rename ? LicenseNotices::displayName(name) : name},
            {QStringLiteral("path"), folder + u'/' + name},
        });
    return out;
}

}  // namespace

QVariantList LicenseNotices::entries() {
    return entriesIn(kLibraryFolder, false) + entriesIn(kKitFolder, true);
}

QString LicenseNotices::text(const QString& path) {
    // Drops the last part of the path: ":/licenses/a" gives ":/licenses", but ":/licenses/x/a"
    // gives ":/licenses/x" and is refused below.
    const QString folder = path.section(u'/', 0, -2);
    if ((folder != kKitFolder && folder != kLibraryFolder) || path.contains(QStringLiteral("..")))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString LicenseNotices::displayName(const QString& fileName) {
    QString base = fileName;
    QString detail;
    if (base.endsWith(QStringLiteral("-copyright"))) {
        base.chop(static_cast<qsizetype>(QStringLiteral("-copyright").size()));
    } else if (const qsizetype at = base.indexOf(QStringLiteral("-LICENSE")); at >= 0) {
        detail = base.mid(at + 1);
        base = base.left(at);
    }
    // Skipping empty parts guarantees that a word has a first letter to raise, even in "a--b".
    QStringList words = base.split(u'-', Qt::SkipEmptyParts);
    for (QString& word : words)
        word[0] = word[0].toUpper();
    const QString name = words.join(u' ');
    return detail.isEmpty() ? name : name + QStringLiteral(" · ") + detail;
}

}  // namespace wendlemark
