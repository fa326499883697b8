#include "xml/xml_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "testkit/testkit.h"
#include "util/errors.h"
#include "xml/xml_document.h"

namespace wendlemark {
namespace {

// Writes the events as a compact text: "<name{uri}>", text, "</>".
class Recorder final : public XmlStreamHandler {
public:
    std::string events;
    std::string chars;              // the text alone
    const char* throwAt = nullptr;  // an element name that makes the handler throw

    void startElement(std::string_view localName, std::string_view uri) override {
        if (throwAt != nullptr && localName == throwAt)
            throw std::runtime_error("handler refused");
        events += "<" + std::string(localName);
        if (!uri.empty())
            events += "{" + std::string(uri) + "}";
        events += ">";
    }
    void endElement() override { events += "</>"; }
    void text(std::string_view utf8) override {
        events += utf8;
        chars += utf8;
    }
};

// Feeds the document in pieces of `piece` bytes (0: all at once).
Recorder read(const std::string& xml, std::size_t piece = 0, std::string_view charset = {}) {
    Recorder r;
    XmlStream stream(r, charset);
    if (piece == 0) {
        stream.feed(xml.data(), xml.size());
    } else {
        for (std::size_t at = 0; at < xml.size(); at += piece)
            stream.feed(xml.data() + at, std::min(piece, xml.size() - at));
    }
    stream.finish();
    return r;
}

TEST(XmlStreamTest, EventsDoNotDependOnHowTheBytesArrive) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<D:multistatus xmlns:D=\"DAV:\" xmlns=\"urn:default\"><D:response><D:href>/t\xC3\xBC"
        "\xE5\x90\x8D</D:href><x:prop xmlns:x=\"urn:other\"><e>a &amp; b &#252;</e></x:prop>"
        "</D:response><U:response><![CDATA[<c>]]></U:response><!-- note --><?pi "
        "x?></D:multistatus>";
    const std::string expected =
        "<multistatus{DAV:}><response{DAV:}><href{DAV:}>/t\xC3\xBC\xE5\x90\x8D</>"
        "<prop{urn:other}><e{urn:default}>a & b \xC3\xBC</></></><response><c></></>";
    for (std::size_t piece : {0, 1, 2, 3, 7, 64}) {
        EXPECT_EQ(read(xml, piece).events, expected) << "pieces of " << piece;
    }
    // The same text as the document reader's.
    EXPECT_EQ(read(xml).chars, XmlDocument::parse(xml).root().text());
}

TEST(XmlStreamTest, CharsetOfTheTransportOverridesTheDocument) {
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xFC</a>";
    for (std::size_t piece : {0, 1}) {
        EXPECT_EQ(read(latin1, piece, "iso-8859-1").chars, "\xC3\xBC");
        EXPECT_THROW(read(latin1, piece), FormatError) << "0xFC alone is not UTF-8";
        EXPECT_THROW(read(latin1, piece, "utf-8"), FormatError);
    }
    EXPECT_EQ(read("<a>\xC3\xBC</a>", 1, "x-no-such-charset").chars, "\xC3\xBC");
}

TEST(XmlStreamTest, ReadsEachCharsetAsTheDocumentReaderDoes) {
    // The document's declaration against the transport's charset, both ways.
    const std::string utf8Text = "\xC3\xBC";
    const std::string latin1Text = "\xFC";
    for (const char* declared : {"", "utf-8", "iso-8859-1"}) {
        for (const std::string* text : {&utf8Text, &latin1Text}) {
            const std::string xml =
                (*declared ? std::string("<?xml version=\"1.0\" encoding=\"") + declared + "\"?>"
                           : std::string()) +
                "<a>" + *text + "</a>";
            for (const char* transport : {"", "utf-8", "iso-8859-1", "x-unknown"}) {
                std::string expected = "(refused)";
                try {
                    expected = XmlDocument::parse(xml, transport).root().text();
                } catch (const FormatError&) {
                }
                std::string streamed = "(refused)";
                try {
                    streamed = read(xml, 1, transport).chars;
                } catch (const FormatError&) {
                }
                EXPECT_EQ(streamed, expected) << xml << " as " << transport;
            }
        }
    }
}

TEST(XmlStreamTest, MalformedInputIsAFormatError) {
    for (const char* bad :
         {"", "<a>", "<a></b>", "not xml", "<a>\xC3</a>", "<a/><b/>", "<?xml version=\"1.0\"?>"}) {
        for (std::size_t piece : {0, 1})
            EXPECT_THROW(read(bad, piece), FormatError) << bad << " in pieces of " << piece;
    }
    // The error shows as soon as the bytes that make it arrive.
    Recorder r;
    XmlStream stream(r);
    stream.feed("<a>", 3);
    EXPECT_THROW(stream.feed("</b>", 4), FormatError);
    EXPECT_THROW(stream.feed("</a>", 4), FormatError) << "a broken stream stays broken";
}

TEST(XmlStreamTest, WhatTheHandlerThrowsEndsTheStream) {
    Recorder r;
    r.throwAt = "b";
    XmlStream stream(r);
    const std::string xml = "<a><b/><c/></a>";
    EXPECT_THROW(stream.feed(xml.data(), xml.size()), std::runtime_error);
    EXPECT_EQ(r.events, "<a>") << "no event after the handler's error";
    EXPECT_THROW(stream.finish(), std::runtime_error);
}

TEST(XmlStreamTest, EntitiesAreNeitherLoadedNorExpanded) {
    testkit::TempDir dir;
    testkit::writeFile(dir / "secret.txt", "TOP-SECRET");
    const std::string file = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e SYSTEM \"file://" +
                             (dir / "secret.txt").string() + "\">]><a>[&e;]</a>";
    std::string text;
    try {
        text = read(file).chars;
    } catch (const FormatError&) {
        // Refusing the document is as good as not expanding the entity.
    }
    EXPECT_EQ(text.find("TOP-SECRET"), std::string::npos) << text;

    EXPECT_EQ(read("<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"http://127.0.0.1:1/x.dtd\">"
                   "<a>ok</a>")
                  .chars,
              "ok");

    // A declared entity with markup neither adds elements nor text.
    const std::string markup =
        "<!DOCTYPE a [<!ENTITY e \"<href>/elsewhere</href>\">]><a>[&e;]&e;</a>";
    for (std::size_t piece : {0, 1})
        EXPECT_EQ(read(markup, piece).events, "<a>[]</>");
}

TEST(XmlStreamTest, NestedEntityDefinitionsDoNotBlowUp) {
    std::string xml =
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY l0 \"lollollollollollollollollollol\">";
    for (int i = 1; i < 10; ++i) {
        xml += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            xml += "&l" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    xml += "]><a>&l9;&l9;</a>";
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    try {
        text = read(xml).chars;
    } catch (const FormatError&) {
    }
    EXPECT_LT(text.size(), 1000u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace wendlemark
