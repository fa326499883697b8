#include "xml/xml_document.h"

#include <gtest/gtest.h>

#include <chrono>

#include "testkit/testkit.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

TEST(XmlDocumentTest, FindsElementsByLocalNameInAnyNamespace) {
    const char* xml =
        "<?xml version=\"1.0\"?>"
        "<D:multistatus xmlns:D=\"DAV:\" xmlns=\"urn:default\">"
        "<D:response><D:href>/a</D:href><x:prop "
        "xmlns:x=\"urn:other\"><getetag>e1</getetag></x:prop></D:response>"
        "<response><href>/b</href><deep><deeper><getetag>e2</getetag></deeper></deep></response>"
        "<U:response><U:href>/c</U:href></U:response>"
        "</D:multistatus>";
    const XmlDocument doc = XmlDocument::parse(xml);
    const XmlElement root = doc.root();
    EXPECT_EQ(root.localName(), "multistatus");
    EXPECT_EQ(root.namespaceUri(), "DAV:");
    const auto responses = root.descendants("response");
    ASSERT_EQ(responses.size(), 3u) << "an undeclared prefix still matches by its local name";
    EXPECT_EQ(responses[0].firstDescendant("href")->text(), "/a");
    EXPECT_EQ(responses[1].firstDescendant("href")->text(), "/b");
    EXPECT_EQ(responses[1].namespaceUri(), "urn:default");
    EXPECT_EQ(responses[2].firstDescendant("href")->text(), "/c");
    EXPECT_EQ(responses[0].firstDescendant("getetag")->text(), "e1");
    EXPECT_EQ(responses[1].firstDescendant("getetag")->text(), "e2");
    EXPECT_FALSE(responses[2].firstDescendant("getetag"));
    EXPECT_EQ(root.children().size(), 3u);
    EXPECT_EQ(root.children("response").size(), 3u);
}

TEST(XmlDocumentTest, TextJoinsCharacterDataAndReferences) {
    const XmlDocument doc = XmlDocument::parse("<a> x &amp; <b>&#252;</b><![CDATA[<c>]]> </a>");
    EXPECT_EQ(doc.root().text(), " x & \xC3\xBC<c> ");
}

TEST(XmlDocumentTest, CharsetOfTheTransportOverridesTheDocument) {
    // "ü" in ISO-8859-1 is the single byte 0xFC.
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xFC</a>";
    EXPECT_EQ(XmlDocument::parse(latin1, "iso-8859-1").root().text(), "\xC3\xBC");
    EXPECT_THROW(XmlDocument::parse(latin1), FormatError) << "0xFC alone is not UTF-8";
    EXPECT_THROW(XmlDocument::parse(latin1, "utf-8"), FormatError);

    // Without a charset from the transport, UTF-8 is the default; an unknown
    // charset name counts as none.
    const std::string utf8 = "<a>\xC3\xBC\xE5\x90\x8D</a>";
    EXPECT_EQ(XmlDocument::parse(utf8).root().text(), "\xC3\xBC\xE5\x90\x8D");
    EXPECT_EQ(XmlDocument::parse(utf8, "x-no-such-charset").root().text(), "\xC3\xBC\xE5\x90\x8D");
    EXPECT_TRUE(xmlKnowsCharset("utf-8"));
    EXPECT_FALSE(xmlKnowsCharset("x-no-such-charset"));
}

TEST(XmlDocumentTest, MalformedInputIsAFormatError) {
    for (const char* bad : {"", "<a>", "<a></b>", "not xml", "<a>\xC3</a>"}) {
        EXPECT_THROW(XmlDocument::parse(bad), FormatError) << bad;
    }
}

TEST(XmlDocumentTest, ExternalEntitiesAreNeverLoaded) {
    testkit::TempDir dir;
    testkit::writeFile(dir / "secret.txt", "TOP-SECRET");
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e SYSTEM \"file://" +
                            (dir / "secret.txt").string() + "\">]><a>[&e;]</a>";
    std::string text;
    try {
        text = XmlDocument::parse(xml).root().text();
    } catch (const FormatError&) {
        // Refusing the document is as good as not expanding the entity.
    }
    EXPECT_EQ(text.find("TOP-SECRET"), std::string::npos) << text;

    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"http://127.0.0.1:1/x.dtd\"><a>ok</a>";
    EXPECT_EQ(XmlDocument::parse(external).root().text(), "ok");
}

TEST(XmlDocumentTest, NestedEntityDefinitionsDoNotBlowUp) {
    std::string xml =
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY l0 \"lollollollollollollollollollol\">";
    for (int i = 1; i < 10; ++i) {
        xml += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            xml += "&l" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    xml += "]><a>&l9;</a>";
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    try {
        text = XmlDocument::parse(xml).root().text();
    } catch (const FormatError&) {
    }
    EXPECT_LT(text.size(), 1000u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace wendlemark
