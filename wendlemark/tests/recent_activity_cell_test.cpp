// The recent-activity cell reads only the reports it does not hold; what it
// holds must be listRecentReports' answer after any change of the log.
#include "state/recent_activity_cell.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app_state_fixture.h"

namespace wendlemark {
namespace {

SyncReport reportOf(const std::string& pairingId, std::int64_t startedAtMs,
                    std::int64_t transferred = 0) {
    SyncReport report;
    report.pairingId = pairingId;
    report.startedAtMs = startedAtMs;
    report.filesTransferred = transferred;
    report.status = transferred % 3 == 0 ? SyncStatus::ok : SyncStatus::partial;
    return report;
}

// One line per report: its pairing and its stored form.
std::vector<std::string> lines(const std::vector<PairingReport>& reports) {
    std::vector<std::string> out;
    for (const PairingReport& r : reports)
        out.push_back(r.pairingId + " " + r.report.toJsonText());
    return out;
}

class RecentActivityCellTest : public testkit::AppStateFixture {
protected:
    // The cell's value after the activity changed, beside the list read
    // whole.
    void expectTheListAfterAChange(const std::string& step) {
        SCOPED_TRACE(step);
        state().activityRevision().refresh();
        const std::vector<std::string> held = lines(recent().value());
        EXPECT_EQ(held, lines(db().listRecentReports()));
    }

    RecentActivityCell& recent() { return state().recentActivity(); }

    void insert(const std::string& pairingId, std::int64_t startedAtMs,
                std::int64_t transferred = 0) {
        db().insertReport(pairingId, reportOf(pairingId, startedAtMs, transferred));
    }
};

TEST_F(RecentActivityCellTest, HoldsTheNewestSixtyThroughEveryKindOfChange) {
    storePairing("p");
    storePairing("q");
    expectTheListAfterAChange("an empty log");

    insert("p", 1000, 1);
    insert("q", 2000, 2);
    expectTheListAfterAChange("two reports");

    std::vector<SyncReport> many;
    for (int i = 0; i < 70; ++i)
        many.push_back(reportOf(i % 2 ? "p" : "q", 3000 + i * 10, i));
    insertReports(many);
    expectTheListAfterAChange("seventy more, beyond the cap");
    ASSERT_EQ(recent().value().size(), 60u);

    insert("p", 9000, 4);
    expectTheListAfterAChange("a new run on top");

    insert("q", 100, 5);
    expectTheListAfterAChange("a run older than every listed one");

    // Same start as listed rows: the later row first, also for the same
    // pairing.
    insert("q", 3500, 6);
    insert("p", 3500, 7);
    insert("p", 3500, 8);
    expectTheListAfterAChange("runs sharing a start with a listed one");

    insert("p", 3455, 9);
    expectTheListAfterAChange("a run inside the listed window");

    insert("p", 9000, 10);
    insert("p", 9001, 11);
    insert("q", 8999, 12);
    expectTheListAfterAChange("several at once, one sharing the top's start");

    // The listed reports of q go; every report of p is listed then, its
    // first one too, which lay beyond the cap before.
    db().deletePairing("q");
    expectTheListAfterAChange("a deleted pairing");
    ASSERT_EQ(recent().value().size(), 42u);
    EXPECT_EQ(recent().value().back().report.startedAtMs, 1000);

    {
        sqlite::Database raw((dir_.path() / "wendlemark.db").string());
        raw.exec("DELETE FROM activity WHERE started_at_ms > 3300");
    }
    expectTheListAfterAChange("the newest rows gone from another connection");

    db().deletePairing("p");
    expectTheListAfterAChange("every row gone");
    EXPECT_TRUE(recent().value().empty());

    insert("r", 50, 13);
    expectTheListAfterAChange("a run of a pairing that does not exist");
}

TEST_F(RecentActivityCellTest, AgreesWithTheWholeListOverAMixOfInsertsAndDeletions) {
    // Starts from a narrow range, so that many runs share one; pairings
    // deleted now and then.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (int round = 0; round < 120; ++round) {
        const int inserts = static_cast<int>(next(4));
        for (int i = 0; i < inserts; ++i) {
            const std::string pairing = "p" + std::to_string(next(5));
            insert(pairing, 1000 + next(40), round);
        }
        if (next(15) == 0)
            db().deletePairing("p" + std::to_string(next(5)));
        expectTheListAfterAChange("round " + std::to_string(round));
        if (HasFailure())
            return;
    }
}

TEST_F(RecentActivityCellTest, AnUnreadableNewReportKeepsTheValueUntilItIsGone) {
    for (int i = 0; i < 5; ++i)
        insert("p", 1000 + i, i);
    expectTheListAfterAChange("five reports");
    const std::vector<std::string> before = lines(recent().value());
    const quint64 revision = recent().revision();

    sqlite::Database raw((dir_.path() / "wendlemark.db").string());
    raw.exec(
        "INSERT INTO activity (pairing_id, started_at_ms, report_json) VALUES ('p', 2000, '[]')");
    state().activityRevision().refresh();
    EXPECT_EQ(lines(recent().value()), before);
    EXPECT_EQ(recent().revision(), revision);

    raw.exec("DELETE FROM activity WHERE started_at_ms = 2000");
    insert("p", 3000, 9);
    expectTheListAfterAChange("the unreadable row gone, a new one there");
}

TEST_F(RecentActivityCellTest, CountsTheRunsOfTheSeventyTwoHoursListedOrNot) {
    constexpr std::int64_t kWindow = std::int64_t{72} * 3600 * 1000;
    const std::int64_t since = kStartMs - kWindow;
    struct Step {
        const char* what;
        std::vector<std::int64_t> starts;
        std::int64_t runs;
    };
    const std::vector<Step> steps = {
        {"an empty log", {}, 0},
        {"the window's first millisecond, the one before it", {since, since - 1}, 1},
        // The list is full, its oldest before the window.
        {"fifty-eight more before the window", std::vector<std::int64_t>(58, since - 5000), 1},
        {"a run ahead of the clock", {kStartMs + 1000}, 2},
        // Every listed run within the window, and more of them than listed.
        {"sixty more within the window", std::vector<std::int64_t>(60, kStartMs - 1000), 62},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::vector<SyncReport> reports;
        for (const std::int64_t start : step.starts)
            reports.push_back(reportOf("p", start));
        insertReports(reports);
        state().activityRevision().refresh();
        EXPECT_EQ(recent().runsInThreeDays(), step.runs);
        EXPECT_EQ(recent().runsInThreeDays(), db().reportCountSince(since));
    }
}

}  // namespace
}  // namespace wendlemark
