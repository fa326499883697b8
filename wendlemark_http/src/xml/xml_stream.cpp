#include "xml/xml_stream.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <string>

#include "util/errors.h"
#include "xml/xml_detail.h"
#include "xml/xml_document.h"

namespace wendlemark {

// The SAX callbacks. libxml2 calls them with the parser context (no user
// data is given, so the context is what they receive); the stream sits in
// its `_private`. The content of an entity is checked by a parser context of
// its own with the same callbacks: its events are not the document's text
// (entity references are not expanded) and are ignored.
struct XmlStreamCallbacks {
    static XmlStream* streamOf(void* ctx) {
        auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        auto* stream = ctxt ? static_cast<XmlStream*>(ctxt->_private) : nullptr;
        return stream && stream->ctxt_ == ctxt && !stream->error_ ? stream : nullptr;
    }

    template <typename Fn>
    static void guarded(XmlStream& stream, Fn&& fn) {
        try {
            fn();
        } catch (...) {
            stream.error_ = std::current_exception();
            xmlStopParser(stream.ctxt_);
        }
    }

    static std::string_view view(const xmlChar* s) {
        return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
    }

    static void startElement(void* ctx, const xmlChar* localName, const xmlChar*,
                             const xmlChar* uri, int, const xmlChar**, int, int, const xmlChar**) {
        if (XmlStream* s = streamOf(ctx)) {
            ++s->depth_;
            guarded(*s, [&] { s->handler_.startElement(view(localName), view(uri)); });
        }
    }

    static void endElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        if (XmlStream* s = streamOf(ctx)) {
            if (--s->depth_ == 0)
                s->rootClosed_ = true;
            guarded(*s, [&] { s->handler_.endElement(); });
        }
    }

    static void characters(void* ctx, const xmlChar* data, int size) {
        if (XmlStream* s = streamOf(ctx); s && size > 0) {
            guarded(*s, [&] {
                s->handler_.text(std::string_view(reinterpret_cast<const char*>(data),
                                                  static_cast<std::size_t>(size)));
            });
        }
    }

    static void reference(void*, const xmlChar*) {}
};

XmlStream::XmlStream(XmlStreamHandler& handler, std::string_view charset) : handler_(handler) {
    xml_detail::initXmlOnce();
    xmlSAXHandler sax;
    // The default handlers keep the declarations of the document type (so
    // that references to declared entities stay well-formed); the elements
    // and text come here instead of into a tree.
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = &XmlStreamCallbacks::startElement;
    sax.endElementNs = &XmlStreamCallbacks::endElement;
    sax.characters = &XmlStreamCallbacks::characters;
    sax.ignorableWhitespace = &XmlStreamCallbacks::characters;
    sax.cdataBlock = &XmlStreamCallbacks::characters;
    sax.reference = &XmlStreamCallbacks::reference;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    ctxt_ = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
    if (ctxt_ == nullptr)
        throw FormatError("XML parser could not be created");
    int options = xml_detail::kParseOptions;
    if (xmlKnowsCharset(charset)) {
        const std::string name(charset);
        xmlCtxtResetPush(ctxt_, nullptr, 0, nullptr, name.c_str());
        // The push parser would otherwise switch to what the declaration
        // names once it reads it.
        options |= XML_PARSE_IGNORE_ENC;
    }
    xmlCtxtUseOptions(ctxt_, options);
    ctxt_->_private = this;
}

XmlStream::~XmlStream() {
    if (ctxt_->myDoc != nullptr)
        xmlFreeDoc(ctxt_->myDoc);
    ctxt_->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt_);
}

// libxml2 does not count every failure as one of well-formedness: bytes that
// are invalid in the document's charset make it stop at them, report only
// through the return value of xmlParseChunk (as XML_ERR_INVALID_ENCODING, or
// -1 when the bytes arrived in pieces) and go on to accept the end of the
// input as if the document were whole. So any code but 0 counts (namespace
// errors and warnings leave it 0), and so does a parser that stopped before
// it was told the input ended.
void XmlStream::check(int parseResult) {
    if (error_)
        std::rethrow_exception(error_);
    if (!ctxt_->wellFormed)
        throw FormatError("Malformed XML: " + xml_detail::lastErrorText(ctxt_));
    if (parseResult != 0 || (!finished_ && ctxt_->instate == XML_PARSER_EOF)) {
        throw FormatError("Malformed XML: bytes that are not valid in the document's charset");
    }
}

void XmlStream::feed(const char* data, std::size_t size) {
    check(0);
    if (finished_)
        throw StateError("The XML document has ended");
    while (size > 0) {
        const int n = static_cast<int>(std::min<std::size_t>(size, INT_MAX / 2));
        check(xmlParseChunk(ctxt_, data, n, 0));
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void XmlStream::finish() {
    check(0);
    if (finished_)
        return;
    finished_ = true;
    check(xmlParseChunk(ctxt_, nullptr, 0, 1));
    // The reader's own count of elements is the last word: whatever the
    // parser made of the input, a document is whole only once its root
    // element has closed.
    if (!rootClosed_) {
        throw FormatError(depth_ > 0 ? "Malformed XML: the document ended inside its root element"
                                     : "Malformed XML: no root element");
    }
}

}  // namespace wendlemark
