#include "xml/xml_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <mutex>

#include "util/errors.h"
#include "xml/xml_detail.h"

namespace wendlemark {
namespace xml_detail {
namespace {

// A loader that refuses every external resource (entity, DTD), so a reply can
// never make the parser read a local file or reach the network.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

}  // namespace

void initXmlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(&refuseExternal);
    });
}

std::string lastErrorText(xmlParserCtxtPtr ctxt) {
    const xmlError* e = ctxt ? xmlCtxtGetLastError(ctxt) : nullptr;
    if (e == nullptr || e->message == nullptr)
        return "not well-formed";
    std::string text = e->message;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (e->line > 0)
        text += " (line " + std::to_string(e->line) + ")";
    return text;
}

}  // namespace xml_detail

namespace {

using xml_detail::initXmlOnce;
using xml_detail::lastErrorText;

std::string_view view(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

std::string_view localPart(std::string_view name) {
    // An element whose prefix was never declared keeps it in its name.
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void collectText(const xmlNode* node, std::string& out) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            out += view(c->content);
        } else if (c->type == XML_ELEMENT_NODE) {
            collectText(c, out);
        }
    }
}

void collectDescendants(xmlNode* node, std::string_view name, std::vector<XmlElement>& out,
                        bool firstOnly) {
    for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (localPart(view(c->name)) == name) {
            out.emplace_back(c);
            if (firstOnly)
                return;
        }
        collectDescendants(c, name, out, firstOnly);
        if (firstOnly && !out.empty())
            return;
    }
}

}  // namespace

std::string_view XmlElement::localName() const {
    return localPart(view(node_->name));
}

std::string_view XmlElement::namespaceUri() const {
    return node_->ns ? view(node_->ns->href) : std::string_view();
}

std::string XmlElement::text() const {
    std::string out;
    collectText(node_, out);
    return out;
}

std::vector<XmlElement> XmlElement::descendants(std::string_view localName) const {
    std::vector<XmlElement> out;
    collectDescendants(node_, localName, out, false);
    return out;
}

std::optional<XmlElement> XmlElement::firstDescendant(std::string_view localName) const {
    std::vector<XmlElement> out;
    collectDescendants(node_, localName, out, true);
    if (out.empty())
        return std::nullopt;
    return out.front();
}

std::vector<XmlElement> XmlElement::children(std::string_view localName) const {
    std::vector<XmlElement> out;
    for (xmlNode* c = node_->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE &&
            (localName.empty() || localPart(view(c->name)) == localName)) {
            out.emplace_back(c);
        }
    }
    return out;
}

void XmlDocument::Free::operator()(_xmlDoc* doc) const {
    xmlFreeDoc(doc);
}

bool xmlKnowsCharset(std::string_view charset) {
    if (charset.empty())
        return false;
    initXmlOnce();
    const std::string name(charset);
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(name.c_str());
    if (handler == nullptr)
        return false;
    xmlCharEncCloseFunc(handler);
    return true;
}

XmlDocument XmlDocument::parse(std::string_view bytes, std::string_view charset) {
    initXmlOnce();
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        throw FormatError("XML document too large");
    const std::string encoding = xmlKnowsCharset(charset) ? std::string(charset) : std::string();

    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr)
        throw FormatError("XML parser could not be created");
    // No network, no external subset or entity loading (those need options
    // that are not given here), no error output on stderr.
    const int options = xml_detail::kParseOptions;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                      encoding.empty() ? nullptr : encoding.c_str(), options);
    if (doc == nullptr || xmlDocGetRootElement(doc) == nullptr) {
        const std::string why = lastErrorText(ctxt);
        if (doc)
            xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        throw FormatError("Malformed XML: " + why);
    }
    xmlFreeParserCtxt(ctxt);
    return XmlDocument(doc);
}

XmlElement XmlDocument::root() const {
    return XmlElement(xmlDocGetRootElement(doc_.get()));
}

}  // namespace wendlemark
