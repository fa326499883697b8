/*
 * Feeds hand-written WebDAV PROPFIND replies through parseMultistatus and checks the resources
 * that come out: href, folder flag, size, time, entity tag and unreadable status. One test drives
 * MultistatusReader directly, with feed for each piece, finish at the end and a callback that
 * receives each resource, and compares the outcome with that of the one-call function. The tests
 * share only constants, so they can run in any order. Where results are indexed with [], an ASSERT
 * on the count usually comes first, because it leaves the test before an index could run past the
 * vector.
 */
#include "webdav/webdav_resource.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "http/etag.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// Apache mod_dav's reply to a depth-1 PROPFIND (trimmed of its lock
// properties): prefixes D and lp1 for one namespace, lower-case escapes.
constexpr const char* kApacheReply = R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:">
<D:response xmlns:lp2="http://apache.org/dav/props/" xmlns:lp1="DAV:">
<D:href>/dav/t%c3%bc/</D:href>
<D:propstat>
<D:prop>
<lp1:resourcetype><D:collection/></lp1:resourcetype>
<lp1:getlastmodified>Tue, 15 Dec 2026 20:29:23 GMT</lp1:getlastmodified>
<lp1:getetag>W/"1000-662b203907336"</lp1:getetag>
</D:prop>
<D:status>HTTP/1.1 200 OK</D:status>
</D:propstat>
</D:response>
<D:response xmlns:lp2="http://apache.org/dav/props/" xmlns:lp1="DAV:">
<D:href>/dav/t%c3%bc/a%20b+=%23.txt</D:href>
<D:propstat>
<D:prop>
<lp1:resourcetype/>
<lp1:getcontentlength>3</lp1:getcontentlength>
<lp1:getlastmodified>Tue, 15 Dec 2026 20:29:23 GMT</lp1:getlastmodified>
<lp1:getetag>"3-662b203907336"</lp1:getetag>
<lp2:executable>F</lp2:executable>
</D:prop>
<D:status>HTTP/1.1 200 OK</D:status>
</D:propstat>
</D:response>
</D:multistatus>
)";

// 2026-12-15T20:29:23Z
constexpr std::int64_t kApacheTime = 1797366563000;

TEST(MultistatusTest, ReadsApachesReply) {
    const auto resources = parseMultistatus(kApacheReply, "utf-8");
    ASSERT_EQ(resources.size(), 2u);
    // The href is expected exactly as sent, with its percent escapes and their lower-case digits
    // intact. Decoding at this level would turn the %23 of the second resource into a bare # and
    // change what the path means.
    EXPECT_EQ(resources[0].href, "/dav/t%c3%bc/");
    EXPECT_TRUE(resources[0].isCollection);
    // Tests that the optional is empty, not that the size is zero: the folder's response has no
    // getcontentlength, and a present size of 0 would fail here.
    EXPECT_FALSE(resources[0].size);
    // Both the W/ marker and the quotes are stripped, so W/"1000-662b203907336" leaves just the
    // value between the quotes.
    EXPECT_EQ(resources[0].etag, "1000-662b203907336");
    EXPECT_EQ(resources[1].href, "/dav/t%c3%bc/a%20b+=%23.txt");
    EXPECT_FALSE(resources[1].isCollection);
    EXPECT_EQ(resources[1].size, 3);
    // Times are in milliseconds since the Unix epoch: the header's date is 1797366563 seconds,
    // times 1000.
    EXPECT_EQ(resources[1].lastModifiedMs, kApacheTime);
    EXPECT_EQ(resources[1].etag, "3-662b203907336");
}

// Elements are matched by local name alone. The third body proves it: its URI is not DAV:, it has
// no propstat or prop wrappers, and its collection element sits directly in the response, yet it
// must read the same as the others. The bodies also vary in padding around the number, in quotes
// written as entities and in a tag with no quotes at all.
TEST(MultistatusTest, MatchesElementsInAnyNamespaceAndPrefix) {
    // The same two resources, written three ways.
    const char* const bodies[] = {
        // default namespace, no prefixes
        R"(<multistatus xmlns="DAV:"><response><href>/r/f.txt</href><propstat><prop>
           <resourcetype/><getcontentlength> 12 </getcontentlength><getetag>"e1"</getetag>
           </prop></propstat></response><response><href>/r/sub/</href><propstat><prop>
           <resourcetype><collection/></resourcetype></prop></propstat></response></multistatus>)",
        // lower-case prefix and foreign namespaces around (as Nextcloud writes)
        R"(<?xml version="1.0"?><d:multistatus xmlns:d="DAV:" xmlns:oc="http://owncloud.org/ns">
           <d:response><d:href>/r/f.txt</d:href><d:propstat><d:prop><d:resourcetype/>
           <d:getcontentlength>12</d:getcontentlength><d:getetag>&quot;e1&quot;</d:getetag>
           <oc:size>12</oc:size></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>
           </d:response><d:response><d:href>/r/sub/</d:href><d:propstat><d:prop>
           <d:resourcetype><d:collection/></d:resourcetype></d:prop></d:propstat>
           <d:propstat><d:prop><d:getcontentlength/></d:prop>
           <d:status>HTTP/1.1 404 Not Found</d:status></d:propstat></d:response></d:multistatus>)",
        // elements of another namespace URI that share the local names
        R"(<x:multistatus xmlns:x="urn:not-dav"><x:response><x:href>/r/f.txt</x:href>
           <y:getcontentlength xmlns:y="urn:y">12</y:getcontentlength><x:getetag>e1</x:getetag>
           </x:response><x:response><x:href>/r/sub/</x:href><x:collection/></x:response>
           </x:multistatus>)",
    };
    for (const char* body : bodies) {
        const auto resources = parseMultistatus(body, "");
        // Printing the body shows which of the three spellings failed, since the loop runs the
        // same checks on each.
        ASSERT_EQ(resources.size(), 2u) << body;
        EXPECT_EQ(resources[0].href, "/r/f.txt");
        EXPECT_FALSE(resources[0].isCollection);
        EXPECT_EQ(resources[0].size, 12);
        EXPECT_EQ(resources[0].etag, "e1");
        EXPECT_EQ(resources[1].href, "/r/sub/");
        EXPECT_TRUE(resources[1].isCollection);
        // In the second body the folder has an empty getcontentlength inside a 404 propstat; that
        // must leave the size absent, not zero.
        EXPECT_FALSE(resources[1].size);
    }
}

TEST(MultistatusTest, EntityTagsAndTheFallbackToken) {
    // The cleaned tag is what stands between the quotes, after outer blanks and a weak marker are
    // dropped. A value without quotes passes through unchanged, and one with nothing left yields
    // no tag.
    EXPECT_EQ(cleanEtag("\"abc-123\""), "abc-123");
    EXPECT_EQ(cleanEtag("W/\"abc-123\""), "abc-123");
    EXPECT_EQ(cleanEtag("  W/\"abc-123\"  "), "abc-123");
    EXPECT_EQ(cleanEtag("abc"), "abc");
    EXPECT_FALSE(cleanEtag("\"\""));
    EXPECT_FALSE(cleanEtag("W/\"\""));
    EXPECT_FALSE(cleanEtag("   "));

    const auto resources = parseMultistatus(R"(<D:multistatus xmlns:D="DAV:">
        <D:response><D:href>/a</D:href><D:getcontentlength>12</D:getcontentlength></D:response>
        <D:response><D:href>/b</D:href><D:getcontentlength>12</D:getcontentlength>
          <D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified></D:response>
        <D:response><D:href>/c</D:href><D:getetag>""</D:getetag></D:response>
        <D:response><D:href>/d</D:href><D:getetag>W/"x"</D:getetag></D:response>
        <D:response><D:href>/e</D:href><D:getetag>"x"</D:getetag></D:response>
        </D:multistatus>)",
                                            "utf-8");
    ASSERT_EQ(resources.size(), 5u);
    // Without a usable entity tag, a token is built as size, colon, modification time in
    // milliseconds, with 0 for a missing part. Here the size is 12 and there is no date, giving
    // 12:0.
    EXPECT_EQ(resources[0].etag, "12:0");
    // With both parts known, the date is 784111777 seconds after the epoch, so the token changes
    // when either size or time does.
    EXPECT_EQ(resources[1].etag, "12:784111777000");
    EXPECT_EQ(resources[2].etag, "0:0") << "an empty tag counts as none";
    EXPECT_EQ(resources[3].etag, resources[4].etag) << "weak and strong tag of one value";
}

TEST(MultistatusTest, SizesAndDatesThatCannotBeReadAreAbsent) {
    const auto resources = parseMultistatus(R"(<D:multistatus xmlns:D="DAV:">
        <D:response><D:href>/a</D:href><D:getcontentlength>twelve</D:getcontentlength>
          <D:getlastmodified>yesterday-ish</D:getlastmodified></D:response>
        <D:response><D:href>/b</D:href><D:getcontentlength>-5</D:getcontentlength>
          <D:getlastmodified>2024-01-02T03:04:05Z</D:getlastmodified></D:response>
        <D:response><D:href>/c</D:href><D:getcontentlength>99999999999999999999</D:getcontentlength>
          <D:getlastmodified></D:getlastmodified></D:response>
        <D:response><D:getcontentlength>7</D:getcontentlength></D:response>
        </D:multistatus>)",
                                            "utf-8");
    // The fourth response has no href but still counts, so callers must be ready for a resource
    // with an empty path.
    ASSERT_EQ(resources.size(), 4u);
    EXPECT_FALSE(resources[0].size);
    EXPECT_FALSE(resources[0].lastModifiedMs) << "a bad date never fails the listing";
    // A negative length is a readable number but not a possible size, so it is dropped like the
    // word in the first response.
    EXPECT_FALSE(resources[1].size);
    // An ISO 8601 date is accepted beside the usual HTTP form; 2024-01-02T03:04:05Z is 1704164645
    // seconds.
    EXPECT_EQ(resources[1].lastModifiedMs, 1704164645000);
    // Twenty nines exceed what any 64-bit integer holds; the value becomes absent and is neither
    // wrapped nor clamped.
    EXPECT_FALSE(resources[2].size);
    EXPECT_FALSE(resources[2].lastModifiedMs);
    EXPECT_EQ(resources[3].href, "") << "a response without href";
    EXPECT_EQ(resources[3].size, 7);
}

TEST(MultistatusTest, ReadingInPiecesAndItsBounds) {
    // The reply in pieces of any size reads as the reply whole.
    const auto whole = parseMultistatus(kApacheReply, "utf-8");
    // Pieces of 1 byte split every tag, attribute and value, while 5 and 64 put the cuts at
    // varying places, so state has to survive between calls to feed.
    for (const std::size_t piece : {1, 5, 64}) {
        std::vector<WebDavResource> pieces;
        MultistatusReader reader("utf-8",
                                 [&](WebDavResource&& r) { pieces.push_back(std::move(r)); });
        const std::string_view reply(kApacheReply);
        for (std::size_t at = 0; at < reply.size(); at += piece) {
            // substr shortens the last piece to what is left, so the length given to feed must
            // come from chunk.size() and not from piece.
            const std::string_view chunk = reply.substr(at, piece);
            reader.feed(chunk.data(), chunk.size());
        }
        reader.finish();
        ASSERT_EQ(pieces.size(), whole.size()) << "pieces of " << piece;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(pieces[i].href, whole[i].href);
            EXPECT_EQ(pieces[i].isCollection, whole[i].isCollection);
            EXPECT_EQ(pieces[i].size, whole[i].size);
            EXPECT_EQ(pieces[i].lastModifiedMs, whole[i].lastModifiedMs);
            EXPECT_EQ(pieces[i].etag, whole[i].etag);
        }
    }

    // A resource goes to the sink as soon as its element ends.
    std::vector<std::string> seen;
    MultistatusReader reader("", [&](WebDavResource&& r) { seen.push_back(r.href); });
    const std::string first =
        "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/a</D:href>"
        "</D:response>";
    reader.feed(first.data(), first.size());
    // The root element is still open and finish has not been called, so the resource can only have
    // arrived during feed.
    EXPECT_EQ(seen, std::vector<std::string>{"/a"});

    // A property without end is refused, not held.
    const std::string endless = "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/" +
                                std::string(1u << 20, 'x') + "</D:href></D:response>";
    EXPECT_THROW(parseMultistatus(endless, ""), FormatError);
}

TEST(MultistatusTest, CharsetOfTheReply) {
    // The bytes are spelled out so the test doesn't depend on the encoding of this source. A hex
    // escape runs on through following hex digits; the dot after \x8D ends it.
    const std::string utf8Name = "/r/\xC3\xBC\xE5\x90\x8D.txt";  // "ü名.txt"
    const std::string utf8Body =
        "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>" + utf8Name +
        "</D:href></D:response></D:multistatus>";
    // No charset at all, and the quoted form Apache sends (already unquoted by
    // the HTTP layer): both read UTF-8, never ISO-8859-1.
    EXPECT_EQ(parseMultistatus(utf8Body, "").at(0).href, utf8Name);
    EXPECT_EQ(parseMultistatus(utf8Body, "utf-8").at(0).href, utf8Name);

    // A reply that names ISO-8859-1 is decoded as such.
    const std::string latin1Body =
        "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/r/\xFC.txt"
        "</D:href></D:response></D:multistatus>";
    // The single byte FC is U+00FC, which comes out as the two UTF-8 bytes C3 BC: hrefs are UTF-8
    // whatever the reply's charset.
    EXPECT_EQ(parseMultistatus(latin1Body, "iso-8859-1").at(0).href, "/r/\xC3\xBC.txt");

    // Bytes that are not valid in the charset are an error, not a guess.
    EXPECT_THROW(parseMultistatus(latin1Body, "utf-8"), FormatError);
    // An empty charset falls back to UTF-8, where FC can never occur, so this fails just like the
    // explicit case above.
    EXPECT_THROW(parseMultistatus(latin1Body, ""), FormatError);
    // A reply that stops before its root element closes is an error, not an empty listing, so a
    // cut-off transfer can't pass for an empty folder.
    EXPECT_THROW(parseMultistatus("<D:multistatus xmlns:D=\"DAV:\">", "utf-8"), FormatError);
}

// A response may carry a status instead of (or beside) its properties; when
// that status stands where the resource's type would, the resource is
// neither a known file nor a known folder.
TEST(MultistatusTest, StatusesThatHideAResourcesType) {
    struct Row {
        const char* situation;
        std::string response;
        std::optional<int> unreadable;
    };
    // Wraps properties and one status line in a propstat. Joining two results gives a response
    // whose properties have different statuses.
    const auto propstat = [](const std::string& props, const std::string& status) {
        return "<D:propstat><D:prop>" + props + "</D:prop><D:status>" + status +
               "</D:status></D:propstat>";
    };
    const std::string type = "<D:resourcetype/>";
    const std::string size = "<D:getcontentlength>3</D:getcontentlength>";
    // What decides is the status that covers resourcetype, or the response's own. In the third row
    // the size is readable with 200 but the type has 404, so 404 is reported; in the fourth the
    // 404 covers only the size, so nothing is. Text that can't be read as a status line counts as
    // no status.
    const std::vector<Row> rows = {
        {"a response whose own status refuses it", "<D:status>HTTP/1.1 403 Forbidden</D:status>",
         403},
        {"the type in a propstat that refuses it", propstat(type + size, "HTTP/1.1 403 Forbidden"),
         403},
        {"the type unknown beside a readable size",
         propstat(size, "HTTP/1.1 200 OK") + propstat(type, "HTTP/1.1 404 Not Found"), 404},
        {"only another property missing, as Apache writes a folder",
         propstat(type, "HTTP/1.1 200 OK") + propstat(size, "HTTP/1.1 404 Not Found"),
         std::nullopt},
        {"a response whose own status is 200", "<D:status>HTTP/1.1 200 OK</D:status>",
         std::nullopt},
        {"a status that is no status line", propstat(type, "forbidden"), std::nullopt},
        {"no status at all", "<D:propstat><D:prop>" + type + "</D:prop></D:propstat>",
         std::nullopt},
    };
    for (const Row& row : rows) {
        const std::string body =
            "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response>"
            "<D:href>/dav/x</D:href>" +
            row.response + "</D:response></D:multistatus>";
        const auto resources = parseMultistatus(body, "utf-8");
        ASSERT_EQ(resources.size(), 1u) << row.situation;
        // Compares optionals, so the rows with nullopt demand that no status is set; a stored 200
        // or 0 would fail.
        EXPECT_EQ(resources[0].unreadableStatus, row.unreadable) << row.situation;
    }
}

}  // namespace
}  // namespace wendlemark
