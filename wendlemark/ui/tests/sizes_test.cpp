#include "ui/format/sizes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "tests/qt_printers.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

TEST(SizesTest, RoundedInUnitsOf1024) {
    struct Row {
        std::int64_t bytes;
        const char* text;
    };
    const Row rows[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        // A tie rounds away from zero (printf's %.1f would give 1.2).
        {1280, "1.3 KB"},
        // Just under the limit the fixed-point text reaches the next divisor.
        {1'048'575, "1024.0 KB"},
        {1'048'576, "1.0 MB"},
        {1'073'741'824, "1.00 GB"},
        // 1.125 GiB: a tie at two decimals.
        {1'207'959'552, "1.13 GB"},
        {-5, "-5 B"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(roundedByteSize(row.bytes).toStdString(), row.text);
    }
}

TEST(SizesTest, ParsesTheFormsOfTheFormAndRefusesTheRest) {
    struct Row {
        const char* text;
        std::optional<std::int64_t> bytes;  // nullopt with refused false: no bound
        bool refused;
    };
    const std::vector<Row> rows = {
        {"1.5 GiB", 1610612736, false},
        {"10 MB", 10000000, false},
        {"10 kB", 10000, false},
        {"2kb", 2000, false},
        {"500", 500, false},
        {"0.5", 1, false},  // halves away from zero
        {"0.4 b", 0, false},
        {"  7 MiB \t", 7340032, false},
        {"   ", std::nullopt, false},
        {"", std::nullopt, false},
        {"1,5 MB", std::nullopt, true},
        {".5 MB", std::nullopt, true},
        {"5.", std::nullopt, true},
        {"1e3", std::nullopt, true},
        {"10 M", std::nullopt, true},
        {"-1", std::nullopt, true},
        {"\u0661\u0662", std::nullopt, true},  // digits that are not ASCII
        // 30 digits: far beyond 64 bits, no undefined cast.
        {"123456789012345678901234567890", std::nullopt, true},
        {"9223372036854775808", std::nullopt, true},  // 2^63
        {"10000000000 GB", std::nullopt, true},
        {"9000000 GB", 9000000000000000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        if (row.refused) {
            try {
                parseByteSize(QString::fromUtf8(row.text));
                ADD_FAILURE() << "accepted";
            } catch (const FormatError& e) {
                EXPECT_EQ(e.message(), byte_size_messages::kNotAByteSize);
            }
        } else {
            EXPECT_EQ(parseByteSize(QString::fromUtf8(row.text)), row.bytes);
        }
    }
}

TEST(SizesTest, FormatsInDecimalUnitsWithTheShortestFraction) {
    EXPECT_EQ(formatByteSize(std::nullopt), QString());
    EXPECT_EQ(formatByteSize(0), QStringLiteral("0"));
    EXPECT_EQ(formatByteSize(999), QStringLiteral("999"));
    EXPECT_EQ(formatByteSize(1000), QStringLiteral("1.0 KB"));
    EXPECT_EQ(formatByteSize(999999), QStringLiteral("999.999 KB"));
    EXPECT_EQ(formatByteSize(1048576), QStringLiteral("1.048576 MB"));
    EXPECT_EQ(formatByteSize(10000000), QStringLiteral("10.0 MB"));
    EXPECT_EQ(formatByteSize(1000000000), QStringLiteral("1.0 GB"));
    // Thousands of GB stay in fixed notation.
    EXPECT_EQ(formatByteSize(999999999999999), QStringLiteral("999999.999999999 GB"));
}

TEST(SizesTest, WhatIsWrittenReadsBackAsTheSameSize) {
    std::mt19937_64 random(20241216);
    std::uniform_int_distribution<int> digits(1, 15);
    for (int i = 0; i < 100000; ++i) {
        // Every order of magnitude below 10^15 as often as the others.
        std::int64_t top = 1;
        for (int d = digits(random); d > 0; --d)
            top *= 10;
        const std::int64_t bytes = std::uniform_int_distribution<std::int64_t>(0, top - 1)(random);
        const QString text = formatByteSize(bytes);
        ASSERT_EQ(parseByteSize(text), bytes) << text.toStdString();
    }
}

// The two forms differ on purpose (units of 1024 rounded, units of 1000
// as they read back); at the edges of their units side by side.
TEST(SizesTest, TheRoundedAndTheDecimalFormAtTheEdges) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t bytes;
        const char* rounded;
        const char* decimal;
    } rows[] = {
        {0, "0 B", "0"},
        {999, "999 B", "999"},
        {1000, "1000 B", "1.0 KB"},
        {1023, "1023 B", "1.023 KB"},
        {1024, "1.0 KB", "1.024 KB"},
        {999'999, "976.6 KB", "999.999 KB"},
        {1'000'000, "976.6 KB", "1.0 MB"},
        {std::int64_t{1} << 53, "8388608.00 GB", "9007199.254740993 GB"},
        {kMax, "8589934592.00 GB", "9223372036.854776 GB"},
        {-5, "-5 B", "-5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(roundedByteSize(row.bytes), QString::fromLatin1(row.rounded));
        EXPECT_EQ(formatByteSize(row.bytes), QString::fromLatin1(row.decimal));
    }
}

}  // namespace
}  // namespace wendlemark
