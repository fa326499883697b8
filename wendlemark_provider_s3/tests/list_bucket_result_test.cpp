/*
 * Checks how a bucket listing's XML becomes remote entries, without any server. The helpers page()
 * and object() assemble a reply as text, ListBucketResult::parse reads it, and entries() passes
 * its objects through S3Provider::entryOf as a listing under a given prefix. Parsing and skipping
 * are thus tested together, while paging is checked on the parsed result itself, before anything
 * is skipped. The last test covers the time parser alone.
 */
#include "s3/list_bucket_result.h"

#include <gtest/gtest.h>

#include "s3/s3_provider.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

constexpr const char* kNs = R"(xmlns="http://s3.amazonaws.com/doc/2006-03-01/")";

// An empty truncated or nextMarker leaves the whole element out, which is how a test gets a reply
// without it. Arguments go in unescaped, so a test has to write its own entities.
std::string page(const std::string& truncated, const std::string& body,
                 const std::string& nextMarker = "") {
    std::string xml = std::string(R"(<?xml version="1.0" encoding="UTF-8"?><ListBucketResult )") +
                      kNs +
                      "><Name>docs</Name><Prefix>photos/</Prefix><Marker></Marker>"
                      "<MaxKeys>1000</MaxKeys>";
    if (!truncated.empty())
        xml += "<IsTruncated>" + truncated + "</IsTruncated>";
    if (!nextMarker.empty())
        xml += "<NextMarker>" + nextMarker + "</NextMarker>";
    return xml + body + "</ListBucketResult>";
}

// The tag is inserted as given, with its quotes, so a test can choose between plain quotes and
// "&quot;".
std::string object(const std::string& key, const std::string& etag, const std::string& size = "12",
                   const std::string& modified = "2024-01-02T03:04:05.678Z") {
    return "<Contents><Key>" + key + "</Key><LastModified>" + modified + "</LastModified><ETag>" +
           etag + "</ETag><Size>" + size +
           "</Size><StorageClass>STANDARD</StorageClass></Contents>";
}

// Objects that entryOf skips leave no gap, so the indexes in the tests count kept entries only, in
// the order of the reply.
std::vector<RemoteEntry> entries(const ListBucketResult& result, std::string_view prefix) {
    std::vector<RemoteEntry> out;
    for (const auto& o : result.contents) {
        if (auto e = S3Provider::entryOf(o, prefix))
            out.push_back(*e);
    }
    return out;
}

TEST(ListBucketResultTest, ReadsObjectsWithTagsSizesAndTimes) {
    // The three objects differ in their tags: one with escaped quotes, one from a multipart
    // upload, and one in upper case.
    const auto result = ListBucketResult::parse(
        page("false",
             object("photos/a.txt", "&quot;0cc175b9c0f1b6a831c399e269772661&quot;") +
                 object("photos/big.bin", "\"9b2cf535f27731c974343645a3985328-3\"", "17179869184") +
                 object("photos/UPPER.txt", "\"0CC175B9C0F1B6A831C399E269772661\"")));
    EXPECT_FALSE(result.isTruncated);
    EXPECT_EQ(result.markerOfNextPage(), std::nullopt);
    const auto e = entries(result, "photos/");
    ASSERT_EQ(e.size(), 3u);

    EXPECT_EQ(e[0].relPath, "a.txt");
    EXPECT_EQ(e[0].size, 12);
    // 03:04:05 UTC on that day is 1704164645 seconds after the epoch; the fraction .678 supplies
    // the last three digits.
    EXPECT_EQ(e[0].modifiedMs, 1704164645678);
    EXPECT_EQ(e[0].checksum, "0cc175b9c0f1b6a831c399e269772661");
    EXPECT_EQ(e[0].versionToken, "0cc175b9c0f1b6a831c399e269772661");

    // A multipart tag is no MD5 of the content, but still marks the version.
    EXPECT_EQ(e[1].relPath, "big.bin");
    // 16 GiB, more than 32 bits can hold, so a narrower size anywhere on the way would show here.
    EXPECT_EQ(e[1].size, 17179869184);
    EXPECT_EQ(e[1].checksum, std::nullopt);
    EXPECT_EQ(e[1].versionToken, "9b2cf535f27731c974343645a3985328-3");

    // The checksum is lowered so that it can be compared with a local MD5, while the version token
    // keeps the store's own spelling.
    EXPECT_EQ(e[2].checksum, "0cc175b9c0f1b6a831c399e269772661");
    EXPECT_EQ(e[2].versionToken, "0CC175B9C0F1B6A831C399E269772661");
}

TEST(ListBucketResultTest, SkipsPlaceholdersMetadataAndKeylessObjects) {
    // Five of the seven objects must go: the prefix itself, a folder placeholder, the layout
    // marker, an object without a key and a key outside the prefix. ".wendlemark-notes.txt" stays,
    // since it shares only its first letters with the metadata folder.
    const auto result = ListBucketResult::parse(
        page("false",
             object("photos/", "\"d41d8cd98f00b204e9800998ecf8427e\"", "0") +
                 object("photos/sub/", "\"d41d8cd98f00b204e9800998ecf8427e\"", "0") +
                 object("photos/.wendlemark/format", "\"68b329da9893e34099c7d8ad5cb9c940\"", "2") +
                 object("photos/.wendlemark-notes.txt", "\"x\"") +
                 "<Contents><Size>3</Size></Contents>" + object("photos/sub/kept.txt", "\"x\"") +
                 object("other/outside.txt", "\"x\"")));
    const auto e = entries(result, "photos/");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].relPath, ".wendlemark-notes.txt");
    EXPECT_EQ(e[1].relPath, "sub/kept.txt");
}

TEST(ListBucketResultTest, ReportsUnsafeKeysAsListed) {
    // The engine refuses a listing with such paths; the provider must neither
    // drop nor repair them.
    const auto result = ListBucketResult::parse(
        page("false", object("photos/a//b.txt", "\"x\"") + object("photos/../escape.txt", "\"x\"") +
                          object("photos/./c.txt", "\"x\"") + object("photos//root.txt", "\"x\"") +
                          object("photos/ blank .txt", "\"x\"")));
    const auto e = entries(result, "photos/");
    // Only the leading "photos/" is cut off, once, so "photos//root.txt" keeps its second slash
    // and becomes "/root.txt".
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].relPath, "a//b.txt");
    EXPECT_EQ(e[1].relPath, "../escape.txt");
    EXPECT_EQ(e[2].relPath, "./c.txt");
    EXPECT_EQ(e[3].relPath, "/root.txt");
    EXPECT_EQ(e[4].relPath, " blank .txt");
}

TEST(ListBucketResultTest, EmptyPrefixMapsWholeKeys) {
    // With no prefix to strip, the key is the path, and the metadata folder at the top of the
    // bucket is still left out. A tag of two quotes alone cleans to an empty token and gives no
    // checksum.
    const auto result = ListBucketResult::parse(
        page("false", object("a.txt", "\"x\"") + object(".wendlemark/format", "\"x\"") +
                          object("dir/b.txt", "\"\"")));
    const auto e = entries(result, "");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].relPath, "a.txt");
    EXPECT_EQ(e[1].relPath, "dir/b.txt");
    EXPECT_EQ(e[1].versionToken, "");
    EXPECT_EQ(e[1].checksum, std::nullopt);
}

TEST(ListBucketResultTest, TruncatedPagesWithoutNextMarkerContinueAfterTheLastKey) {
    // Neither the case of the flag nor blanks around it may matter: a "true" that went
    // unrecognised would end the listing early and lose the remaining objects.
    for (const char* truthy : {"true", "TRUE", "True", " true "}) {
        const auto result = ListBucketResult::parse(
            page(truthy, object("photos/a", "\"x\"") + object("photos/b/", "\"x\"")));
        EXPECT_TRUE(result.isTruncated) << truthy;
        // The last key of the page, even when it was a skipped placeholder.
        EXPECT_EQ(result.markerOfNextPage(), "photos/b/");
    }
    // A marker named by the store wins over the last key: the page ends at "photos/a", but the
    // next one starts after "photos/zz".
    const auto withNext =
        ListBucketResult::parse(page("true", object("photos/a", "\"x\""), "photos/zz"));
    EXPECT_EQ(withNext.markerOfNextPage(), "photos/zz");

    // The empty string stands for a reply without the element, and "yes" for a value that is not a
    // boolean; both count as the last page.
    for (const char* falsy : {"false", "FALSE", "", "yes"}) {
        const auto result = ListBucketResult::parse(page(falsy, object("photos/a", "\"x\"")));
        EXPECT_FALSE(result.isTruncated) << falsy;
    }
    // A truncated page that names no key cannot be continued.
    EXPECT_THROW(ListBucketResult::parse(page("true", "")).markerOfNextPage(), FormatError);
}

TEST(ListBucketResultTest, MissingFieldsAndBadDocuments) {
    // A missing size, a missing tag or an unreadable time does not cost the object its entry: the
    // size becomes 0, the token empty and the time none.
    const auto result = ListBucketResult::parse(page(
        "false", "<Contents><Key>photos/x</Key><LastModified>yesterday</LastModified></Contents>"));
    const auto e = entries(result, "photos/");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].size, 0);
    EXPECT_EQ(e[0].modifiedMs, std::nullopt);
    EXPECT_EQ(e[0].versionToken, "");

    // Unfinished XML, another root element and a size that is not a number fail the parse. Were
    // the error document accepted, it would read as a listing without objects.
    EXPECT_THROW(ListBucketResult::parse("<ListBucketResult><Contents>"), FormatError);
    EXPECT_THROW(ListBucketResult::parse("<Error><Code>AccessDenied</Code></Error>"), FormatError);
    EXPECT_THROW(ListBucketResult::parse(page("false", object("photos/x", "\"x\"", "12a"))),
                 FormatError);
}

TEST(ListBucketResultTest, Iso8601Times) {
    EXPECT_EQ(parseS3TimeMs("1970-01-01T00:00:00Z"), 0);
    EXPECT_EQ(parseS3TimeMs("2024-01-02T03:04:05.678Z"), 1704164645678);
    // Digits past the milliseconds are cut, not rounded: .6789123 gives 678. A shorter fraction is
    // scaled up, so .6 in the next case means 600.
    EXPECT_EQ(parseS3TimeMs("2024-01-02T03:04:05.6789123Z"), 1704164645678);
    EXPECT_EQ(parseS3TimeMs("2024-01-02T03:04:05.6Z"), 1704164645600);
    // The offset is taken off to reach UTC, so 05:04:05+02:00 is 03:04:05. A time without a zone,
    // as in the next case, is read as UTC.
    EXPECT_EQ(parseS3TimeMs("2024-01-02T05:04:05+02:00"), 1704164645000);
    EXPECT_EQ(parseS3TimeMs("2024-01-02T03:04:05"), 1704164645000);
    EXPECT_EQ(parseS3TimeMs(""), std::nullopt);
    EXPECT_EQ(parseS3TimeMs("Tue, 02 Jan 2024 03:04:05 GMT"), std::nullopt);
    // A month out of range gives no time instead of rolling over into the next year, and text left
    // over after the zone is refused as well.
    EXPECT_EQ(parseS3TimeMs("2024-13-02T03:04:05Z"), std::nullopt);
    EXPECT_EQ(parseS3TimeMs("2024-01-02T03:04:05Zjunk"), std::nullopt);
}

}  // namespace
}  // namespace wendlemark
