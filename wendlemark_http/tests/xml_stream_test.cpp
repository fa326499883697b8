/*
 * Checks a push parser for XML that is fed bytes in pieces and reports elements and text to a
 * handler. The helper `read` drives one stream from its first piece through `finish` and returns
 * what its handler recorded, so a test can vary the piece size and the transport's charset and
 * compare plain strings. Several tests hold the result against `XmlDocument::parse`, so the two
 * readers have to accept, decode and refuse the same input. The later tests cover failure: bad
 * bytes, malformed markup, a handler that throws, and entity declarations.
 */
#include "xml/xml_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "testkit/testkit.h"
#include "util/errors.h"
#include "xml/xml_document.h"

namespace wendlemark {
namespace {

// Writes the events as a compact text: "<name{uri}>", text, "</>".
class Recorder final : public XmlStreamHandler {
public:
    // Closing tags are recorded without a name, and text is appended with no mark between calls.
    // Text delivered in several runs therefore gives the same string as text delivered in one.
    std::string events;
    std::string chars;              // the text alone
    const char* throwAt = nullptr;  // an element name that makes the handler throw

    void startElement(std::string_view localName, std::string_view uri) override {
        // The throw comes before anything is appended, so the refused element leaves no trace in
        // `events`.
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
    // The stream reports into `r`, which is returned only after `finish`. If feeding or finishing
    // throws, the caller gets no partial record.
    Recorder r;
    XmlStream stream(r, charset);
    if (piece == 0) {
        stream.feed(xml.data(), xml.size());
    } else {
        // The last piece may be shorter: 10 bytes in pieces of 7 go in as 7 and 3. An empty
        // document is never fed here at all, so `finish` alone has to refuse it.
        for (std::size_t at = 0; at < xml.size(); at += piece)
            stream.feed(xml.data() + at, std::min(piece, xml.size() - at));
    }
    stream.finish();
    return r;
}

TEST(XmlStreamTest, EventsDoNotDependOnHowTheBytesArrive) {
    // The text holds a two-byte and a three-byte UTF-8 character, so pieces of 1 byte must split
    // both. The `U` prefix is declared nowhere, and the comment and the processing instruction are
    // there to show that they produce no event.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<D:multistatus xmlns:D=\"DAV:\" xmlns=\"urn:default\"><D:response><D:href>/t\xC3\xBC"
        "\xE5\x90\x8D</D:href><x:prop xmlns:x=\"urn:other\"><e>a &amp; b &#252;</e></x:prop>"
        "</D:response><U:response><![CDATA[<c>]]></U:response><!-- note --><?pi "
        "x?></D:multistatus>";
    // `<e>` takes the default namespace, while the undeclared prefix yields a local name with no
    // URI. Near the end, `<c>` is the CDATA text and not an element: the first `</>` after it
    // closes `response`, the second `multistatus`.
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
    // 0xFC is a whole character in ISO-8859-1 but can't occur in UTF-8, so the outcome shows which
    // charset was used.
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xFC</a>";
    for (std::size_t piece : {0, 1}) {
        EXPECT_EQ(read(latin1, piece, "iso-8859-1").chars, "\xC3\xBC");
        EXPECT_THROW(read(latin1, piece), FormatError) << "0xFC alone is not UTF-8";
        EXPECT_THROW(read(latin1, piece, "utf-8"), FormatError);
    }
    // A transport charset that isn't known is ignored rather than refused. With no declaration
    // either, the bytes are read as UTF-8.
    EXPECT_EQ(read("<a>\xC3\xBC</a>", 1, "x-no-such-charset").chars, "\xC3\xBC");
}

TEST(XmlStreamTest, ReadsEachCharsetAsTheDocumentReaderDoes) {
    // The document's declaration against the transport's charset, both ways.
    const std::string utf8Text = "\xC3\xBC";
    const std::string latin1Text = "\xFC";
    // Three declarations, two encodings of the text and four transport charsets make 24
    // combinations. An empty string means no declaration, or no charset from the transport.
    for (const char* declared : {"", "utf-8", "iso-8859-1"}) {
        for (const std::string* text : {&utf8Text, &latin1Text}) {
            const std::string xml =
                (*declared ? std::string("<?xml version=\"1.0\" encoding=\"") + declared + "\"?>"
                           : std::string()) +
                "<a>" + *text + "</a>";
            for (const char* transport : {"", "utf-8", "iso-8859-1", "x-unknown"}) {
                // Both results start as the refusal mark, so two refusals compare equal, while one
                // reader refusing what the other accepts fails the test.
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

// A document of many elements whose 800th holds `bad`, declared (or not) in
// `declared`; encoded by `put`, which writes ASCII text in the charset.
std::string documentWith(const std::string& declaration, const std::string& bad,
                         const std::function<std::string(std::string_view)>& put) {
    // An empty declaration adds nothing, so the document then starts at `<m>`.
    std::string xml = put(declaration) + put("<m>");
    for (int i = 0; i < 1000; ++i) {
        xml += put("<r>" + std::to_string(i));
        // `bad` goes in raw, not through `put`, since it is already in the target charset. In a
        // one-byte charset without a declaration it sits at offset 7899, so even pieces of 4096
        // bytes deliver valid elements before it.
        if (i == 800)
            xml += bad;
        xml += put("</r>");
    }
    return xml + put("</m>");
}

// Counts the elements that reached the handler before the stream failed.
struct Counter final : XmlStreamHandler {
    int started = 0;
    void startElement(std::string_view, std::string_view) override { ++started; }
    void endElement() override {}
    void text(std::string_view) override {}
};

TEST(XmlStreamTest, BytesInvalidInTheirCharsetFailTheDocumentWhereverTheyArrive) {
    const auto ascii = [](std::string_view text) { return std::string(text); };
    // Widens ASCII to UTF-16 by adding a zero byte after or before each character: `<` becomes 3C
    // 00 in little endian and 00 3C in big endian. The inner lambda copies the flag because it
    // outlives the outer call.
    const auto utf16 = [](bool littleEndian) {
        return [littleEndian](std::string_view text) {
            std::string out;
            for (const char c : text) {
                out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
            }
            return out;
        };
    };
    struct Case {
        std::string name;
        std::string xml;
        std::string transport;  // the charset the reply's content type names
    };
    std::vector<Case> cases;
    // Byte sequences that each charset leaves undefined.
    const std::vector<std::pair<std::string, std::string>> invalid = {
        {"shift_jis", "\x81\x20"}, {"euc-jp", "\x8e\xff"}, {"windows-1252", "\x81"}};
    // Each sequence is tried with the charset coming from the declaration alone, from the
    // transport alone, and from the transport against a declaration that disagrees.
    for (const auto& [charset, bad] : invalid) {
        cases.push_back(
            {charset + " declared",
             documentWith("<?xml version=\"1.0\" encoding=\"" + charset + "\"?>", bad, ascii), ""});
        cases.push_back({charset + " named by the reply", documentWith("", bad, ascii), charset});
        // The reply's charset holds over the declaration also when the
        // declaration names one in which the bytes would be valid.
        cases.push_back({charset + " named by the reply over a utf-8 declaration",
                         documentWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>", bad, ascii),
                         charset});
    }
    for (const bool le : {true, false}) {
        // Neither a declaration nor the transport names a charset in these cases, so the byte
        // order mark alone identifies UTF-16. The surrogate strings need an explicit length
        // because they contain a zero byte.
        const std::string bom = le ? "\xFF\xFE" : "\xFE\xFF";
        // A high surrogate alone.
        const std::string lone = le ? std::string("\x00\xD8", 2) : std::string("\xD8\x00", 2);
        cases.push_back({std::string("utf-16 ") + (le ? "LE" : "BE") + " with a lone surrogate",
                         bom + documentWith("", lone, utf16(le)), ""});
    }
    // Here there is no byte order mark and the transport's charset has to do. The unit is DC00, a
    // low surrogate with no high one before it.
    cases.push_back({"utf-16le named by the reply, a lone surrogate",
                     documentWith("", std::string("\x00\xDC", 2), utf16(true)), "utf-16le"});

    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7},
                                        std::size_t{1000}, std::size_t{4096}}) {
            Counter counter;
            XmlStream stream(counter, c.transport);
            // A step of 0 would never advance the loop, so "all at once" becomes one step of the
            // whole length.
            const std::size_t step = piece == 0 ? c.xml.size() : piece;
            try {
                for (std::size_t at = 0; at < c.xml.size(); at += step)
                    stream.feed(c.xml.data() + at, std::min(step, c.xml.size() - at));
                stream.finish();
                // Reached only when neither `feed` nor `finish` threw, meaning the bad bytes went
                // unnoticed.
                ADD_FAILURE() << c.name << " in pieces of " << piece << " read as whole after "
                              << counter.started << " elements";
            } catch (const FormatError& e) {
                EXPECT_NE(std::string(e.what()).find("Malformed XML"), std::string::npos)
                    << e.what();
            }
            // `<m>` and the `<r>` elements 0 to 800 make 802 starts before the bad bytes, and the
            // bound allows one more. It matters most when all is fed at once, since the valid
            // elements that follow are then already in the parser's hands.
            EXPECT_LE(counter.started, 803) << c.name << ": nothing after the bad bytes";
        }
        // The document reader refuses the same bytes.
        EXPECT_THROW(XmlDocument::parse(c.xml, c.transport), FormatError) << c.name;
    }
}

TEST(XmlStreamTest, NonUtf8CharsetsDecodeAndTheReplysCharsetHoldsOverTheDeclaration) {
    // 0x81 0x40 is the ideographic space in Shift_JIS and undefined in windows-1252.
    const std::string declaredSjis =
        "<?xml version=\"1.0\" encoding=\"shift_jis\"?><a>\x93\xfa\x96\x7b\x81\x40</a>";
    // The same bytes under a different declaration. As 0x81 is undefined in windows-1252, this
    // document reads only if the transport's charset replaces the declared one.
    const std::string declared1252 =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x93\xfa\x96\x7b\x81\x40</a>";
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x80\x80";
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
        EXPECT_EQ(read(declaredSjis, piece).chars, nihon);
        EXPECT_EQ(read(declared1252, piece, "shift_jis").chars, nihon);
        // Charset names match regardless of case.
        EXPECT_EQ(read(declaredSjis, piece, "SHIFT_JIS").chars, nihon);
        // The declaration is right here, yet the transport's wrong charset still wins and the
        // document is refused.
        EXPECT_THROW(read(declaredSjis, piece, "windows-1252"), FormatError);
        EXPECT_THROW(read(declared1252, piece), FormatError);
        EXPECT_EQ(read("<a>\xA4\xA2</a>", piece, "euc-jp").chars, "\xE3\x81\x82");
        // 0x80 is the euro sign in windows-1252 but a control character in ISO-8859-1, so this
        // tells the two apart.
        EXPECT_EQ(read("<a>\x80</a>", piece, "windows-1252").chars, "\xE2\x82\xAC");
    }
}

TEST(XmlStreamTest, MalformedInputIsAFormatError) {
    // Some of these, such as `<a>` or a lone declaration, are valid beginnings, so only `finish`
    // can tell that they are incomplete.
    for (const char* bad :
         {"", "<a>", "<a></b>", "not xml", "<a>\xC3</a>", "<a/><b/>", "<?xml version=\"1.0\"?>"}) {
        for (std::size_t piece : {0, 1})
            EXPECT_THROW(read(bad, piece), FormatError) << bad << " in pieces of " << piece;
    }
    // The error shows as soon as the bytes that make it arrive.
    Recorder r;
    XmlStream stream(r);
    stream.feed("<a>", 3);
    // The mismatched tag must fail in `feed`, without waiting for `finish`. The `</a>` after it
    // would have been correct, but the stream accepts nothing more once it has failed.
    EXPECT_THROW(stream.feed("</b>", 4), FormatError);
    EXPECT_THROW(stream.feed("</a>", 4), FormatError) << "a broken stream stays broken";
}

TEST(XmlStreamTest, WhatTheHandlerThrowsEndsTheStream) {
    Recorder r;
    r.throwAt = "b";
    XmlStream stream(r);
    const std::string xml = "<a><b/><c/></a>";
    // The handler's own exception type comes out of `feed`. `<c/>` lies in the same piece, so the
    // stream has to stop at once for `events` to stay at `<a>`.
    EXPECT_THROW(stream.feed(xml.data(), xml.size()), std::runtime_error);
    EXPECT_EQ(r.events, "<a>") << "no event after the handler's error";
    // Finishing reports the failure again, so a caller that missed the first error can't take the
    // document for complete.
    EXPECT_THROW(stream.finish(), std::runtime_error);
}

TEST(XmlStreamTest, EntitiesAreNeitherLoadedNorExpanded) {
    testkit::TempDir dir;
    testkit::writeFile(dir / "secret.txt", "TOP-SECRET");
    const std::string file = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e SYSTEM \"file://" +
                             (dir / "secret.txt").string() + "\">]><a>[&e;]</a>";
    std::string text;
    try {
        // The assignment happens only if the read succeeds. After a refusal `text` is empty and
        // the check below still holds.
        text = read(file).chars;
    } catch (const FormatError&) {
        // Refusing the document is as good as not expanding the entity.
    }
    EXPECT_EQ(text.find("TOP-SECRET"), std::string::npos) << text;

    // An external DTD is passed over: the document reads normally although nothing is fetched for
    // it.
    EXPECT_EQ(read("<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"http://127.0.0.1:1/x.dtd\">"
                   "<a>ok</a>")
                  .chars,
              "ok");

    // A declared entity with markup neither adds elements nor text.
    const std::string markup =
        "<!DOCTYPE a [<!ENTITY e \"<href>/elsewhere</href>\">]><a>[&e;]&e;</a>";
    // The entity is referenced both between text and just before the end tag, and neither place
    // may gain an event.
    for (std::size_t piece : {0, 1})
        EXPECT_EQ(read(markup, piece).events, "<a>[]</>");
}

TEST(XmlStreamTest, NestedEntityDefinitionsDoNotBlowUp) {
    std::string xml =
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY l0 \"lollollollollollollollollollol\">";
    // Each level names the one below it ten times, so expanding `l9` once would give 10^9 copies
    // of `l0`, and the root refers to it twice.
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
    // Refusing the document and leaving the references out both pass; what counts is that neither
    // output nor time grows with the nesting.
    EXPECT_LT(text.size(), 1000u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace wendlemark
