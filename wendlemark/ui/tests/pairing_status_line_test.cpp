/*
 * Checks the one-line status shown for a pairing and the sentence that sums up a list of pairings.
 * The line is decided by the first rule that applies: paused, then open conflicts, then the
 * current status, and for an idle pairing its last report. That rule picks the color role and the
 * label, while the detail is an age or a progress count where there is one. The current time is
 * passed in, so the ages are exact and do not depend on the clock.
 */
#include "ui/format/pairing_status_line.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "l10n/app_localizations_lookup.h"

namespace wendlemark {
namespace {

// A fixed time in milliseconds; the reports below start at an offset before it.
constexpr std::int64_t kNow = 1'709'629'200'000;
constexpr std::int64_t kMinute = 60'000;

// The id doubles as the name, and the summary test uses it as the key for looking up a status.
Pairing pairingNamed(std::string id, bool paused = false) {
    Pairing pairing;
    pairing.id = id;
    pairing.name = id;
    pairing.paused = paused;
    return pairing;
}

// The status of a pairing whose last run has ended. The age in the line is counted from
// startedAtMs.
PairingStatus idleAfter(SyncStatus status, std::int64_t startedAtMs,
                        std::vector<FileFailure> failures = {}) {
    SyncReport report;
    report.startedAtMs = startedAtMs;
    report.status = status;
    report.failures = std::move(failures);
    return StatusIdle{report};
}

// The expected line lists color role, label and detail in that order; an empty detail means that
// nothing follows the label.
struct StatusCase {
    const char* situation;
    bool paused;
    PairingStatus status;
    std::int64_t conflicts;
    PairingStatusLine expected;
};

TEST(PairingStatusLineTest, FirstRuleThatAppliesDecides) {
    // A report from 30 seconds ago is under a minute and reads "just now"; 120 minutes read "2h
    // ago". Paused and conflict lines show an age only when there is a last report, so they have
    // no detail while syncing. One conflict is enough for "1 to review". A failed report is named
    // after its first failure, so PathNotFoundError gives "Folder unreachable" and the SocketError
    // after it is ignored; with no failures the label is "Error".
    const std::vector<StatusCase> cases = {
        {"paused after an ok run shows the age",
         true,
         idleAfter(SyncStatus::ok, kNow - 5 * kMinute),
         0,
         {"inkSecondary", "Paused", "5m ago"}},
        {"paused with conflicts stays paused",
         true,
         StatusIdle{},
         2,
         {"inkSecondary", "Paused", {}}},
        {"paused while syncing has no detail",
         true,
         StatusSyncing{3, 10, {}, 0, 0},
         0,
         {"inkSecondary", "Paused", {}}},
        {"conflicts after a run",
         false,
         idleAfter(SyncStatus::ok, kNow - 30'000),
         2,
         {"warning", "2 to review", "just now"}},
        {"conflicts while syncing",
         false,
         StatusSyncing{1, 4, {}, 0, 0},
         1,
         {"warning", "1 to review", {}}},
        {"conflicts in error",
         false,
         StatusError{"SocketError: refused"},
         2,
         {"warning", "2 to review", {}}},
        {"error by its kind",
         false,
         StatusError{"SocketError: refused"},
         0,
         {"danger", "Remote unreachable", {}}},
        {"waiting for approval", false, StatusAttention{}, 0, {"warning", "Needs attention", {}}},
        {"syncing counts",
         false,
         StatusSyncing{3, 10, std::string("a.txt"), 0, 0},
         0,
         {"accent", "Syncing", "3/10"}},
        {"never synced", false, StatusIdle{}, 0, {"inkMuted", "Never synced", {}}},
        {"in sync 30 s ago",
         false,
         idleAfter(SyncStatus::ok, kNow - 30'000),
         0,
         {"successTone", "In sync", "just now"}},
        {"in sync 2 h ago",
         false,
         idleAfter(SyncStatus::ok, kNow - 120 * kMinute),
         0,
         {"successTone", "In sync", "2h ago"}},
        {"partial",
         false,
         idleAfter(SyncStatus::partial, kNow - 3 * kMinute),
         0,
         {"warning", "Partial", "3m ago"}},
        {"attention report",
         false,
         idleAfter(SyncStatus::attention, kNow - 3 * kMinute),
         0,
         {"warning", "Needs attention", "3m ago"}},
        {"failed by its first failure",
         false,
         idleAfter(SyncStatus::failed, kNow - 3 * kMinute,
                   {{"a", "PathNotFoundError: gone", {}}, {"b", "SocketError: x", {}}}),
         0,
         {"danger", "Folder unreachable", "3m ago"}},
        {"failed without failures",
         false,
         idleAfter(SyncStatus::failed, kNow - 3 * kMinute),
         0,
         {"danger", "Error", "3m ago"}},
    };
    const AppLocalizations texts = lookupAppLocalizations("en");
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.situation);
        const PairingStatusLine line =
            pairingStatusLine(pairingNamed("p", c.paused), c.status, c.conflicts, texts, kNow);
        // Compared field by field, so a failure shows which part of the line is wrong.
        EXPECT_EQ(line.colorRole, c.expected.colorRole);
        EXPECT_EQ(line.label, c.expected.label);
        EXPECT_EQ(line.detail, c.expected.detail);
    }
}

TEST(PairingStatusLineTest, SummaryCountsInSyncAndPausedInEveryLanguage) {
    // Of the three, only "a" is in sync: "b" ended partial and adds only to the total, and "c" is
    // paused. This gives 3, 1 and 1.
    const std::vector<Pairing> pairings = {pairingNamed("a"), pairingNamed("b"),
                                           pairingNamed("c", true)};
    const std::map<std::string, PairingStatus> statuses = {
        {"a", idleAfter(SyncStatus::ok, kNow)},
        {"b", idleAfter(SyncStatus::partial, kNow)},
        // A paused pairing never counts as in sync.
        {"c", idleAfter(SyncStatus::ok, kNow)},
    };
    // at() throws for an id that is not in the map, so a pairing added to the list needs a status
    // here as well.
    const auto statusOf = [&](const Pairing& p) { return statuses.at(p.id); };
    EXPECT_EQ(pairingSummarySentence(pairings, statusOf, lookupAppLocalizations("en")),
              QStringLiteral("3 pairings · 1 in sync · 1 paused"));
    EXPECT_EQ(pairingSummarySentence(pairings, statusOf, lookupAppLocalizations("de")),
              QStringLiteral("3 Verknüpfungen · 1 synchron · 1 pausiert"));
    EXPECT_EQ(pairingSummarySentence(pairings, statusOf, lookupAppLocalizations("ja")),
              QStringLiteral("3件の連携 · 同期済み1件 · 一時停止中1件"));
    // No paused part without a paused pairing.
    EXPECT_EQ(pairingSummarySentence({pairingNamed("a")}, statusOf, lookupAppLocalizations("en")),
              QStringLiteral("1 pairing · 1 in sync"));
}

}  // namespace
}  // namespace wendlemark
