/*
 * Checks the texts, paths and codes of the error types, mostly by building an error from known
 * values and comparing its what() with a literal. The fixed prefixes tell the kinds apart once
 * only the text is left, and names from outside are escaped in that text while path() keeps the
 * raw bytes. Other cases go the opposite way and check how an errno, an SQLite result code or an
 * unknown thrown object is sorted into a type, a code or a text.
 */
#include "util/errors.h"

#include <gtest/gtest.h>

namespace wendlemark {
namespace {

TEST(ErrorsTest, TextFormsCarryTheirFixedPrefixes) {
    struct Row {
        std::string text;
        std::string expected;
    };
    // Each error here is a temporary that is gone once the array is set up, so Row holds a
    // std::string copy and not the pointer from what().
    const Row rows[] = {
        {StateError("no pairing").what(), "Bad state: no pairing"},
        {Exception("Folder unreachable").what(), "Exception: Folder unreachable"},
        {ArgumentError("filter ranges are invalid").what(),
         "Invalid argument(s): filter ranges are invalid"},
        {ArgumentError("must be a safe relative glob", "pattern", "/abs").what(),
         "Invalid argument (pattern): must be a safe relative glob: \"/abs\""},
        {ArgumentError("must be positive", "port", -3).what(),
         "Invalid argument (port): must be positive: -3"},
        {ArgumentError("bad", "name", "a\"b\\c").what(),
         "Invalid argument (name): bad: \"a\\\"b\\\\c\""},
        {FormatError("Unexpected end of input").what(), "FormatException: Unexpected end of input"},
        {UnsupportedError("The GitHub provider is not connected yet").what(),
         "Unsupported operation: The GitHub provider is not connected yet"},
        {RangeError("out of range").what(), "RangeError: out of range"},
        {SocketError("Connection refused").what(), "SocketError: Connection refused"},
        {PathNotFoundError("Cannot open file", "/x/y").what(),
         "PathNotFoundError: Cannot open file, path = '/x/y' (OS Error: No such file or directory, "
         "errno = 2)"},
        {SqliteError(517, "database is locked", "DELETE FROM t").what(),
         "SqliteError(517): database is locked\n  Causing statement: DELETE FROM t"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.text, row.expected);
}

TEST(ErrorsTest, NamesFromOutsideNeverCutTheText) {
    using namespace std::string_literals;
    // what() is read as a C string, and a stored failure keeps its first
    // line: a NUL or a line break in a name must not end the text there.
    EXPECT_STREQ(FileSystemError("Cannot open file", "/r/a\0b\nc"s, 5).what(),
                 "FileSystemError: Cannot open file, path = '/r/a\\u0000b\\nc' (OS Error: "
                 "Input/output error, errno = 5)");
    EXPECT_EQ(FileSystemError("Cannot open file", "/r/a\0b"s, 5).path(), "/r/a\0b"s)
        << "the path itself stays as it is";
    EXPECT_STREQ(ArgumentError("bad", "relPath", "a\0\x7f\""s).what(),
                 "Invalid argument (relPath): bad: \"a\\u0000\\u007f\\\"\"");
}

TEST(ErrorsTest, FileSystemErrorsAreSortedByErrno) {
    try {
        throwFileSystemError("Cannot open file", "/nowhere", ENOENT);
        FAIL();
    } catch (const PathNotFoundError& e) {
        EXPECT_EQ(e.path(), "/nowhere");
        EXPECT_EQ(e.message(), "Cannot open file");
    }
    try {
        // EACCES must stay a general FileSystemError with its errno readable, since a file that
        // may not be opened is not one that is gone.
        throwFileSystemError("Cannot open file", "/etc/x", EACCES);
        FAIL();
    } catch (const PathNotFoundError&) {
        FAIL() << "EACCES is not a missing path";
    } catch (const FileSystemError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("FileSystemError: Cannot open file", 0), 0u);
        EXPECT_EQ(e.osErrno(), EACCES);
    }
}

TEST(ErrorsTest, SqliteErrorSplitsPrimaryAndExtendedCodes) {
    SqliteError e(517, "database is locked");  // SQLITE_BUSY_SNAPSHOT
    EXPECT_EQ(e.extendedCode(), 517);
    // An extended SQLite code keeps its primary code in the low byte: 517 is 2 * 256 + 5, and 5 is
    // SQLITE_BUSY.
    EXPECT_EQ(e.primaryCode(), 5);
    EXPECT_EQ(std::string(e.what()), "SqliteError(517): database is locked");
}

TEST(ErrorsTest, TheTextOfWhateverWasThrown) {
    EXPECT_EQ(errorText(std::make_exception_ptr(StateError("gone"))), "Bad state: gone");
    EXPECT_EQ(errorText(std::make_exception_ptr(std::runtime_error("plain"))), "plain");
    // A thrown int has no what(), and an empty exception_ptr holds nothing to rethrow; both must
    // still give a text.
    EXPECT_EQ(errorText(std::make_exception_ptr(42)), "Unknown error");
    EXPECT_EQ(errorText(std::exception_ptr()), "Unknown error");
}

}  // namespace
}  // namespace wendlemark
