/*
 * Writes, checks and removes the desktop file that makes a session start this program at login.
 * Text passes through two layers: writing quotes the program path for Exec and then escapes the
 * result as a string value, while reading undoes the string escapes first and the quoting second,
 * so the two directions must stay mirror images. The check for registration reads the file afresh
 * on each call and compares the program it finds with the stored path. The objects hold just a
 * folder and a program path, so the files on disk are the sole record of the state.
 */
#include "xdg_autostart_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <utility>

#include "services/shell/product_name.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

constexpr char kGroup[] = "[Desktop Entry]";

// The escapes of a string value, which a reader undoes before it looks at
// the Exec line's quoting.
QString escapeStringValue(const QString& text) {
    // A single pass over the input, so a backslash added here is not escaped again.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

// Works left to right, taking each backslash together with the character after it; successive
// replacements could misread an escaped backslash followed by n as a line break. An unknown escape
// keeps its backslash, which leaves it for the Exec quoting to interpret.
QString unescapeStringValue(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has no partner and is kept as it is.
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\')
            out += u'\\';
        else
            out += QStringView(text).mid(i - 1, 2);
    }
    return out;
}

bool isExecQuoteEscaped(QChar c) {
    return c == u'"' || c == u'`' || c == u'$' || c == u'\\';
}

// The keys of the main group that decide registration, as written.
struct EntryKeys {
    // Still string-escaped and quoted, for execProgram() to decode; empty when the main group has
    // no Exec key.
    std::optional<QString> exec;
    bool hidden = false;
    bool switchedOff = false;
};

// Keys count only under the main group's header, so an Exec in a later action group cannot replace
// the main one. If a key is repeated within the group, the last value wins.
EntryKeys readEntryKeys(const QString& text) {
    EntryKeys keys;
    bool inMainGroup = false;
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String(kGroup);
            continue;
        }
        if (!inMainGroup)
            continue;
        // Splits at the first equals sign, so a value may contain more of them.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Exec"))
            keys.exec = value;
        else if (key == QLatin1String("Hidden"))
            keys.hidden = value == QLatin1String("true");
        else if (key == QLatin1String("X-GNOME-Autostart-enabled"))
            keys.switchedOff = value == QLatin1String("false");
    }
    return keys;
}

void removeFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.remove()) {
        throw Exception("The autostart entry " + path.toStdString() +
                        " cannot be removed: " + file.errorString().toStdString());
    }
}

bool samePath(const QString& a, const QString& b) {
    if (a == b)
        return true;
    // Resolves symbolic links, so two routes to one file match. The canonical path is empty for a
    // file that does not exist; without the check for that, two different missing programs would
    // compare as equal.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

}  // namespace

XdgAutostartEntry::XdgAutostartEntry(QString autostartDirectory, QString programPath)
    : directory_(std::move(autostartDirectory)), programPath_(std::move(programPath)) {}

XdgAutostartEntry XdgAutostartEntry::forThisProgram() {
    // The generic location has no subfolder for the application, as the autostart folder is shared
    // by all programs.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return XdgAutostartEntry(config + QStringLiteral("/autostart"),
                             QCoreApplication::applicationFilePath());
}

QString XdgAutostartEntry::filePath() const {
    return directory_ + u'/' + QLatin1String(kFileName);
}

QString XdgAutostartEntry::earlierFilePath() const {
    return directory_ + u'/' + QLatin1String(kEarlierFileName);
}

bool XdgAutostartEntry::isRegistered() const {
    const auto registers = [this](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const EntryKeys keys = readEntryKeys(QString::fromUtf8(file.readAll()));
        if (keys.hidden || keys.switchedOff || !keys.exec)
            return false;
        const std::optional<QString> program = execProgram(*keys.exec);
        return program && samePath(*program, programPath_);
    };
    return registers(filePath()) || registers(earlierFilePath());
}

void XdgAutostartEntry::write() const {
    if (!QDir().mkpath(directory_))
        throw Exception("The autostart folder " + directory_.toStdString() + " cannot be created");
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly)) {
        throw Exception("The autostart entry " + filePath().toStdString() +
                        " cannot be written: " + file.errorString().toStdString());
    }
    // The result of write() needs no check here, because QSaveFile remembers a write error and
    // commit() then fails.
    file.write(entryText(programPath_).toUtf8());
    if (!file.commit()) {
        throw Exception("The autostart entry " + filePath().toStdString() +
                        " cannot be written: " + file.errorString().toStdString());
    }
    // Comes after the commit, so that a failed write leaves an entry under the earlier name in
    // force. If this removal throws, the new entry is already in place.
    removeFile(earlierFilePath());
}

void XdgAutostartEntry::remove() const {
    removeFile(filePath());
    removeFile(earlierFilePath());
}

QString XdgAutostartEntry::entryText(const QString& programPath) {
    // The arg() call with several strings fills all places in one pass, so a percent sign and
    // digit within an inserted path are not taken for another place marker.
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=%1\n"
               "Icon=%2\n"
               "Exec=%3\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(QLatin1String(kProductName), QLatin1String(WENDLEMARK_APP_ID),
             escapeStringValue(quoteExecArgument(programPath)));
}

QString XdgAutostartEntry::quoteExecArgument(const QString& argument) {
    // For /opt/a$b this gives "/opt/a\$b", and escapeStringValue() then makes it "/opt/a\\$b" in
    // the file.
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (isExecQuoteEscaped(c))
            out += u'\\';
        out += c;
        // A lone % would start a field code.
        if (c == u'%')
            out += u'%';
    }
    out += u'"';
    return out;
}

std::optional<QString> XdgAutostartEntry::execProgram(const QString& execValue) {
    // Read back, "/opt/a\\$b" --x becomes "/opt/a\$b" --x here; the loop below then yields
    // /opt/a$b, and the arguments after it are dropped.
    const QString value = unescapeStringValue(execValue).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    QString program;
    if (value.front() == u'"') {
        qsizetype i = 1;
        for (;; ++i) {
            if (i >= value.size())
                return std::nullopt;  // no closing quote
            const QChar c = value.at(i);
            if (c == u'"')
                break;
            // Only the four characters that quoting escapes lose their backslash; before any other
            // character it stays part of the path.
            if (c == u'\\' && i + 1 < value.size() && isExecQuoteEscaped(value.at(i + 1)))
                program += value.at(++i);
            else
                program += c;
        }
        // The quoted argument must end there.
        if (i + 1 < value.size() && !value.at(i + 1).isSpace())
            return std::nullopt;
    } else {
        // An unquoted program ends at the first whitespace.
        for (const QChar c : value) {
            if (c.isSpace())
                break;
            program += c;
        }
    }
    // Undoes the doubling from quoteExecArgument(): 50%% becomes 50%. A single percent sign is
    // left alone.
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return program;
}

}  // namespace wendlemark
