/*
 * Checks how the name of a conflict copy is built from a path, a device name, a date and an
 * attempt number, and how the date is taken from a moment in local time. A table of rows covers
 * the naming with a fixed date. The date tests switch the process's time zone through a scoped
 * guard, since the result depends on it, and the last test joins both halves.
 */
#include "diff/conflict_name.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <string>

#include "util/errors.h"

namespace wendlemark {
namespace {

// One case of the table: the inputs of conflictName and the full path it must return.
struct NameRow {
    // Says what the row shows; printed when the row fails.
    const char* what;
    std::string relPath;
    std::string device;
    // Counts from 0, which adds no number to the name; 1 adds "2", so the number shown is the
    // attempt plus one.
    int attempt;
    std::string expected;
};

// Adds nothing to the fixture; it exists to give the parameterised test its row type.
class ConflictNameTableTest : public ::testing::TestWithParam<NameRow> {};

TEST_P(ConflictNameTableTest, BuildsTheCopyName) {
    const NameRow& row = GetParam();
    // The date is passed as ready text, so these rows depend on neither the clock nor the time
    // zone.
    EXPECT_EQ(conflictName(row.relPath, row.device, "2024-03-07", row.attempt), row.expected)
        << row.what;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Names, ConflictNameTableTest, ::testing::Values(
    NameRow{"root file: stem and extension", "notes.txt", "Laptop", 0,
            "notes (conflict from Laptop on 2024-03-07).txt"},
    NameRow{"several dots: only the last one starts the extension", "a/b/report.tar.gz", "Laptop", 0,
            "a/b/report.tar (conflict from Laptop on 2024-03-07).gz"},
    NameRow{"no extension", "docs/README", "Laptop", 0,
            "docs/README (conflict from Laptop on 2024-03-07)"},
    NameRow{"dot file: the leading dot is no extension", ".profile", "Laptop", 0,
            ".profile (conflict from Laptop on 2024-03-07)"},
    NameRow{"dot file with an extension", "cfg/.env.local", "Laptop", 0,
            "cfg/.env (conflict from Laptop on 2024-03-07).local"},
    NameRow{"trailing dot is the whole extension", "draft.", "Laptop", 0,
            "draft (conflict from Laptop on 2024-03-07)."},
    NameRow{"dots in the folder do not count", "v1.2/Makefile", "Laptop", 0,
            "v1.2/Makefile (conflict from Laptop on 2024-03-07)"},
    NameRow{"attempt 1 is numbered 2", "notes.txt", "Laptop", 1,
            "notes (conflict from Laptop on 2024-03-07 2).txt"},
    NameRow{"attempt 2 is numbered 3", ".profile", "Laptop", 2,
            ".profile (conflict from Laptop on 2024-03-07 3)"},
    NameRow{"attempt 10 is numbered 11", "x/y.md", "Laptop", 10,
            "x/y (conflict from Laptop on 2024-03-07 11).md"},
    NameRow{"forbidden characters together become one space", "a.txt", "My\t/:Mac", 0,
            "a (conflict from My Mac on 2024-03-07).txt"},
    NameRow{"a slash in the device never adds a folder", "d/a.txt", "home/office", 0,
            "d/a (conflict from home office on 2024-03-07).txt"},
    NameRow{"each of the ten forbidden characters", "a", "1/2\\3:4*5?6\"7'8<9>0|", 0,
            "a (conflict from 1 2 3 4 5 6 7 8 9 0 on 2024-03-07)"},
    NameRow{"C1 controls and DEL are replaced", "a", "x\x7f" "y\xc2\x85z\xc2\x9fw", 0,
            "a (conflict from x y z w on 2024-03-07)"},
    NameRow{"Unicode white space collapses and is trimmed", "a",
            "\xe3\x80\x80 Studio\xc2\xa0\xe2\x80\x82PC\xef\xbb\xbf", 0,
            "a (conflict from Studio PC on 2024-03-07)"},
    NameRow{"only forbidden characters and white space", "a.txt", " /\\:* \t\n ", 0,
            "a (conflict from device on 2024-03-07).txt"},
    NameRow{"an empty device name", "a.txt", "", 0,
            "a (conflict from device on 2024-03-07).txt"},
    NameRow{"a long name keeps its first 40 code points",
            "a", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX", 0,
            "a (conflict from abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN on 2024-03-07)"},
    NameRow{"characters beyond the BMP count once; the cut may end in a space", "a",
            "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xc3\xa9\xc3\xa9 bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"
            "bbbbbbbbb",
            0,
            "a (conflict from \xf0\x9f\x98\x80\xf0\x9f\x98\x80\xc3\xa9\xc3\xa9 "
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb on 2024-03-07)"},
    NameRow{"trimming comes before the cut", "a",
            "     0123456789012345678901234567890123456789 tail", 0,
            "a (conflict from 0123456789012345678901234567890123456789 on 2024-03-07)"},
    NameRow{"the cut after 39 letters can leave a trailing space", "a",
            "012345678901234567890123456789012345678 9", 0,
            "a (conflict from 012345678901234567890123456789012345678  on 2024-03-07)"},
    NameRow{"broken UTF-8 in the setting becomes U+FFFD", "a", "pc\xff", 0,
            "a (conflict from pc\xef\xbf\xbd on 2024-03-07)"}));
// clang-format on

TEST(ConflictNameTest, RefusesANegativeAttempt) {
    // Caught by hand rather than with EXPECT_THROW, because the test also checks which argument
    // the error names.
    try {
        conflictName("a.txt", "pc", "2024-03-07", -1);
        // Reached only if nothing was thrown. An exception of another type leaves the test body,
        // and GoogleTest reports that as a failure.
        FAIL() << "expected ArgumentError";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.name(), "attempt");
    }
}

// Sets TZ for one test and restores it afterwards.
class ScopedTimeZone {
public:
    // Changes the environment of the whole process, so no other thread should be reading it
    // meanwhile. The call to tzset makes the C library take up the new zone at once.
    explicit ScopedTimeZone(const char* tz) {
        // Copied before the change, because setenv may invalidate the text that getenv points to.
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Tells a variable that was unset from one that was set to empty text: the first is removed
    // again, the second is set back. Without the final tzset the library could go on using the
    // test's zone.
    ~ScopedTimeZone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Holds no value when TZ was not set at construction.
    std::optional<std::string> old_;
};

// Builds a clock value from seconds since 1970-01-01 UTC, so that the tests can name exact
// moments.
std::chrono::system_clock::time_point at(std::int64_t epochSeconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(epochSeconds));
}

TEST(ConflictNameTest, DateStampIsTheLocalDateOfTheGivenMoment) {
    // 2024-02-29T23:30:00Z
    const auto moment = at(1709249400);
    {
        // Each zone has a block of its own, so the guard has restored the old setting before the
        // next one saves it.
        ScopedTimeZone utc("UTC0");
        EXPECT_EQ(dateStamp(moment), "2024-02-29");
    }
    {
        // POSIX writes the offset with the sign reversed: "JST-9" is nine hours ahead of UTC.
        // 23:30 on 29 February becomes 08:30 on 1 March.
        ScopedTimeZone tokyo("JST-9");  // already the next day, and the next month
        EXPECT_EQ(dateStamp(moment), "2024-03-01");
    }
    {
        ScopedTimeZone utc("UTC0");
        EXPECT_EQ(dateStamp(at(0)), "1970-01-01");
        // One second before 2024 begins in UTC; rounding up or a zone ahead of UTC would give the
        // next year.
        EXPECT_EQ(dateStamp(at(1704067199)), "2023-12-31");
    }
}

// Shows the two functions used together: the moment becomes a date stamp, and the stamp goes into
// the name as text.
TEST(ConflictNameTest, InjectedClockDecidesTheNameOfTheCopy) {
    ScopedTimeZone utc("UTC0");
    // The last second of 2024 in UTC, so the guard above is needed: in a zone ahead of UTC the
    // stamp would read 2025-01-01.
    const auto clock = [] { return at(1735689599); };  // 2024-12-31T23:59:59Z
    EXPECT_EQ(conflictName("photos/img.jpeg", "Phone", dateStamp(clock())),
              "photos/img (conflict from Phone on 2024-12-31).jpeg");
}

}  // namespace
}  // namespace wendlemark
