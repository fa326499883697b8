/*
 * Pins the JSON form of a sync report from both sides: the exact bytes toJsonText writes, and what
 * fromJsonText accepts or rejects. sampleReport feeds both the exact-text test and the round-trip
 * test, so a change to it must be matched in the expected string. The other tests build small
 * reports or JSON text of their own and share no state. Rejections are compared by their message,
 * so rewording a parser error breaks them.
 */
#include "model/sync_report.h"

#include <gtest/gtest.h>

#include <string>

#include "model/sync_report_json.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// The numeric fields all differ from each other and from zero, so a counter that is dropped or
// swapped with another shows up in the written text.
SyncReport sampleReport() {
    SyncReport r;
    r.pairingId = "p-1";
    r.startedAtMs = 1718000000123;
    r.durationMs = 4521;
    r.filesTransferred = 3;
    // This is 2^53 + 1. A trip through double would turn it into 9007199254740992 and fail the
    // exact-text comparison.
    r.bytesTransferred = 9007199254740993;  // beyond a double's exact range
    r.filesDeleted = 1;
    r.status = SyncStatus::partial;
    // The bytes C3 A9 are one accented letter in UTF-8. Each hex escape ends where it should
    // because neither "t" nor "." is a hex digit. The message adds quotes and a line break, which
    // the writer has to escape.
    r.failures = {{"docs/\xC3\xA9t\xC3\xA9.txt", "Exception: \"quoted\"\nsecond line"},
                  {"", "Bad state: run failed"}};
    r.conflicts = {{"a.txt", "a (conflict laptop 2024-06-10).txt", "laptop"}};
    // The compiler turns \t into a real tab here, and the writer must turn it back into a
    // backslash and a "t".
    r.notes = {"kept b.txt: edited after it was deleted", "tab\there"};
    return r;
}

TEST(SyncReportTest, WritesTheStoredFormByteForByte) {
    const std::string expected =
        R"({"pairingId":"p-1","startedAtMs":1718000000123,"durationMs":4521,"filesTransferred":3,)"
        R"("bytesTransferred":9007199254740993,"filesDeleted":1,"status":"partial",)"
        R"("failures":[{"relPath":"docs/)"
        "\xC3\xA9t\xC3\xA9"
        R"(.txt","message":"Exception: \"quoted\"\nsecond line"},)"
        R"({"relPath":"","message":"Bad state: run failed"}],)"
        R"("conflicts":[{"relPath":"a.txt","conflictRelPath":"a (conflict laptop 2024-06-10).txt",)"
        R"("device":"laptop"}],)"
        R"("notes":["kept b.txt: edited after it was deleted","tab\there"]})";
    EXPECT_EQ(sampleReport().toJsonText(), expected);
}

// Empty lists are written out although the reader lets conflicts and notes be absent; failures has
// to be there for the text to be read again.
TEST(SyncReportTest, EmptyListsAreWrittenAsEmptyArrays) {
    SyncReport r;
    r.pairingId = "x";
    r.status = SyncStatus::ok;
    EXPECT_EQ(
        r.toJsonText(),
        R"({"pairingId":"x","startedAtMs":0,"durationMs":0,"filesTransferred":0,)"
        R"("bytesTransferred":0,"filesDeleted":0,"status":"ok","failures":[],"conflicts":[],"notes":[]})");
}

// Plain nlohmann::json sorts its keys and would put message before relPath, so these strings hold
// only while the objects keep insertion order.
TEST(SyncReportTest, PartsWriteTheSameObjectsOnTheirOwn) {
    EXPECT_EQ((toJson(FileFailure{"a", "m"}).dump()), R"({"relPath":"a","message":"m"})");
    EXPECT_EQ((toJson(ConflictRecord{"a", "b", "c"}).dump()),
              R"({"relPath":"a","conflictRelPath":"b","device":"c"})");
}

TEST(SyncReportTest, InvalidUtf8IsReplacedNotThrown) {
    SyncReport r;
    r.pairingId = "p";
    r.status = SyncStatus::failed;
    // A lone continuation byte, a truncated three-byte sequence, an overlong "/".
    r.failures = {{"bad\x80name\xE2\x82", "FileSystemError: x, path = '\xC0\xAF'"}};
    r.notes = {"\xFF"};
    std::string text;
    // By default nlohmann's dump throws on invalid UTF-8, so the bytes must be repaired on the way
    // out. The assertion is fatal because the checks below need the text.
    ASSERT_NO_THROW(text = r.toJsonText());
    const std::string fffd = "\xEF\xBF\xBD";
    // The stray byte 80 becomes one replacement character. E2 82 is the start of a valid sequence,
    // so the two bytes together also become just one.
    EXPECT_NE(text.find("\"relPath\":\"bad" + fffd + "name" + fffd + "\""), std::string::npos)
        << text;
    // C0 can begin no valid sequence, so C0 and AF are replaced separately and give two
    // characters.
    EXPECT_NE(text.find("path = '" + fffd + fffd + "'"), std::string::npos) << text;
    EXPECT_NE(text.find("\"notes\":[\"" + fffd + "\"]"), std::string::npos) << text;
    // The object itself holds valid text, so any later dump works too.
    EXPECT_NO_THROW(toJson(r).dump());
    // The repair is one-way: reading back gives the replaced path, not the original bytes.
    EXPECT_EQ(SyncReport::fromJsonText(text).failures.at(0).relPath, "bad" + fffd + "name" + fffd);
}

// Compares field by field first, so that a failure names the field that was lost.
TEST(SyncReportTest, ReadsBackWhatItWrote) {
    const SyncReport a = sampleReport();
    const SyncReport b = SyncReport::fromJsonText(a.toJsonText());
    EXPECT_EQ(b.pairingId, a.pairingId);
    EXPECT_EQ(b.startedAtMs, a.startedAtMs);
    EXPECT_EQ(b.durationMs, a.durationMs);
    EXPECT_EQ(b.filesTransferred, a.filesTransferred);
    EXPECT_EQ(b.bytesTransferred, a.bytesTransferred);
    EXPECT_EQ(b.filesDeleted, a.filesDeleted);
    EXPECT_EQ(b.status, a.status);
    // Fatal on purpose: with differing sizes the loop below could index past the end of
    // b.failures.
    ASSERT_EQ(b.failures.size(), a.failures.size());
    for (std::size_t i = 0; i < a.failures.size(); ++i) {
        EXPECT_EQ(b.failures[i].relPath, a.failures[i].relPath);
        EXPECT_EQ(b.failures[i].message, a.failures[i].message);
    }
    ASSERT_EQ(b.conflicts.size(), 1u);
    EXPECT_EQ(b.conflicts[0].relPath, a.conflicts[0].relPath);
    EXPECT_EQ(b.conflicts[0].conflictRelPath, a.conflicts[0].conflictRelPath);
    EXPECT_EQ(b.conflicts[0].device, a.conflicts[0].device);
    EXPECT_EQ(b.notes, a.notes);
    // Comparing the whole text again also covers any written field that has no check of its own
    // above.
    EXPECT_EQ(b.toJsonText(), a.toJsonText());
}

// Goes from name to enum and back: an unknown name throws, and a name read as some other status
// compares unequal.
TEST(SyncReportTest, ReadsEveryStatusByName) {
    for (const char* name : {"ok", "partial", "attention", "failed"}) {
        const std::string text =
            std::string(R"({"pairingId":"p","startedAtMs":1,"durationMs":2,)") +
            R"("filesTransferred":0,"bytesTransferred":0,"filesDeleted":0,"status":")" + name +
            R"(","failures":[]})";
        EXPECT_EQ(toName(SyncReport::fromJsonText(text).status), name);
    }
}

TEST(SyncReportTest, OptionalListsMayBeMissingOrNullAndUnknownKeysAreIgnored) {
    // Covers both forms of an absent list: conflicts is missing and notes is null. The negative
    // start time shows that the reader checks integers for type and range, not for sign.
    const SyncReport r = SyncReport::fromJsonText(
        R"({"extra":{"x":[1]},"pairingId":"p","startedAtMs":-5,"durationMs":2,"filesTransferred":0,)"
        R"("bytesTransferred":0,"filesDeleted":12,"status":"attention","failures":[],"notes":null})");
    EXPECT_TRUE(r.conflicts.empty());
    EXPECT_TRUE(r.notes.empty());
    EXPECT_EQ(r.startedAtMs, -5);
    EXPECT_EQ(r.filesDeleted, 12);
    EXPECT_EQ(r.status, SyncStatus::attention);
}

TEST(SyncReportTest, RejectsWhatBreaksTheFormat) {
    // Each row changes one key of a valid report.
    const std::string head = R"({"pairingId":"p")";
    const std::string rest =
        R"("startedAtMs":1,"durationMs":2,"filesTransferred":3,"bytesTransferred":4,)"
        R"("filesDeleted":5,"status":"ok","failures":[])";
    struct Row {
        std::string json;
        std::string message;
    };
    // The value is JSON text, so a string needs its own quotes, as in "\"OK\"". A key the template
    // lacks, such as conflicts or notes, is added at the end.
    const auto with = [&](const std::string& key, const std::string& value) {
        // The template with one key's value replaced (or removed when value is empty).
        nlohmann::ordered_json j = nlohmann::ordered_json::parse(head + "," + rest + "}");
        if (value.empty()) {
            j.erase(key);
        } else {
            j[key] = nlohmann::ordered_json::parse(value);
        }
        // Numbers are parsed and dumped again, so the reader does not see them as typed: "1e2"
        // becomes a double and arrives as 100.0, which is still no integer.
        return j.dump();
    };
    // The filesDeleted value 9223372036854775808 is 2^63, one more than a signed 64-bit integer
    // holds. A null is refused for failures, though the optional lists accept it. Errors inside
    // list entries name the list as well, as in "failures.message".
    const Row rows[] = {
        {"[]", "not a JSON object"},
        {"\"report\"", "not a JSON object"},
        {with("pairingId", ""), "\"pairingId\" is missing"},
        {with("pairingId", "7"), "\"pairingId\" must be a string"},
        {with("startedAtMs", ""), "\"startedAtMs\" is missing"},
        {with("startedAtMs", "2.0"), "\"startedAtMs\" must be an integer"},
        {with("durationMs", "1e2"), "\"durationMs\" must be an integer"},
        {with("filesTransferred", "\"3\""), "\"filesTransferred\" must be an integer"},
        {with("bytesTransferred", "null"), "\"bytesTransferred\" must be an integer"},
        {with("filesDeleted", "9223372036854775808"), "\"filesDeleted\" is out of range"},
        {with("filesDeleted", "true"), "\"filesDeleted\" must be an integer"},
        {with("status", ""), "\"status\" is missing"},
        {with("status", "\"cancelled\""), "\"status\" names no sync status: \"cancelled\""},
        {with("status", "\"OK\""), "\"status\" names no sync status: \"OK\""},
        {with("status", "0"), "\"status\" must be a string"},
        {with("failures", ""), "\"failures\" is missing"},
        {with("failures", "null"), "\"failures\" must be an array"},
        {with("failures", "{}"), "\"failures\" must be an array"},
        {with("failures", "[\"x\"]"), "entries of \"failures\" must be objects"},
        {with("failures", R"([{"relPath":"a"}])"), "\"failures.message\" is missing"},
        {with("failures", R"([{"relPath":null,"message":"m"}])"),
         "\"failures.relPath\" must be a string"},
        {with("conflicts", "{}"), "\"conflicts\" must be an array"},
        {with("conflicts", "[1]"), "entries of \"conflicts\" must be objects"},
        {with("conflicts", R"([{"relPath":"a","conflictRelPath":"b"}])"),
         "\"conflicts.device\" is missing"},
        {with("conflicts", R"([{"relPath":"a","conflictRelPath":2,"device":"d"}])"),
         "\"conflicts.conflictRelPath\" must be a string"},
        {with("notes", "\"n\""), "\"notes\" must be an array"},
        {with("notes", "[\"n\",3]"), "entries of \"notes\" must be strings"},
    };
    for (const auto& row : rows) {
        try {
            SyncReport::fromJsonText(row.json);
            // Not fatal, so one wrongly accepted row does not hide the results of the rows after
            // it.
            ADD_FAILURE() << "accepted " << row.json;
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()), "FormatException: Invalid sync report: " + row.message)
                << row.json;
        }
    }
}

TEST(SyncReportTest, UnreadableTextIsAFormatError) {
    // 1E400 and -1e999 follow the JSON grammar but overflow a double. nlohmann reports that as
    // out_of_range, not parse_error, and the reader must turn both into a FormatError. The FF byte
    // is refused here, whereas writing replaces it.
    for (const char* text :
         {"", "{", "{\"pairingId\":\"\xFF\"}", "nope", "{\"durationMs\":1E400}", "[-1e999]"}) {
        try {
            SyncReport::fromJsonText(text);
            ADD_FAILURE() << text;
        } catch (const FormatError& e) {
            // Searching with rfind from position 0 tests for a prefix, which leaves the detail
            // after the parenthesis unpinned.
            EXPECT_EQ(
                std::string(e.what()).rfind("FormatException: Invalid sync report: not JSON (", 0),
                0u)
                << e.what();
        }
    }
}

}  // namespace
}  // namespace wendlemark
