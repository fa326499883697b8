#!/usr/bin/env python3
"""Writes the desktop entry and the AppStream metadata of the program.

    desktop_files.py generate APP_ID VERSION RELEASE_DATE L10N_DIR DESKTOP_OUT METAINFO_OUT
    desktop_files.py install-entry DESKTOP_IN DESKTOP_OUT PROGRAM

Their texts come from the message catalogue (L10N_DIR/*.json), in every
language it has: the one-line summary is "desktopEntrySummary", the
description the welcome and the accounts page's texts. The product name is
the same in every language.

The generated desktop entry's Exec line holds the placeholder
@WENDLEMARK_PROGRAM@; install-entry puts in the installed program's absolute
path, which is known only when installing (a package installs under another
prefix than the build's).
"""
import json
import os
import sys
from xml.sax.saxutils import escape

PRODUCT_NAME = "Wendlemark"
SUMMARY_KEY = "desktopEntrySummary"
DESCRIPTION_KEYS = ("welcomeBody", "noAccountsBody")


def load_catalogue(directory):
    """{language: messages}, English first, the rest by their codes."""
    catalogue = {}
    for name in sorted(os.listdir(directory)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(directory, name), encoding="utf-8") as f:
            document = json.load(f)
        catalogue[document["language"]] = document["messages"]
    if "en" not in catalogue:
        sys.exit("desktop_files.py: no English catalogue in " + directory)
    return dict(sorted(catalogue.items(), key=lambda item: (item[0] != "en", item[0])))


def desktop_value(text):
    # The escapes of a desktop entry's string values.
    return (text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")
            .replace("\r", "\\r"))


def exec_argument(text):
    # One argument of an Exec line: quoted, with the characters the quoting
    # reserves escaped and a percent sign doubled (else a field code).
    quoted = "".join("\\" + c if c in '"`$\\' else c for c in text).replace("%", "%%")
    return '"%s"' % quoted


def desktop_entry(app_id, catalogue):
    lines = [
        "[Desktop Entry]",
        "Type=Application",
        "Name=" + PRODUCT_NAME,
    ]
    for language, messages in catalogue.items():
        text = messages.get(SUMMARY_KEY)
        if text is None:
            continue
        key = "Comment" if language == "en" else "Comment[%s]" % language
        lines.append("%s=%s" % (key, desktop_value(text)))
    lines += [
        "Icon=" + app_id,
        "Exec=@WENDLEMARK_PROGRAM@",
        "Terminal=false",
        "Categories=Network;FileTransfer;",
        "StartupNotify=true",
        # The X11 window class Qt gives the windows (the application name).
        "StartupWMClass=wendlemark",
    ]
    return "\n".join(lines) + "\n"


def localised_elements(tag, key, catalogue, indent):
    out = []
    for language, messages in catalogue.items():
        text = messages.get(key)
        if text is None:
            continue
        lang = "" if language == "en" else ' xml:lang="%s"' % language
        out.append("%s<%s%s>%s</%s>" % (indent, tag, lang, escape(text), tag))
    return out


def metainfo(app_id, version, release_date, catalogue):
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<component type="desktop-application">',
        "  <id>%s</id>" % app_id,
        "  <name>%s</name>" % PRODUCT_NAME,
    ]
    lines += localised_elements("summary", SUMMARY_KEY, catalogue, "  ")
    lines.append("  <description>")
    for key in DESCRIPTION_KEYS:
        lines += localised_elements("p", key, catalogue, "    ")
    lines += [
        "  </description>",
        "  <metadata_license>CC0-1.0</metadata_license>",
        "  <project_license>LicenseRef-proprietary</project_license>",
        "  <developer_name>%s</developer_name>" % PRODUCT_NAME,
        '  <launchable type="desktop-id">%s.desktop</launchable>' % app_id,
        '  <url type="homepage">https://wendlemark.example/</url>',
        "  <provides>",
        "    <binary>wendlemark</binary>",
        "  </provides>",
        "  <categories>",
        "    <category>Network</category>",
        "    <category>FileTransfer</category>",
        "  </categories>",
        '  <content_rating type="oars-1.1"/>',
        "  <releases>",
        '    <release version="%s" date="%s"/>' % (version, release_date),
        "  </releases>",
        "</component>",
    ]
    return "\n".join(lines) + "\n"


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "generate" and len(sys.argv) == 8:
        app_id, version, release_date, l10n_dir, desktop_out, metainfo_out = sys.argv[2:]
        catalogue = load_catalogue(l10n_dir)
        write(desktop_out, desktop_entry(app_id, catalogue))
        write(metainfo_out, metainfo(app_id, version, release_date, catalogue))
    elif command == "install-entry" and len(sys.argv) == 5:
        desktop_in, desktop_out, program = sys.argv[2:]
        with open(desktop_in, encoding="utf-8") as f:
            text = f.read()
        write(desktop_out, text.replace("@WENDLEMARK_PROGRAM@", desktop_value(exec_argument(program))))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
