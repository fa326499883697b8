/*
 * Checks how a relative path yields its folder and which version token is recorded after an
 * upload. In the second test, a listing taken from a map by path either confirms the file that was
 * sent and supplies its token, or the token from the upload itself is kept.
 */
#include "provider/upload_token.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace wendlemark {
namespace {

// A file at the top has the empty string as its folder, and no result ends in a slash.
TEST(UploadTokenTest, FolderOfARelativePath) {
    EXPECT_EQ(folderOfRelPath("a.txt"), "");
    EXPECT_EQ(folderOfRelPath("a/b.txt"), "a");
    EXPECT_EQ(folderOfRelPath("a/b/c.txt"), "a/b");
}

// The listing's token only where it shows the file as it was sent.
TEST(UploadTokenTest, TheListedTokenOnlyForTheFileAsItWasSent) {
    // The last value is the fallback token, expected wherever the listing does not confirm the
    // file.
    const UploadedFile sent{"dir/a.bin", 12, "0123456789abcdef0123456789abcdef", "12:1000"};
    struct Case {
        const char* label;
        std::optional<RemoteEntry> listed;
        std::optional<std::string> recorded;
    };
    const auto entry = [](std::int64_t size, std::optional<std::string> token,
                          std::optional<std::string> checksum = std::nullopt,
                          bool sizeKnown = true) {
        RemoteEntry e;
        e.relPath = "dir/a.bin";
        // Not to be compared when sizeKnown is false: the row with size 0 still counts as the file
        // sent.
        e.size = size;
        e.versionToken = std::move(token);
        e.checksum = std::move(checksum);
        e.sizeKnown = sizeKnown;
        return e;
    };
    const Case cases[] = {
        {"listed as sent", entry(12, "12:999"), "12:999"},
        {"the same MD5", entry(12, "tag", "0123456789abcdef0123456789abcdef"), "tag"},
        {"no size listed", entry(0, "tag", std::nullopt, false), "tag"},
        {"not listed (a hidden name, removed meanwhile)", std::nullopt, "12:1000"},
        {"another size (written by someone else meanwhile)", entry(13, "13:1001"), "12:1000"},
        {"another MD5", entry(12, "tag", "ffffffffffffffffffffffffffffffff"), "12:1000"},
        {"listed without a token", entry(12, std::nullopt), "12:1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::map<std::string, RemoteEntry> listed;
        if (c.listed)
            listed.emplace(c.listed->relPath, *c.listed);
        // Has the size that was sent but a token no case expects, so a match by size instead of
        // path would show.
        RemoteEntry neighbour = entry(12, "other");
        neighbour.relPath = "dir/b.bin";
        listed.emplace(neighbour.relPath, neighbour);
        EXPECT_EQ(recordedToken(sent, listed), c.recorded);
    }
}

}  // namespace
}  // namespace wendlemark
