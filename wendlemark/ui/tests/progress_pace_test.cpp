#include "ui/bridge/shared/progress_pace.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <vector>

#include "tests/wait_for.h"

namespace wendlemark {
namespace {

TEST(ProgressPaceTest, AMovingValueShowsAtMostOncePerIntervalAndItsLatestAfterwards) {
    int retakes = 0;
    ProgressPace pace([&] { ++retakes; });
    const QString key = QStringLiteral("p");

    EXPECT_EQ(pace.shown(key, 0.0), 0.0) << "the first value of a run shows at once";
    // A transfer reporting every mebibyte: far more often than a bar is
    // worth redrawing.
    QElapsedTimer took;
    took.start();
    std::vector<double> shown;
    for (int i = 1; i <= 200; ++i) {
        const double value = pace.shown(key, i / 400.0);
        if (shown.empty() || shown.back() != value)
            shown.push_back(value);
    }
    if (took.elapsed() < ProgressPace::kIntervalMs) {
        EXPECT_EQ(shown, std::vector<double>{0.0}) << "held back within the interval";
    }
    // Once the interval is over the owner is told to read again, and the
    // latest value shows.
    ASSERT_TRUE(testkit::waitUntil([&] { return retakes > 0; }, 2000));
    EXPECT_EQ(pace.shown(key, 0.5), 0.5);

    // A value going back (a new run) and the end of a run show at once.
    EXPECT_EQ(pace.shown(key, 0.1), 0.1);
    EXPECT_EQ(pace.shown(key, ProgressPace::kNone), ProgressPace::kNone);
    EXPECT_EQ(pace.shown(key, 0.2), 0.2);
    // Keys are paced apart.
    EXPECT_EQ(pace.shown(QStringLiteral("q"), 0.7), 0.7);
}

TEST(ProgressPaceTest, TheFractionOfBytesIsNoneWithoutBytesAndHeldBetweenZeroAndOne) {
    EXPECT_EQ(byteFraction(0, 0), ProgressPace::kNone);
    EXPECT_EQ(byteFraction(5, -1), ProgressPace::kNone);
    EXPECT_EQ(byteFraction(0, 800), 0.0);
    EXPECT_EQ(byteFraction(200, 800), 0.25);
    EXPECT_EQ(byteFraction(900, 800), 1.0);
    EXPECT_EQ(byteFraction(-3, 800), 0.0);
}

}  // namespace
}  // namespace wendlemark
