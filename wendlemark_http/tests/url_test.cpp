#include "http/url.h"

#include <gtest/gtest.h>

#include "http/http_request.h"
#include "http/http_response.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

TEST(UrlTest, ParsesAndDropsCredentials) {
    const Url url =
        Url::parse("https://me:s3cret@Files.Example.org:8443/remote.php/dav/files/me/?x=1#frag");
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), "Files.Example.org");
    EXPECT_EQ(url.port(), "8443");
    EXPECT_EQ(url.path(), "/remote.php/dav/files/me/");
    EXPECT_EQ(url.query(), "x=1");
    EXPECT_EQ(url.toString(), "https://Files.Example.org:8443/remote.php/dav/files/me/?x=1");
    EXPECT_EQ(url.withPath("/a/b%20c/"), "https://Files.Example.org:8443/a/b%20c/?x=1");
    EXPECT_EQ(url.toString().find("s3cret"), std::string::npos);

    const Url bare = Url::parse("http://127.0.0.1");
    EXPECT_EQ(bare.path(), "/");
    EXPECT_FALSE(bare.port());
    EXPECT_FALSE(bare.query());
    EXPECT_EQ(Url::parse("http://[::1]:8080/dav").host(), "[::1]");
}

TEST(UrlTest, RefusesWhatIsNoHttpUrlWithoutRepeatingIt) {
    for (const char* text : {"webdav", "http://[", "ftp://me:s3cret@host/", "",
                             "http://me:s3cret@host:99999/", "/just/a/path"}) {
        try {
            Url::parse(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("FormatException: Invalid URL", 0), 0u)
                << e.what();
            EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
        }
    }
}

TEST(UrlTest, PercentEncodingOfSegments) {
    struct Case {
        std::string raw;
        std::string encoded;
    };
    const Case cases[] = {
        {"plain-name_1.txt~", "plain-name_1.txt~"},
        {"a b", "a%20b"},
        {"50%", "50%25"},
        {"%41", "%2541"},
        {"a/b", "a%2Fb"},
        {"+=#?&;", "%2B%3D%23%3F%26%3B"},
        {"\xC3\xBC", "%C3%BC"},
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentEncodeSegment(c.raw), c.encoded) << c.raw;
        EXPECT_EQ(percentDecode(c.encoded), c.raw) << c.encoded;
    }
    EXPECT_EQ(percentDecode("%c3%bc"), "\xC3\xBC");
    EXPECT_EQ(percentDecode("100%"), "100%");
    EXPECT_EQ(percentDecode("%zz%4"), "%zz%4");
    EXPECT_EQ(percentDecode("a+b"), "a+b") << "a plus is no space in a path";
}

TEST(UrlTest, RedactedUrlKeepsOnlyWhereTheRequestWent) {
    EXPECT_EQ(redactedUrl("https://u:p@h.example:81/a/b?sig=xyz#f"), "https://h.example:81/a/b");
    EXPECT_EQ(redactedUrl("not a url"), "<URL>");
}

TEST(HttpAuthTest, BasicAuthorizationFollowsRfc7617) {
    EXPECT_EQ(basicAuthorization("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(basicAuthorization("test", "123\xC2\xA3"), "Basic dGVzdDoxMjPCow==");
}

TEST(HttpResponseTest, CharsetOfContentType) {
    struct Case {
        const char* contentType;
        const char* charset;
    };
    const Case cases[] = {
        {"text/xml; charset=\"utf-8\"", "utf-8"},
        {"text/xml;charset=UTF-8", "utf-8"},
        {"application/xml; foo=bar; Charset = ISO-8859-1 ", "iso-8859-1"},
        {"text/xml", ""},
        {"text/xml; charset=", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(charsetOfContentType(c.contentType), c.charset) << c.contentType;

    HttpResponse r;
    r.headers = {{"Content-Type", "text/xml; charset=\"utf-8\""}};
    EXPECT_EQ(r.charset(), "utf-8");
    EXPECT_EQ(HttpResponse().charset(), "");
}

}  // namespace
}  // namespace wendlemark
