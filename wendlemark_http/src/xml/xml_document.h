#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace wendlemark {

// One element of a parsed XmlDocument; valid while the document lives.
class XmlElement {
public:
    explicit XmlElement(_xmlNode* node) : node_(node) {}

    // The name without its namespace prefix.
    std::string_view localName() const;
    // The namespace URI, "" when the element has none.
    std::string_view namespaceUri() const;

    // The concatenated character data of the element and all its descendants.
    // Entity references are not expanded (predefined entities and character
    // references are already part of the text).
    std::string text() const;

    // Descendant elements (at any depth, not the element itself) with this
    // local name, in any namespace, in document order.
    std::vector<XmlElement> descendants(std::string_view localName) const;
    std::optional<XmlElement> firstDescendant(std::string_view localName) const;
    // Direct child elements; all of them when `localName` is empty.
    std::vector<XmlElement> children(std::string_view localName = {}) const;

private:
    _xmlNode* node_;
};

// A parsed XML document from outside (a server's reply).
//
// Parsing never touches the network and never loads external entities or
// DTDs, whatever the document declares.
class XmlDocument {
public:
    // `charset` is the charset the transport named ("" for none): when it is
    // one that the parser knows, it overrides the document's own declaration;
    // otherwise the document's declaration or byte-order mark decides, and
    // UTF-8 is the default. Throws FormatError for a document that is not
    // well-formed or not valid in its charset.
    static XmlDocument parse(std::string_view bytes, std::string_view charset = {});

    XmlElement root() const;

private:
    struct Free {
        void operator()(_xmlDoc* doc) const;
    };
    explicit XmlDocument(_xmlDoc* doc) : doc_(doc) {}
    std::unique_ptr<_xmlDoc, Free> doc_;
};

// Whether the XML parser can decode this charset name.
bool xmlKnowsCharset(std::string_view charset);

}  // namespace wendlemark
