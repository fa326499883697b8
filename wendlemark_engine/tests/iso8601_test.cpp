/*
 * Tests turning ISO 8601 text into milliseconds since the Unix epoch, with no value for text that
 * does not fit. The time zone is pinned around each test, because text without a zone is read as
 * local time here.
 */
#include "util/iso8601.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace wendlemark {
namespace {

class Iso8601Test : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Keeps an unset TZ apart from an empty one, and copies the text because setenv may
        // invalidate the pointer.
        oldTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        // Two hours ahead of UTC all year, no daylight saving time.
        setenv("TZ", "EET-2", 1);
        // The C library picks up the changed TZ here.
        tzset();
    }
    void TearDown() override {
        if (oldTz_) {
            setenv("TZ", oldTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> oldTz_;
};

TEST_F(Iso8601Test, ParsesDatesWithAndWithoutZones) {
    // 2024-01-02T03:04:05Z
    constexpr std::int64_t utc = 1704164645000;
    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    };
    // Digits past the millisecond are cut, not rounded: .1239 gives 123. A bare date means local
    // midnight, which is 22:00 UTC the day before.
    const Case cases[] = {
        {"2024-01-02T03:04:05Z", utc},
        {"2024-01-02t03:04:05z", utc},
        {"2024-01-02T03:04:05.123Z", utc + 123},
        {"2024-01-02T03:04:05.1239Z", utc + 123},
        {"2024-01-02T05:04:05+02:00", utc},
        {"2024-01-02T01:04:05-0200", utc},
        {"2024-01-02T04:04:05+01", utc},
        {"2024-01-02T05:04:05", utc},  // local time, two hours ahead
        {"2024-01-02 05:04:05", utc},
        {"2024-01-02T05:04", utc - 5000},
        {"2024-01-02", utc - (3 * 3600 + 4 * 60 + 5) * 1000 - 2 * 3600 * 1000},
        {"2024-13-02T03:04:05Z", std::nullopt},
        {"2024-01-02T03:04:05Zjunk", std::nullopt},
        {"2024-01-02T03:04:05.Z", std::nullopt},
        {"24-01-02", std::nullopt},
        {"", std::nullopt},
        {"Tue, 02 Jan 2024 03:04:05 GMT", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseIso8601Ms(c.text, UnzonedTime::local), c.ms) << c.text;
}

}  // namespace
}  // namespace wendlemark
