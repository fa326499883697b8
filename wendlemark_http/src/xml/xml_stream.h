#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string_view>

struct _xmlParserCtxt;

namespace wendlemark {

// What an XmlStream reports while it reads, in document order. Names are
// local names (without any prefix); text is UTF-8. The callbacks may throw:
// the stream stops and feed() or finish() rethrows the error.
class XmlStreamHandler {
public:
    virtual ~XmlStreamHandler() = default;
    virtual void startElement(std::string_view localName, std::string_view namespaceUri) = 0;
    virtual void endElement() = 0;
    // Character data (also of CDATA sections), in pieces of any size.
    virtual void text(std::string_view utf8) = 0;
};

// An XML document from outside (a server's reply) read as its bytes arrive,
// without building a tree: memory stays with what the handler keeps.
//
// Reads as XmlDocument::parse does: never touches the network, never loads
// external entities or DTDs, and does not expand entity references
// (predefined entities and character references are part of the text).
class XmlStream {
public:
    // `charset`: the charset the transport named ("" for none), which
    // overrides the document's own declaration when the parser knows it;
    // otherwise the declaration or byte-order mark decides, UTF-8 by default.
    explicit XmlStream(XmlStreamHandler& handler, std::string_view charset = {});
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // The next bytes of the document. Throws FormatError as soon as they are
    // not well-formed or not valid in the charset, and what the handler threw.
    // Events already reported stay reported: a caller that needs the whole
    // document keeps what it got until finish() returns.
    void feed(const char* data, std::size_t size);
    // The end of the document. Throws FormatError for a document that is
    // incomplete (its root element not closed) or has no root element, and
    // for any error feed() would have thrown.
    void finish();

private:
    void check(int parseResult);

    XmlStreamHandler& handler_;
    _xmlParserCtxt* ctxt_ = nullptr;
    std::exception_ptr error_;
    int depth_ = 0;  // elements open
    bool rootClosed_ = false;
    bool finished_ = false;

    friend struct XmlStreamCallbacks;
};

}  // namespace wendlemark
