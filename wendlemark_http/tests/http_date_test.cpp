#include "http/http_date.h"

#include <gtest/gtest.h>

#include <optional>

namespace wendlemark {
namespace {

// 1994-11-06T08:49:37Z
constexpr std::int64_t kRfcExample = 784111777000;

TEST(HttpDateTest, ParsesTheThreeHttpDateForms) {
    EXPECT_EQ(parseHttpDateMs("Sun, 06 Nov 1994 08:49:37 GMT"), kRfcExample);
    EXPECT_EQ(parseHttpDateMs("Sunday, 06-Nov-94 08:49:37 GMT"), kRfcExample);
    EXPECT_EQ(parseHttpDateMs("Sun Nov  6 08:49:37 1994"), kRfcExample);
    EXPECT_FALSE(parseHttpDateMs(""));
    EXPECT_FALSE(parseHttpDateMs("2024-01-02T03:04:05Z"));
    EXPECT_FALSE(parseHttpDateMs("not a date"));
}

}  // namespace
}  // namespace wendlemark
