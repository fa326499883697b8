// Launch at login on Linux: an XDG autostart entry, named after the
// application's id ("<id>.desktop", as its desktop entry) in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart), which desktop sessions
// start at login. The application counts as registered when the file
// exists, is neither hidden nor switched off, and its Exec line starts this
// program. Earlier versions named the file "wendlemark.desktop": such an
// entry still counts, and goes when the entry is written or removed.
#pragma once

#include <QString>
#include <optional>

namespace wendlemark {

class XdgAutostartEntry {
public:
    static constexpr char kFileName[] = WENDLEMARK_APP_ID ".desktop";
    static constexpr char kEarlierFileName[] = "wendlemark.desktop";

    // The entry in `autostartDirectory` for the program at `programPath`
    // (absolute).
    XdgAutostartEntry(QString autostartDirectory, QString programPath);
    // The session's autostart folder ($XDG_CONFIG_HOME/autostart) and the
    // running program.
    static XdgAutostartEntry forThisProgram();

    QString filePath() const;
    // The entry's place under the earlier name.
    QString earlierFilePath() const;

    // Whether the entry (or one under the earlier name) exists, is not
    // `Hidden=true` or `X-GNOME-Autostart-enabled=false`, and its Exec names
    // this program. An unreadable file reads as not registered.
    bool isRegistered() const;
    // Writes the entry (atomically: a failed write leaves the old file as it
    // was), creating the folder when it is missing, and removes one under the
    // earlier name, which the session would start as well.
    // throw Exception (the folder or a file cannot be written or removed)
    void write() const;
    // Removes the entry and one under the earlier name; none is no error.
    // throw Exception (a file exists and cannot be removed)
    void remove() const;

    // The file's text for a program.
    static QString entryText(const QString& programPath);
    // One argument of an Exec line quoted as the Desktop Entry rules want it
    // (inside double quotes, with `"`, `` ` ``, `$` and `\` escaped, and `%`
    // doubled), before the file's own string escapes.
    static QString quoteExecArgument(const QString& argument);
    // The program of an Exec value as the file holds it (string escapes
    // first, then quoting); none when the value is empty or its quoting is
    // broken.
    static std::optional<QString> execProgram(const QString& execValue);

private:
    QString directory_;
    QString programPath_;
};

}  // namespace wendlemark
