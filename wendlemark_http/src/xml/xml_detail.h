// Pieces shared by the XML readers of this folder; not for use elsewhere.
#pragma once

#include <libxml/parser.h>

#include <string>

namespace wendlemark::xml_detail {

// Initialises libxml2 once and installs the loader that refuses every
// external resource (entity, DTD).
void initXmlOnce();

// The parser's last error as one line, with its line number.
std::string lastErrorText(xmlParserCtxtPtr ctxt);

// The options of every parse: no network, no error output on stderr.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

}  // namespace wendlemark::xml_detail
