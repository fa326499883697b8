#include "http/http_status_error.h"

#include <gtest/gtest.h>

namespace wendlemark {
namespace {

TEST(HttpStatusErrorTest, TextFormAndCategoryByStatus) {
    const HttpStatusError e("GET", 404, "docs/a.txt");
    EXPECT_STREQ(e.what(), "Exception: HTTP GET docs/a.txt failed with 404");
    EXPECT_STREQ(HttpStatusError("GET", 404, std::string("a\0b\nc", 5)).what(),
                 "Exception: HTTP GET a\\u0000b\\nc failed with 404");
    EXPECT_EQ(e.method(), "GET");
    EXPECT_EQ(e.statusCode(), 404);
    EXPECT_EQ(e.resource(), "docs/a.txt");

    struct Row {
        int status;
        FailureCategory category;
    };
    const Row rows[] = {
        {401, FailureCategory::authentication}, {403, FailureCategory::permission},
        {404, FailureCategory::notFound},       {410, FailureCategory::notFound},
        {409, FailureCategory::conflict},       {412, FailureCategory::conflict},
        {423, FailureCategory::conflict},       {408, FailureCategory::network},
        {400, FailureCategory::other},          {503, FailureCategory::other},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(failureCategoryOf(HttpStatusError("PUT", row.status, "f")), row.category)
            << row.status;
    }
}

TEST(HttpStatusErrorTest, RetryableStatusTables) {
    constexpr RetryableStatus table[] = {{429, 429, "slow down"}, {500, 506, "server"}};
    EXPECT_TRUE(isRetryableStatus(table, 429));
    EXPECT_TRUE(isRetryableStatus(table, 500));
    EXPECT_TRUE(isRetryableStatus(table, 506));
    EXPECT_FALSE(isRetryableStatus(table, 507));
    EXPECT_FALSE(isRetryableStatus(table, 404));
}

}  // namespace
}  // namespace wendlemark
