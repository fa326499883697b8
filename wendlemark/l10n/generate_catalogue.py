#!/usr/bin/env python3
"""Compiles the language files of the message catalogue into C++.

Language files
--------------
One UTF-8 JSON file per language in this folder, named after its code:

    {
      "language": "de",
      "messages": {
        "syncAllAction": "Alle synchronisieren",
        "updateReady": "Wendlemark {1} steht zum Download bereit.",
        "pairingCount": "{1, plural, zero{...} one{1 ...} other{{1} ...}}"
      }
    }

The template language (en.json) holds every message and three more members:
"placeholders" gives, for each message with placeholders, one entry per
placeholder in argument order, "count: what it counts" or "text: what it is";
"forms" gives the plural forms each language writes for each plural message:
under "*" the forms of every plural message, under a message's key those of
that message where they differ, each as languages and forms separated by
spaces, for example

    "forms": {
      "*": {"de en": "one other", "pl ru": "one few many other", "ja": "other"},
      "pairingCount": {"de en": "zero one other", "pl ru": "zero one few many other",
                       "ja": "zero other"}
    }

(a language that a message's entry does not name takes the "*" forms; every
language of the build must be named under "*"); "notes" gives hints for
translators. A translation copies the keys of "messages" and translates the
values; keys may stand in any order.

Message syntax
- Text is literal, quotes and apostrophes included; nothing is escaped.
- {N} puts in the N-th value: a count in plain digits, a text as given.
- {N, plural, zero{...} one{...} few{...} many{...} other{...}} chooses a form
  by the count N: zero and one are exact 0 and 1 and win first; then the CLDR
  category of the number in the language picks its form, else other. A form
  holds text and {M} placeholders, but no further plural; "#" means nothing.
  Text may stand before and after the plural part.
- Braces are always syntax: a literal brace cannot be written.

The build fails when a language file is not valid JSON or repeats a key, has a
key the template does not know, a text that is empty, unbalanced braces, a
placeholder the template does not use or lacks one it uses, a plural on a
different count, a plural without an other form, a form its language can never
select or that "forms" does not give for the message, a form that many numbers
reach but that does not show the count or writes a literal 1 (a one form may
write "1" only where the language's one category holds 1 alone; in French and
Portuguese it also holds 0, in Russian 21, 31, ...), Polish many and other
forms that differ, or a text without the application's name "Wendlemark" where
the template has it.
Until every language is translated, a missing key, or a form that "forms"
gives but a translated plural lacks, is filled from the template or the other
form and counted on the output; with --strict either fails the build.

Generated: l10n/app_localizations.h (the AppLocalizations members),
l10n/app_localizations_<code>.{h,cpp} (one catalogue and its constant tables
per language; the tables need no Qt, so they compile fast) and
state/l10n_cell.h (the QML singleton's properties and methods). Files whose
content did not change are not rewritten.
"""

import argparse
import json
import os
import re
import sys
import textwrap
import unicodedata

# CLDR plural categories of whole numbers, per language. zero and one are
# always allowed besides: they also serve as the exact-0 and exact-1 forms.
CATEGORIES = {
    "de": {"one", "other"},
    "en": {"one", "other"},
    "nl": {"one", "other"},
    "es": {"one", "many", "other"},
    "it": {"one", "many", "other"},
    "fr": {"one", "many", "other"},
    "pt": {"one", "many", "other"},
    "pl": {"one", "few", "many", "other"},
    "ru": {"one", "few", "many", "other"},
    "ja": {"other"},
    "ko": {"other"},
    "zh": {"other"},
}
ALL_FORMS = ["zero", "one", "two", "few", "many", "other"]
# Languages whose one category holds numbers besides 1 (French and Portuguese
# 0, Russian 21, 31, ...): their one form must show the count, even where an
# exact-0 form takes 0 away, so that the text stays right for the numbers the
# rules put there.
ONE_HOLDS_MORE = {"fr", "pt", "ru"}
# Forms that must read the same: Polish other is reached only by fractions,
# which are written like many.
SAME_FORMS = {"pl": ("many", "other")}
APPLICATION_NAME = "Wendlemark"

LANGUAGE_NAMES = {
    "de": "German", "en": "English", "es": "Spanish", "fr": "French", "it": "Italian",
    "ja": "Japanese", "ko": "Korean", "nl": "Dutch", "pl": "Polish", "pt": "Portuguese",
    "ru": "Russian", "zh": "Chinese",
}

KEY_PATTERN = re.compile(r"[a-z][A-Za-z0-9]*\Z")
# Names a key may not take: members of AppLocalizations and of the QML cell
# (QObject's included), and C++ keywords that fit the pattern.
RESERVED_KEYS = {
    "localeName", "languageCode", "revision", "locale", "setLocale", "catalogue", "tables",
    "textsChanged", "registerQmlSingleton", "objectName", "setObjectName", "parent",
    "setParent", "children", "destroyed", "deleteLater", "event", "eventFilter", "connect",
    "disconnect", "tr", "metaObject", "staticMetaObject", "property", "setProperty",
    "thread", "moveToThread", "signalsBlocked", "blockSignals", "sender", "findChild",
    "findChildren", "inherits", "isWidgetType", "isWindowType", "startTimer", "killTimer",
    "installEventFilter", "removeEventFilter", "dumpObjectInfo", "dumpObjectTree",
    "objectNameChanged", "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case",
    "catch", "char", "class", "compl", "concept", "const", "consteval", "constexpr",
    "constinit", "continue", "decltype", "default", "delete", "do", "double", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline",
    "int", "long", "mutable", "namespace", "new", "noexcept", "not", "nullptr", "operator",
    "or", "private", "protected", "public", "register", "requires", "return", "short",
    "signed", "sizeof", "static", "struct", "switch", "template", "this", "throw", "true",
    "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void",
    "volatile", "while", "xor", "signals", "slots", "emit", "foreach",
}


class CatalogueError(Exception):
    pass


# --------------------------------------------------------------------------
# Messages


class Message:
    """A parsed message: pieces are ("lit", text), ("arg", n) and
    ("plural", n, [(form, [("lit", text) | ("arg", n)])])."""

    def __init__(self, text, pieces):
        self.text = text
        self.pieces = pieces

    def args_used(self):
        used = set()
        for piece in self.pieces:
            if piece[0] == "arg":
                used.add(piece[1])
            elif piece[0] == "plural":
                for _, body in piece[2]:
                    used.update(p[1] for p in body if p[0] == "arg")
        return used

    def selectors(self):
        return {piece[1] for piece in self.pieces if piece[0] == "plural"}

    def plurals(self):
        return [piece for piece in self.pieces if piece[0] == "plural"]


class Parser:
    def __init__(self, text, where):
        self.text = text
        self.where = where
        self.pos = 0

    def fail(self, what):
        raise CatalogueError("%s: %s (at character %d of %r)" % (self.where, what, self.pos, self.text))

    def peek(self):
        return self.text[self.pos] if self.pos < len(self.text) else ""

    def skip_blanks(self):
        while self.peek() in (" ", "\t", "\n"):
            self.pos += 1

    def number(self):
        start = self.pos
        while self.peek().isdigit() and self.peek().isascii():
            self.pos += 1
        if start == self.pos:
            self.fail("expected a placeholder number after '{'")
        value = int(self.text[start:self.pos])
        if value < 1:
            self.fail("placeholders count from {1}")
        return value

    def parse(self):
        pieces = self.sequence(top=True)
        if self.pos < len(self.text):
            self.fail("unbalanced '}'")
        return Message(self.text, pieces)

    def sequence(self, top):
        """Text up to the end (top level) or up to the '}' that closes a form."""
        pieces = []
        literal = []

        def flush():
            if literal:
                pieces.append(("lit", "".join(literal)))
                literal.clear()

        while self.pos < len(self.text):
            c = self.text[self.pos]
            if c == "}":
                if top:
                    self.fail("unbalanced '}'")
                break
            if c == "{":
                flush()
                pieces.append(self.placeholder(top))
            else:
                literal.append(c)
                self.pos += 1
        flush()
        return pieces

    def placeholder(self, top):
        self.pos += 1  # '{'
        self.skip_blanks()
        n = self.number()
        self.skip_blanks()
        c = self.peek()
        if c == "}":
            self.pos += 1
            return ("arg", n)
        if c != ",":
            if c == "":
                self.fail("unbalanced '{'")
            self.fail("expected '}' or ', plural,' after {%d" % n)
        if not top:
            self.fail("a plural form cannot hold another plural")
        self.pos += 1
        self.skip_blanks()
        start = self.pos
        while self.peek().isalpha():
            self.pos += 1
        kind = self.text[start:self.pos]
        if kind != "plural":
            self.fail("only plural is supported after {%d, (found %r)" % (n, kind))
        self.skip_blanks()
        if self.peek() != ",":
            self.fail("expected ',' after 'plural'")
        self.pos += 1
        forms = []
        while True:
            self.skip_blanks()
            c = self.peek()
            if c == "":
                self.fail("unbalanced '{'")
            if c == "}":
                self.pos += 1
                break
            start = self.pos
            while self.peek() not in ("", "{", "}", " ", "\t", "\n"):
                self.pos += 1
            name = self.text[start:self.pos]
            if name not in ALL_FORMS:
                self.fail("unknown plural form %r (use zero, one, two, few, many, other)" % name)
            if any(existing == name for existing, _ in forms):
                self.fail("plural form %r given twice" % name)
            self.skip_blanks()
            if self.peek() != "{":
                self.fail("expected '{' after the plural form %r" % name)
            self.pos += 1
            body = self.sequence(top=False)
            if self.peek() != "}":
                self.fail("unbalanced '{'")
            self.pos += 1
            forms.append((name, body))
        if not forms:
            self.fail("a plural needs forms")
        return ("plural", n, forms)


def parse_message(text, where):
    return Parser(text, where).parse()


# --------------------------------------------------------------------------
# Language files


def load_json(path):
    def no_duplicates(pairs):
        seen = {}
        for key, value in pairs:
            if key in seen:
                raise CatalogueError("%s: key %r given twice" % (path, key))
            seen[key] = value
        return seen

    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f, object_pairs_hook=no_duplicates)
    except (OSError, UnicodeDecodeError) as e:
        raise CatalogueError("%s: cannot read: %s" % (path, e))
    except json.JSONDecodeError as e:
        raise CatalogueError("%s: not valid JSON: %s" % (path, e))


def read_language(path, code, is_template):
    data = load_json(path)
    if not isinstance(data, dict):
        raise CatalogueError("%s: the top level must be an object" % path)
    allowed = {"language", "messages"} | ({"placeholders", "forms", "notes"} if is_template else set())
    for key in data:
        if key not in allowed:
            raise CatalogueError("%s: unknown member %r" % (path, key))
    if data.get("language") != code:
        raise CatalogueError('%s: "language" must be %r' % (path, code))
    messages = data.get("messages")
    if not isinstance(messages, dict):
        raise CatalogueError('%s: "messages" must be an object' % path)
    for key, text in messages.items():
        if not isinstance(text, str):
            raise CatalogueError("%s: %s: the text must be a string" % (path, key))
        if text == "":
            raise CatalogueError("%s: %s: the text is empty" % (path, key))
        try:
            text.encode("utf-16-le")
        except UnicodeEncodeError:
            raise CatalogueError("%s: %s: the text is not valid Unicode" % (path, key))
    return data


class Placeholder:
    def __init__(self, kind, about):
        self.kind = kind  # "count" or "text"
        self.about = about


class TemplateMessage:
    def __init__(self, key, message, placeholders):
        self.key = key
        self.message = message
        self.placeholders = placeholders


def read_template(path, code, languages):
    """The template's messages and, from "forms", the plural forms of each
    plural message by language."""
    data = read_language(path, code, is_template=True)
    declared = data.get("placeholders", {})
    notes = data.get("notes", {})
    if not isinstance(declared, dict) or not isinstance(notes, dict):
        raise CatalogueError('%s: "placeholders" and "notes" must be objects' % path)
    messages = data["messages"]
    for key in list(declared) + list(notes):
        if key not in messages:
            raise CatalogueError("%s: %r is not a message" % (path, key))
    result = []
    for key, text in messages.items():
        where = "%s: %s" % (path, key)
        if not KEY_PATTERN.match(key) or key in RESERVED_KEYS:
            raise CatalogueError("%s: not a usable message key" % where)
        message = parse_message(text, where)
        placeholders = []
        for index, entry in enumerate(declared.get(key, [])):
            m = re.match(r"(count|text): (.+)\Z", entry, re.S) if isinstance(entry, str) else None
            if not m:
                raise CatalogueError('%s: placeholder {%d} must be declared as "count: ..." or "text: ..."'
                                     % (where, index + 1))
            placeholders.append(Placeholder(m.group(1), m.group(2)))
        if len(placeholders) > 255:
            raise CatalogueError("%s: too many placeholders" % where)
        used = message.args_used() | message.selectors()
        for n in sorted(used):
            if n > len(placeholders):
                raise CatalogueError("%s: placeholder {%d} is not declared" % (where, n))
        for n in range(1, len(placeholders) + 1):
            if n not in message.args_used():
                raise CatalogueError("%s: declared placeholder {%d} is not used" % (where, n))
        for n in message.selectors():
            if placeholders[n - 1].kind != "count":
                raise CatalogueError("%s: the plural's placeholder {%d} must be a count" % (where, n))
        check_plurals(message, code, where)
        result.append(TemplateMessage(key, message, placeholders))
    forms = read_forms(data, path, result, languages)
    for entry in result:
        if entry.message.plurals():
            where = "%s: %s" % (path, entry.key)
            missing = missing_forms(entry.message, forms[entry.key][code], code, where)
            if missing:
                raise CatalogueError("%s: the %s form is missing (its forms: %s)"
                                     % (where, form_list(missing), form_list(forms[entry.key][code])))
    return result, forms


def check_plurals(message, code, where):
    allowed = {"zero", "one"} | CATEGORIES.get(code, set(ALL_FORMS))
    for _, n, forms in message.plurals():
        names = {name for name, _ in forms}
        if "other" not in names:
            raise CatalogueError("%s: the plural on {%d} has no other form" % (where, n))
        for name, body in forms:
            if name not in allowed:
                raise CatalogueError("%s: %r can never be selected in %r (forms: %s)"
                                     % (where, name, code, ", ".join(f for f in ALL_FORMS if f in allowed)))
            shows_count = any(p == ("arg", n) for p in body)
            if name == "one":
                reached_by_many = code in ONE_HOLDS_MORE
            elif name == "zero":
                reached_by_many = "zero" in CATEGORIES.get(code, set())
            else:
                reached_by_many = True
            if reached_by_many and not shows_count:
                raise CatalogueError("%s: the %s form is chosen for several numbers and must show {%d}"
                                     % (where, name, n))
            if reached_by_many and any(p[0] == "lit" and writes_one(p[1]) for p in body):
                raise CatalogueError('%s: the %s form is chosen for several numbers and must not write "1"'
                                     ' (show the count with {%d})' % (where, name, n))
        same = SAME_FORMS.get(code)
        bodies = dict(forms)
        if same and all(f in bodies for f in same) and bodies[same[0]] != bodies[same[1]]:
            raise CatalogueError("%s: in %r the %s and %s forms must be the same" % ((where, code) + same))


def writes_one(text):
    """Whether the text writes the number 1 in digits of any script (ASCII or
    full-width, say) as a number of its own, not as a digit of "10" or "2021"."""
    for i, c in enumerate(text):
        if c.isdecimal() and unicodedata.decimal(c) == 1:
            before = text[i - 1] if i > 0 else ""
            after = text[i + 1] if i + 1 < len(text) else ""
            if not before.isdecimal() and not after.isdecimal():
                return True
    return False


def read_forms(data, path, template, languages):
    """The "forms" member: message key -> language -> set of forms, for every
    plural message of the template and every language of the build."""
    declared = data.get("forms")
    plural_keys = [e.key for e in template if e.message.plurals()]
    if declared is None:
        if plural_keys:
            raise CatalogueError('%s: "forms" must give the plural forms of the languages (first plural: %s)'
                                 % (path, plural_keys[0]))
        return {}
    if not isinstance(declared, dict):
        raise CatalogueError('%s: "forms" must be an object' % path)
    entries = {}
    for key, entry in declared.items():
        where = '%s: "forms": %s' % (path, key)
        if key != "*" and key not in plural_keys:
            raise CatalogueError("%s: not a plural message" % where)
        if not isinstance(entry, dict):
            raise CatalogueError("%s: must be an object of languages and forms" % where)
        by_language = {}
        for codes, forms in entry.items():
            names = forms.split() if isinstance(forms, str) else None
            if not names or any(f not in ALL_FORMS for f in names) or len(set(names)) != len(names):
                raise CatalogueError("%s: %r is not a list of distinct forms (zero, one, two, few, many, other)"
                                     % (where, forms))
            if "other" not in names:
                raise CatalogueError("%s: the forms of %s have no other form" % (where, codes))
            for code in codes.split():
                if code in by_language:
                    raise CatalogueError("%s: language %r given twice" % (where, code))
                allowed = {"zero", "one"} | CATEGORIES.get(code, set(ALL_FORMS))
                for name in names:
                    if name not in allowed:
                        raise CatalogueError("%s: %r can never be selected in %r" % (where, name, code))
                by_language[code] = set(names)
        entries[key] = by_language
    default = entries.get("*", {})
    for code in languages:
        if code not in default:
            raise CatalogueError('%s: "forms": "*" does not give the forms of %r' % (path, code))
    return {key: {code: entries.get(key, {}).get(code, default[code]) for code in languages}
            for key in plural_keys}


def form_list(names):
    return ", ".join(f for f in ALL_FORMS if f in names)


def missing_forms(message, expected, code, where):
    """The forms `expected` gives that the message lacks; a form it does not
    give fails."""
    missing = set()
    for _, n, forms in message.plurals():
        names = {name for name, _ in forms}
        for name in ALL_FORMS:
            if name in names and name not in expected:
                raise CatalogueError("%s: the %s form is not written in %r for this message (its forms: %s)"
                                     % (where, name, code, form_list(expected)))
        missing |= expected - names
    return missing


def check_translation(template, message, code, where):
    check_plurals(message, code, where)
    if APPLICATION_NAME in template.message.text and APPLICATION_NAME not in message.text:
        raise CatalogueError("%s: the application is called %s in every language" % (where, APPLICATION_NAME))
    if message.args_used() != template.message.args_used():
        want = ", ".join("{%d}" % n for n in sorted(template.message.args_used())) or "none"
        got = ", ".join("{%d}" % n for n in sorted(message.args_used())) or "none"
        raise CatalogueError("%s: placeholders %s, but the template has %s" % (where, got, want))
    if message.selectors() != template.message.selectors():
        raise CatalogueError("%s: the plural must choose by the same count as the template (%s)"
                             % (where, ", ".join("{%d}" % n for n in sorted(template.message.selectors())) or "no plural"))


# --------------------------------------------------------------------------
# C++ output


def cpp_string(text):
    """A UTF-16 string literal body: ASCII as is, the rest escaped."""
    out = []
    for c in text:
        o = ord(c)
        if c == "\\":
            out.append("\\\\")
        elif c == '"':
            out.append('\\"')
        elif c == "\n":
            out.append("\\n")
        elif o < 0x20 or o == 0x7F or 0x80 <= o < 0xA0:
            out.append("\\%03o" % o)
        elif o < 0x80:
            out.append(c)
        elif o <= 0xFFFF:
            out.append("\\u%04X" % o)
        else:
            out.append("\\U%08X" % o)
    return "".join(out)


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


def comment_text(text):
    # A comment line must not end in a backslash, which would join the next
    # line to the comment.
    text = text.replace("\\", "\\\\").replace("\n", "\\n")
    return text + "." if text.endswith("\\") else text


class TextBlob:
    def __init__(self):
        self.parts = []
        self.size = 0

    def add(self, text):
        ref = (self.size, utf16_length(text))
        self.parts.append(text)
        self.size += ref[1]
        return ref


def class_suffix(code):
    return code[:1].upper() + code[1:]


def language_name(code):
    return LANGUAGE_NAMES.get(code, code)


def cpp_type(placeholder):
    return "std::int64_t" if placeholder.kind == "count" else "const QString&"


def qml_type(placeholder):
    return "qint64" if placeholder.kind == "count" else "const QString&"


def doc_comment(entry, indent):
    lines = ['%s// "%s"' % (indent, comment_text(entry.message.text))]
    for i, p in enumerate(entry.placeholders):
        lines.append("%s//   {%d} %s: %s" % (indent, i + 1, p.kind, comment_text(p.about)))
    return lines


def header_note(source):
    return ("// Generated by wendlemark/l10n/generate_catalogue.py from %s; do not edit.\n" % source)


def emit_app_localizations(template, languages):
    plain = [e for e in template if not e.placeholders]
    composed = [e for e in template if e.placeholders]
    out = [header_note("the language files"), "#pragma once\n\n#include <cstdint>\n\n#include <QString>\n\n",
           '#include "l10n/message_composition.h"\n\nnamespace wendlemark {\n\n',
           "".join("// %s\n" % line for line in textwrap.wrap(
               "The message catalogue of one language: one accessor per plain message and one "
               "method per message with placeholders, which takes the values in order (counts "
               "as numbers, texts already formatted). A small value: copy it freely. The "
               "concrete catalogues are %s." % ", ".join("AppLocalizations" + class_suffix(c) for c in languages),
               width=86)),
           "class AppLocalizations {\npublic:\n",
           "    // The catalogue's locale: its bare language code (\"de\", \"en\", ...).\n",
           "    QString localeName() const { return catalogueText(*tables_, tables_->localeName); }\n",
           "    std::string_view languageCode() const { return tables_->languageCode; }\n\n"]
    for index, entry in enumerate(plain):
        out.extend(line + "\n" for line in doc_comment(entry, "    "))
        out.append("    QString %s() const { return plainMessage(*tables_, %d); }\n" % (entry.key, index))
    out.append("\n")
    for index, entry in enumerate(composed):
        out.extend(line + "\n" for line in doc_comment(entry, "    "))
        params = ", ".join("%s p%d" % (cpp_type(p), i + 1) for i, p in enumerate(entry.placeholders))
        args = ", ".join("MessageArg(p%d)" % (i + 1) for i in range(len(entry.placeholders)))
        out.append("    QString %s(%s) const {\n" % (entry.key, params))
        out.append("        const MessageArg args[] = {%s};\n" % args)
        out.append("        return composeMessage(*tables_, %d, args);\n    }\n" % index)
    out.append("\nprotected:\n    explicit AppLocalizations(const CatalogueTables& tables) : tables_(&tables) {}\n\n"
               "private:\n    const CatalogueTables* tables_;\n};\n\n}  // namespace wendlemark\n")
    return "".join(out)


def emit_language_header(code):
    suffix = class_suffix(code)
    return ("%s#pragma once\n\n#include \"l10n/app_localizations.h\"\n\nnamespace wendlemark {\n\n"
            "extern const CatalogueTables kAppLocalizations%sTables;\n\n"
            "// The %s catalogue.\n"
            "class AppLocalizations%s final : public AppLocalizations {\npublic:\n"
            "    AppLocalizations%s() : AppLocalizations(kAppLocalizations%sTables) {}\n};\n\n"
            "}  // namespace wendlemark\n") % (header_note("%s.json" % code), suffix, language_name(code),
                                               suffix, suffix, suffix)


def emit_language_tables(code, template_code, template, texts, filled):
    """texts: key -> Message for this language (template messages where filled)."""
    blob = TextBlob()
    locale_ref = blob.add(code)
    plain_refs = []
    layouts = []
    pieces = []
    forms = []

    def piece_row(piece):
        if piece[0] == "lit":
            ref = blob.add(piece[1])
            return "{PieceKind::literal, 0, 0, 0, {%d, %d}}" % ref
        return "{PieceKind::argument, %d, 0, 0, {0, 0}}" % (piece[1] - 1)

    for entry in template:
        message = texts[entry.key]
        if not entry.placeholders:
            text = "".join(p[1] for p in message.pieces)
            plain_refs.append((blob.add(text), entry.key))
            continue
        top = []
        for piece in message.pieces:
            if piece[0] != "plural":
                top.append(piece_row(piece))
                continue
            first_form = len(forms)
            for name, body in piece[2]:
                first_piece = len(pieces)
                pieces.extend(piece_row(p) for p in body)
                forms.append("{PluralCategory::%s, %d, %d}" % (name, first_piece, len(body)))
            top.append("{PieceKind::plural, %d, %d, %d, {0, 0}}" % (piece[1] - 1, first_form, len(piece[2])))
        first = len(pieces)
        pieces.extend(top)
        plural_language = template_code if entry.key in filled else code
        layouts.append(('{%d, %d, "%s"}' % (first, len(top), plural_language), entry.key))

    for name, count in (("pieces", len(pieces)), ("forms", len(forms)), ("messages", len(layouts))):
        if count > 0xFFFF:
            raise CatalogueError("%s: too many %s for the table format" % (code, name))

    suffix = class_suffix(code)
    out = [header_note("%s.json" % code),
           "// Constant data only: no Qt headers, so the twelve tables compile quickly.\n",
           '#include "l10n/catalogue_tables.h"\n\nnamespace wendlemark {\nnamespace {\n\n',
           "constexpr char16_t kText[] =\n"]
    for part in blob.parts:
        out.append('    u"%s"\n' % cpp_string(part))
    out.append("    ;\n\n")
    out.append("constexpr TextRef kPlainTexts[] = {\n")
    for ref, key in plain_refs:
        out.append("    {%d, %d},  // %s\n" % (ref[0], ref[1], key))
    out.append("    {0, 0}};\n\nconstexpr MessageLayout kMessages[] = {\n")
    for row, key in layouts:
        out.append("    %s,  // %s\n" % (row, key))
    out.append('    {0, 0, ""}};\n\nconstexpr MessagePiece kPieces[] = {\n')
    for row in pieces:
        out.append("    %s,\n" % row)
    out.append("    {PieceKind::literal, 0, 0, 0, {0, 0}}};\n\nconstexpr PluralForm kForms[] = {\n")
    for row in forms:
        out.append("    %s,\n" % row)
    out.append("    {PluralCategory::other, 0, 0}};\n\n}  // namespace\n\n")
    out.append("extern const CatalogueTables kAppLocalizations%sTables;\n" % suffix)
    out.append('const CatalogueTables kAppLocalizations%sTables{"%s", {%d, %d}, kText,\n'
               % (suffix, code, locale_ref[0], locale_ref[1]))
    out.append("    {kPlainTexts, %d}, {kMessages, %d}, {kPieces, %d}, {kForms, %d}};\n\n"
               % (len(plain_refs), len(layouts), len(pieces), len(forms)))
    out.append("}  // namespace wendlemark\n")
    return "".join(out)


def emit_l10n_cell(template):
    plain = [e for e in template if not e.placeholders]
    composed = [e for e in template if e.placeholders]
    out = [header_note("the template language file"),
           "// The hand-written members are in state/l10n_cell.cpp.\n",
           "#pragma once\n\n#include <QtQml/qqml.h>\n\n"
           "#include <QObject>\n#include <QString>\n#include <QtGlobal>\n\n",
           '#include "data/app_locale.h"\n#include "l10n/app_localizations.h"\n'
           '#include "l10n/locale_resolution.h"\n\nnamespace wendlemark {\n\n',
           "// The catalogue of the window tree, for QML: the singleton L10n of the module\n"
           "// Wendlemark.L10n. One property per plain message and one method per\n"
           "// message with placeholders; all change together when the language does. A\n"
           "// binding that calls a method also reads `revision`, so that it is evaluated\n"
           "// again: `text: L10n.revision, L10n.pairingCount(count)`.\n",
           "class L10nCell : public QObject {\n    Q_OBJECT\n"
           "    QML_NAMED_ELEMENT(L10n)\n    QML_SINGLETON\n",
           "    Q_PROPERTY(QString localeName READ localeName NOTIFY textsChanged)\n",
           "    Q_PROPERTY(int revision READ revision NOTIFY textsChanged)\n"]
    for entry in plain:
        out.append("    Q_PROPERTY(QString %s READ %s NOTIFY textsChanged)\n" % (entry.key, entry.key))
    out.append("\npublic:\n"
               "    // `readSystemLocale` gives the platform's preferred locales for the\n"
               "    // setting `system`; the first of them with a catalogue is the language.\n"
               "    explicit L10nCell(AppLocale locale,\n"
               "                      SystemLocaleReader readSystemLocale = platformPreferredLocales,\n"
               "                      QObject* parent = nullptr);\n\n"
               "    // Follows the language setting. Also call it when the platform's language\n"
               "    // changes: the setting `system` is resolved again on every call. Texts\n"
               "    // change (and textsChanged is emitted) only when the language does.\n"
               "    void setLocale(AppLocale locale);\n"
               "    AppLocale locale() const { return locale_; }\n"
               "    const AppLocalizations& catalogue() const { return catalogue_; }\n"
               "    QString localeName() const { return catalogue_.localeName(); }\n"
               "    int revision() const { return revision_; }\n\n"
               "    // Makes `cell` (which stays owned by C++) the QML singleton L10n of the\n"
               "    // module Wendlemark.L10n for the engines that first read it from now on\n"
               "    // (the newest registration wins).\n"
               "    static void registerQmlSingleton(L10nCell* cell);\n"
               "    // The cell of the last registerQmlSingleton.\n"
               "    static L10nCell* create(QQmlEngine* engine, QJSEngine* js);\n\n")
    for entry in plain:
        out.append("    QString %s() const { return catalogue_.%s(); }\n" % (entry.key, entry.key))
    out.append("\n")
    for entry in composed:
        params = ", ".join("%s p%d" % (qml_type(p), i + 1) for i, p in enumerate(entry.placeholders))
        args = ", ".join("p%d" % (i + 1) for i in range(len(entry.placeholders)))
        out.append("    Q_INVOKABLE QString %s(%s) const { return catalogue_.%s(%s); }\n"
                   % (entry.key, params, entry.key, args))
    out.append("\nsignals:\n    void textsChanged();\n\nprivate:\n"
               "    AppLocale locale_;\n    SystemLocaleReader readSystemLocale_;\n"
               "    AppLocalizations catalogue_;\n    int revision_ = 0;\n};\n\n"
               "// The catalogue for window code: that of `scope`, or English when there is none.\n"
               "AppLocalizations l10n(const L10nCell* scope);\n\n"
               "}  // namespace wendlemark\n")
    return "".join(out)


def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(content)
    os.replace(tmp, path)


# --------------------------------------------------------------------------


def check_totals(template, args):
    plain = sum(1 for e in template if not e.placeholders)
    composed = [e for e in template if e.placeholders]
    plural = sum(1 for e in composed if e.message.plurals())
    arity = [sum(1 for e in composed if len(e.placeholders) == k) for k in (1, 2, 3, 4)]
    more = sum(1 for e in composed if len(e.placeholders) > 4)
    found = [("messages", len(template), "messages"), ("plain", plain, "plain messages"),
             ("placeholder", len(composed), "messages with placeholders"),
             ("plural", plural, "plural messages")]
    for name, value, what in found:
        expected = getattr(args, "expect_" + name)
        if expected is not None and expected != value:
            raise CatalogueError("the template has %d %s, expected %d" % (value, what, expected))
    if args.expect_arity is not None:
        expected = [int(x) for x in args.expect_arity.split(",")]
        if expected != arity or more:
            raise CatalogueError("messages by number of placeholders (1, 2, 3, 4): %s%s, expected %s"
                                 % (",".join(map(str, arity)), " and %d with more" % more if more else "",
                                    args.expect_arity))


def run(args):
    languages = [c for c in args.languages.split(",") if c]
    if args.template not in languages:
        raise CatalogueError("the template language %r is not among the languages" % args.template)
    for code in languages:
        if not re.match(r"[a-z]{2,3}\Z", code):
            raise CatalogueError("%r is not a language code" % code)
    template_path = os.path.join(args.source, args.template + ".json")
    template, plural_forms = read_template(template_path, args.template, languages)
    check_totals(template, args)
    by_key = {e.key: e for e in template}

    outputs = {}
    missing_report = []
    forms_report = []
    for code in languages:
        if code == args.template:
            texts = {e.key: e.message for e in template}
            filled = set()
        else:
            path = os.path.join(args.source, code + ".json")
            data = read_language(path, code, is_template=False)
            texts = {}
            lacking = 0
            for key, text in data["messages"].items():
                where = "%s: %s" % (path, key)
                if key not in by_key:
                    raise CatalogueError("%s: not a message of the template" % where)
                message = parse_message(text, where)
                check_translation(by_key[key], message, code, where)
                if key in plural_forms:
                    expected = plural_forms[key][code]
                    missing = missing_forms(message, expected, code, where)
                    if missing and args.strict:
                        raise CatalogueError("%s: the %s form is missing (its forms in %r: %s)"
                                             % (where, form_list(missing), code, form_list(expected)))
                    lacking += len(missing)
                texts[key] = message
            if lacking:
                forms_report.append("%s %d" % (code, lacking))
            filled = {e.key for e in template if e.key not in texts}
            if filled:
                if args.strict:
                    raise CatalogueError("%s: %d of %d messages missing, first %s"
                                         % (path, len(filled), len(template),
                                            next(e.key for e in template if e.key in filled)))
                missing_report.append("%s %d" % (code, len(filled)))
                for key in filled:
                    texts[key] = by_key[key].message
        outputs["l10n/app_localizations_%s.h" % code] = emit_language_header(code)
        outputs["l10n/app_localizations_%s.cpp" % code] = emit_language_tables(
            code, args.template, template, texts, filled)
    outputs["l10n/app_localizations.h"] = emit_app_localizations(template, languages)
    outputs["state/l10n_cell.h"] = emit_l10n_cell(template)
    for name, content in outputs.items():
        write_if_changed(os.path.join(args.out, name), content)
    if missing_report:
        print("message catalogue: untranslated messages filled from %s: %s (of %d each)"
              % (args.template, ", ".join(missing_report), len(template)))
    if forms_report:
        print("message catalogue: missing plural forms, the other form stands in: %s"
              % ", ".join(forms_report))


def main():
    parser = argparse.ArgumentParser(description="Compiles the message catalogue's language files into C++.")
    parser.add_argument("--source", required=True, help="folder of the <code>.json files")
    parser.add_argument("--out", required=True, help="folder for the generated files")
    parser.add_argument("--languages", required=True, help="comma-separated language codes")
    parser.add_argument("--template", default="en", help="the language every other one is checked against")
    parser.add_argument("--strict", action="store_true", help="a missing message or plural form fails")
    parser.add_argument("--expect-messages", type=int)
    parser.add_argument("--expect-plain", type=int)
    parser.add_argument("--expect-placeholder", type=int)
    parser.add_argument("--expect-plural", type=int)
    parser.add_argument("--expect-arity", help="messages with 1,2,3,4 placeholders")
    args = parser.parse_args()
    try:
        run(args)
    except CatalogueError as e:
        message = "message catalogue: error: %s\n" % e
        sys.stderr.write(message.encode("utf-8", "backslashreplace").decode("utf-8"))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
