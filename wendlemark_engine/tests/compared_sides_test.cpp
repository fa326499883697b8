/*
 * Exercises a store that joins the local, remote and index records of a path under one id. The
 * tests fill it through its setters, look paths up by name and read each side back through the id.
 * They also cover replacement of earlier values, byte-exact names, the sorted list, exclusion, and
 * lookup after growth and after a move.
 */
#include "diff/compared_sides.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendlemark {
namespace {

using Id = ComparedSides::PathId;

// Copies the listed paths into strings in the order the store gives them, so that one comparison
// checks both content and order.
std::vector<std::string> sortedPaths(const ComparedSides& sides) {
    std::vector<std::string> out;
    for (const ComparedSides::SortedPath& p : sides.sortedPaths())
        out.emplace_back(p.view());
    return out;
}

// Sets just the path and the size; the other fields keep the defaults of RemoteEntry.
RemoteEntry remoteEntry(const std::string& path, std::int64_t size) {
    RemoteEntry e;
    e.relPath = path;
    e.size = size;
    return e;
}

// Sets two sides of one path twice with different values, so that a stale field from the first
// call would show.
TEST(ComparedSidesTest, OnePathHoldsWhatEachSideSaysAndALaterValueReplaces) {
    ComparedSides sides;
    sides.setIndex(IndexEntry{"a/f.txt", 5, 100, "hash", "v1", 7});
    sides.setLocal("a/f.txt", 6, 200);
    sides.setRemote(RemoteEntry{"a/f.txt", 8, 1234, "md5", "v2", true});
    // Replaces the whole remote record: the time and checksum given before must become missing,
    // not survive from the first call.
    sides.setRemote(RemoteEntry{"a/f.txt", 9, std::nullopt, std::nullopt, "", false});
    sides.setLocal("only-local", 1, 2);

    // Five calls name two paths. A second value for the same side must not raise that side's
    // count, so remote stays at 1.
    EXPECT_EQ(sides.pathCount(), 2u);
    EXPECT_EQ(sides.localCount(), 2u);
    EXPECT_EQ(sides.remoteCount(), 1u);
    EXPECT_EQ(sides.indexCount(), 1u);
    const Id id = sides.find("a/f.txt");
    ASSERT_NE(id, ComparedSides::kNoPath);
    // Interning a known path returns its existing id and makes no second entry.
    EXPECT_EQ(sides.intern("a/f.txt"), id);
    EXPECT_EQ(sides.path(id), "a/f.txt");

    const auto local = sides.local(id);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->size, 6);
    EXPECT_EQ(local->modifiedMicros, 200);
    const auto remote = sides.remote(id);
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->size, 9);
    EXPECT_EQ(remote->modifiedMs, std::nullopt);
    EXPECT_EQ(remote->checksum, std::nullopt);
    EXPECT_EQ(remote->versionToken, std::optional<std::string_view>(""))
        << "an empty token is not a missing one";
    EXPECT_FALSE(remote->sizeKnown);
    const RemoteEntry back = remote->toEntry("a/f.txt");
    EXPECT_EQ(back.relPath, "a/f.txt");
    EXPECT_EQ(back.versionToken, std::optional<std::string>(""));
    const auto row = sides.index(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->localSize, 5);
    EXPECT_EQ(row->localMtime, 100);
    EXPECT_EQ(row->contentHash, std::optional<std::string_view>("hash"));
    EXPECT_EQ(row->remoteRef, std::optional<std::string_view>("v1"));
    EXPECT_EQ(row->lastSyncedAtMs, 7);

    const Id other = sides.find("only-local");
    EXPECT_FALSE(sides.remote(other));
    EXPECT_FALSE(sides.index(other));
    // A prefix of a stored path is not a match, and neither is the empty text.
    EXPECT_EQ(sides.find("a/f.tx"), ComparedSides::kNoPath);
    EXPECT_EQ(sides.find(""), ComparedSides::kNoPath);
}

// Byte-exact names, as the maps keyed by string had them: names that differ
// only in Unicode normalisation or case are two paths.
TEST(ComparedSidesTest, NamesAreComparedByteForByte) {
    ComparedSides sides;
    sides.setLocal("caf\xc3\xa9", 1, 1);              // NFC
    sides.setRemote(remoteEntry("cafe\xcc\x81", 2));  // NFD
    sides.setIndex(IndexEntry{"Caf\xc3\xa9", 3, 1, {}, {}, 0});
    EXPECT_EQ(sides.pathCount(), 3u);
    EXPECT_FALSE(sides.remote(sides.find("caf\xc3\xa9")));
    EXPECT_FALSE(sides.local(sides.find("cafe\xcc\x81")));
}

TEST(ComparedSidesTest, SortedPathsFollowUtf16CodeUnitsAndOnlyHeldPaths) {
    ComparedSides sides;
    // The names are chosen for their order. "-", "." and "/" are neighbours in ASCII, so "a-b",
    // "a.b", "a/b" shows that a slash sorts as a plain character. U+1F600 starts with the UTF-16
    // unit 0xD83D and so comes before U+FF5E, though its UTF-8 bytes (0xF0 against 0xEF) would put
    // it after.
    for (const char* path :
         {"a.b", "b/\xef\xbd\x9e.txt", "a/b", "B", "a", "b/\xf0\x9f\x98\x80.txt", "a-b", "a\xff"})
        sides.setLocal(path, 1, 1);
    sides.setRemote(remoteEntry("a/b", 1));  // on two sides, listed once
    sides.markExcluded("kept-out");          // a name only
    sides.setIndex(IndexEntry{"gone", 1, 1, {}, {}, 0});
    sides.markExcluded("gone");
    EXPECT_EQ(sortedPaths(sides),
              (std::vector<std::string>{"B", "a", "a-b", "a.b", "a/b", "a\xff",
                                        "b/\xf0\x9f\x98\x80.txt", "b/\xef\xbd\x9e.txt", "gone"}))
        << "a path marked excluded stays on its sides until they are dropped";

    // Takes "gone" off the index, the one side that held it, so the list shrinks from nine paths
    // to eight. The name and its excluded mark remain, which the checks below rely on.
    sides.dropExcluded();
    EXPECT_EQ(sides.indexCount(), 0u);
    EXPECT_EQ(sides.sortedPaths().size(), 8u) << "the list follows the change";
    EXPECT_TRUE(sides.isKnown("gone"));
    EXPECT_TRUE(sides.isKnown("kept-out"));
    EXPECT_TRUE(sides.isKnown("a/b"));
    // Being the start of "a/b" does not make "a/" known: folders are not entered on their own.
    EXPECT_FALSE(sides.isKnown("a/"));
    EXPECT_FALSE(sides.isKnown("nowhere"));
    EXPECT_TRUE(sides.isExcluded(sides.find("gone")));
    EXPECT_FALSE(sides.isExcluded(sides.find("a")));
}

// Enough paths for many blocks of rows and of text and several growths of
// the lookup, and one path longer than a block of text.
TEST(ComparedSidesTest, ManyPathsStayFindable) {
    ComparedSides sides;
    constexpr int kCount = 50'000;
    const auto name = [](int i) {
        // Spreads the files over 97 folders; the full number at the end keeps the names distinct.
        // For 100 the name is "folder-3/f100".
        return "folder-" + std::to_string(i % 97) + "/f" + std::to_string(i);
    };
    for (int i = 0; i < kCount; ++i) {
        sides.setIndex(IndexEntry{name(i), i, i, std::nullopt, "v" + std::to_string(i), 0});
        // The time is one more than the size, so a mix-up of the two fields would be noticed.
        sides.setLocal(name(i), i, i + 1);
    }
    const std::string longPath(600 * 1024, 'x');
    sides.setRemote(remoteEntry(longPath, 42));
    EXPECT_EQ(sides.pathCount(), static_cast<std::size_t>(kCount) + 1);
    for (int i = 0; i < kCount; ++i) {
        const Id id = sides.find(name(i));
        // An assertion that ends the test, so that a broken lookup reports one path rather than
        // thousands, and the reads below have a valid id.
        ASSERT_NE(id, ComparedSides::kNoPath) << name(i);
        ASSERT_EQ(sides.local(id)->modifiedMicros, i + 1);
        ASSERT_EQ(sides.index(id)->remoteRef,
                  std::optional<std::string_view>("v" + std::to_string(i)));
    }
    EXPECT_EQ(sides.remote(sides.find(longPath))->size, 42);
    EXPECT_EQ(sides.sortedPaths().size(), static_cast<std::size_t>(kCount) + 1);

    // The lookup and the rows must move together: the name is found through the new object and
    // must still lead to size 7.
    ComparedSides moved = std::move(sides);
    EXPECT_EQ(moved.local(moved.find(name(7)))->size, 7);
}

}  // namespace
}  // namespace wendlemark
