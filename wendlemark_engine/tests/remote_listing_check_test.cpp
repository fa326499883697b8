/*
 * Pins down the gate that a remote listing passes before a sync acts on its paths. Entries go
 * through checkRemoteListing and single folder names through checkListedFolder, both of which
 * refuse with a StateError, while the path rule itself is probed through isSafeRelPath. Several
 * tests compare the whole error text, so the wording, the order of the names and the limit of
 * three are fixed here too.
 */
#include "diff/remote_listing_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/rel_path.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// Entries differ only in their path, with a fixed size of 1 and the other fields empty, so the
// outcome depends on the path alone.
std::vector<RemoteEntry> listing(std::initializer_list<const char*> paths) {
    std::vector<RemoteEntry> out;
    for (const char* p : paths)
        out.push_back(RemoteEntry{p, 1, {}, {}, {}});
    return out;
}

// An empty result means the check let the listing through; a refusal always yields text. Other
// exception types are not caught.
std::string failureOf(const std::vector<RemoteEntry>& entries) {
    try {
        checkRemoteListing(entries);
    } catch (const StateError& e) {
        return e.what();
    }
    return "";
}

TEST(RemoteListingCheckTest, SafePathsPass) {
    EXPECT_NO_THROW(checkRemoteListing({}));
    EXPECT_NO_THROW(checkRemoteListing(
        listing({"a.txt", "dir/sub/file", ".hidden", "a/.../b", "x..y/z.", ".wendlemark/format"})));
}

TEST(RemoteListingCheckTest, NamesTheFirstThreeUnsafePathsInListingOrder) {
    const auto entries =
        listing({"ok.txt", "../escape", "fine/x", "/etc/passwd", "a\\b", "a//b", "./x"});
    // Five of the seven paths are unsafe; a//b and ./x are left out because the list ends after
    // three.
    EXPECT_EQ(failureOf(entries),
              "Bad state: Remote listing contains unsafe paths, refusing to sync: "
              "../escape, /etc/passwd, a\\b");
}

TEST(RemoteListingCheckTest, ControlCharactersInNamesAreEscapedNotCut) {
    using namespace std::string_literals;
    std::vector<RemoteEntry> entries;
    // The s suffix keeps the bytes after the embedded zero, where a plain C string would end at
    // "a".
    for (const std::string& path : {"a\0b.txt"s, "x\n/../y"s, "z\\w"s})
        entries.push_back(RemoteEntry{path, 1, {}, {}, {}});
    EXPECT_EQ(failureOf(entries),
              "Bad state: Remote listing contains unsafe paths, refusing to sync: "
              "a\\u0000b.txt, x\\n/../y, z\\w");
    try {
        checkListedFolder("d\0/.."s);
        FAIL();
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(),
                     "Bad state: Remote listing contains unsafe paths, refusing to sync: "
                     "d\\u0000/..");
    }
}

TEST(RemoteListingCheckTest, OneUnsafePathAmongIgnoredOnesStillStops) {
    // Entries the run would drop later (metadata, temporary files) are checked too.
    EXPECT_EQ(failureOf(listing({".wendlemark/../../x", "t.wendlemark-tmp"})),
              "Bad state: Remote listing contains unsafe paths, refusing to sync: "
              ".wendlemark/../../x");
    // An empty path is refused as well, and the message then ends right after the colon and space.
    EXPECT_EQ(failureOf(listing({""})),
              "Bad state: Remote listing contains unsafe paths, refusing to sync: ");
}

TEST(RemoteListingCheckTest, RefusesAFolderBeforeAWalkEntersIt) {
    std::string folder = "a";
    // Starting from one folder, the loop adds kMaxRelPathFolders - 1 more, so folder sits exactly
    // at the limit.
    for (std::size_t depth = 1; depth < kMaxRelPathFolders; ++depth)
        folder += "/a";
    EXPECT_NO_THROW(checkListedFolder(folder)) << "its files lie 256 folders deep";
    try {
        checkListedFolder(folder + "/a");
        FAIL() << "a folder 257 deep must be refused";
    } catch (const StateError& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "Bad state: Remote listing contains unsafe paths, refusing to sync: " + folder + "/a");
    }
    for (const char* bad : {"..", "a/../b", "a/.", "", "/a"})
        EXPECT_THROW(checkListedFolder(bad), StateError) << '"' << bad << '"';
    // A folder that uses up the whole byte limit leaves no room for a slash and a file name.
    EXPECT_THROW(checkListedFolder(std::string(kMaxRelPathBytes, 'x')), StateError);
}

TEST(SafeRelPathTest, FollowsTheRelativePathRule) {
    for (const char* bad :
         {"", "/", "/a", "a/", "a//b", ".", "..", "./a", "a/./b", "a/..", "../a", "a\\b", "\\"}) {
        EXPECT_FALSE(isSafeRelPath(bad)) << '"' << bad << '"';
    }
    // Dots are refused only when . or .. is a whole component.
    for (const char* good : {"a", "a/b/c.txt", "...", ".a", "a./b..", "..a/b", "a b/ c "}) {
        EXPECT_TRUE(isSafeRelPath(good)) << '"' << good << '"';
    }
}

}  // namespace
}  // namespace wendlemark
