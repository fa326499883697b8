// The inotify folder watcher on real temporary folders, alone and under the
// coordinator (whose timers run on a manual clock).
#include "folder_watcher_linux.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coordinator_test_support.h"
#include "services/sync/sync_coordinator.h"
#include "testing/manual_timers.h"
#include "testkit/testkit.h"
#include "util/errors.h"
#include "wait_for.h"

namespace fs = std::filesystem;

namespace wendlemark {
namespace {

using testkit::TempDir;
using testkit::waitUntil;
using testkit::writeFile;

// Records what one watch reports. The handlers capture this object's address, so it must stay in
// place and outlive the watch; the tests declare it before the watch, which is therefore destroyed
// first.
struct Counts {
    int changes = 0;
    int ends = 0;
    std::string reason;

    FolderWatchHandlers handlers() {
        return {[this] { ++changes; },
                [this](const std::string& why) {
                    ++ends;
                    reason = why;
                }};
    }
};

// Append mode changes the existing file in place instead of truncating it, so this is a different
// kind of change from writing a new file.
void appendTo(const fs::path& path) {
    std::ofstream out(path, std::ios::app);
    out << "more";
}

// A null times argument sets both timestamps to the current time, so only metadata changes. A
// failed ASSERT here leaves this helper but not the test that called it.
void touch(const fs::path& path) {
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), nullptr, 0), 0);
}

TEST(FolderWatcherTest, EveryKindOfChangeDirectlyInsideTheFolderIsReported) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir, const fs::path& outside)> change;
    };
    // The second folder is not watched, so a move between the two shows up in the watched one as
    // an arrival or a departure alone. A rename cannot cross file systems, so both folders must
    // lie on the same one.
    const std::vector<Case> cases = {
        {"a new file", [](auto& d, auto&) { writeFile(d / "new.txt", "x"); }},
        {"appending to a file", [](auto& d, auto&) { appendTo(d / "old.txt"); }},
        {"touching a file", [](auto& d, auto&) { touch(d / "old.txt"); }},
        {"removing a file", [](auto& d, auto&) { fs::remove(d / "old.txt"); }},
        {"renaming a file", [](auto& d, auto&) { fs::rename(d / "old.txt", d / "renamed.txt"); }},
        {"moving a file in", [](auto& d, auto& o) { fs::rename(o / "in.txt", d / "in.txt"); }},
        {"moving a file out", [](auto& d, auto& o) { fs::rename(d / "old.txt", o / "out.txt"); }},
        {"a new subfolder", [](auto& d, auto&) { fs::create_directory(d / "sub2"); }},
    };
    // One watcher serves all cases, while each case gets fresh folders and its own watch, which
    // ends with the loop body.
    auto watcher = std::make_shared<FolderWatcherLinux>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TempDir outside;
        writeFile(dir / "old.txt", "old");
        writeFile(outside / "in.txt", "in");
        Counts counts;
        auto watch = watcher->watch(dir.str(), counts.handlers());
        c.change(dir.path(), outside.path());
        // At least one report is expected, not an exact number: a single action such as writing a
        // new file can raise several inotify events.
        EXPECT_TRUE(waitUntil([&] { return counts.changes > 0; }, 5000));
        EXPECT_EQ(counts.ends, 0);
    }
}

// Events of one watcher arrive in order, so once a change in a second folder
// has been reported, a change the first folder's watch were to report would
// have been reported already.
TEST(FolderWatcherTest, AChangeInsideASubfolderIsNotReported) {
    auto watcher = std::make_shared<FolderWatcherLinux>();
    TempDir dir;
    TempDir sentinel;
    // The subfolder and its file are made before the watch starts, since creating "sub" later
    // would itself be a change directly inside the watched folder.
    fs::create_directories(dir / "sub");
    writeFile(dir / "sub" / "inner.txt", "x");
    Counts watched;
    Counts marker;
    auto watch = watcher->watch(dir.str(), watched.handlers());
    auto markerWatch = watcher->watch(sentinel.str(), marker.handlers());

    writeFile(dir / "sub" / "new.txt", "x");
    appendTo(dir / "sub" / "inner.txt");
    touch(dir / "sub" / "inner.txt");
    fs::remove(dir / "sub" / "new.txt");
    writeFile(sentinel / "marker.txt", "x");
    ASSERT_TRUE(waitUntil([&] { return marker.changes > 0; }, 5000));
    testkit::settle();
    EXPECT_EQ(watched.changes, 0);
}

TEST(FolderWatcherTest, RemovingOrMovingTheFolderEndsTheWatch) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir, const fs::path& parent)> end;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"removed", [](auto& d, auto&) { fs::remove_all(d); }, "folder removed"},
        {"renamed", [](auto& d, auto& p) { fs::rename(d, p / "elsewhere"); }, "folder moved"},
    };
    auto watcher = std::make_shared<FolderWatcherLinux>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir parent;
        // The watched folder sits one level below the temporary one, so it can be removed or
        // renamed while its parent remains to hold the new name.
        const fs::path dir = parent / "watched";
        fs::create_directory(dir);
        writeFile(dir / "file.txt", "x");
        Counts counts;
        auto watch = watcher->watch(dir.string(), counts.handlers());
        c.end(dir, parent.path());
        ASSERT_TRUE(waitUntil([&] { return counts.ends > 0; }, 5000));
        EXPECT_EQ(counts.reason, c.reason);
        // Nothing is reported any more, also not from the folder's new place.
        const int changes = counts.changes;
        // True in the renamed case alone. inotify follows the folder itself and not its path, so a
        // watch left in place would still report this write.
        if (fs::exists(parent / "elsewhere"))
            writeFile(parent / "elsewhere" / "later.txt", "x");
        Counts marker;
        TempDir sentinel;
        auto markerWatch = watcher->watch(sentinel.str(), marker.handlers());
        writeFile(sentinel / "marker.txt", "x");
        ASSERT_TRUE(waitUntil([&] { return marker.changes > 0; }, 5000));
        EXPECT_EQ(counts.changes, changes);
        // The end must be told once, although inotify raises more than one event when a watched
        // folder goes away.
        EXPECT_EQ(counts.ends, 1);
    }
}

TEST(FolderWatcherTest, AFolderThatCannotBeWatchedIsUnreachable) {
    TempDir dir;
    writeFile(dir / "file.txt", "x");
    auto watcher = std::make_shared<FolderWatcherLinux>();
    // Three ways to fail: nothing at the path, a regular file instead of a folder, and a path that
    // runs through a regular file.
    for (const fs::path& path : {dir / "missing", dir / "file.txt", dir / "file.txt" / "below"}) {
        SCOPED_TRACE(path.string());
        Counts counts;
        try {
            (void)watcher->watch(path.string(), counts.handlers());
            // Reached when watch() returns normally. The failure has to come as an exception from
            // the call itself, not later through the end handler.
            ADD_FAILURE() << "watched";
        } catch (const FileSystemError& error) {
            EXPECT_EQ(error.message(), "Folder unreachable");
            EXPECT_EQ(error.path(), path.string());
        }
    }
}

// inotify returns the same watch descriptor when one instance adds a folder twice. Ending one
// watch by simply removing that descriptor would silence the other too, which is what this test
// guards against.
TEST(FolderWatcherTest, TwoWatchesOfOneFolderEndIndependently) {
    TempDir dir;
    auto watcher = std::make_shared<FolderWatcherLinux>();
    Counts first;
    Counts second;
    auto firstWatch = watcher->watch(dir.str(), first.handlers());
    auto secondWatch = watcher->watch(dir.str(), second.handlers());
    writeFile(dir / "a.txt", "x");
    ASSERT_TRUE(waitUntil([&] { return first.changes > 0 && second.changes > 0; }, 5000));

    firstWatch.reset();  // the other watch of the folder stays
    // Read after the first watch is dropped, so any later growth would mean that its handlers are
    // still being called.
    const int before = first.changes;
    writeFile(dir / "b.txt", "x");
    const int seen = second.changes;
    ASSERT_TRUE(waitUntil([&] { return second.changes > seen; }, 5000));
    EXPECT_EQ(first.changes, before);

    fs::remove_all(dir.path());
    ASSERT_TRUE(waitUntil([&] { return second.ends > 0; }, 5000));
    // The first watch was dropped by its holder, so it hears nothing of the folder's removal, not
    // even the end.
    EXPECT_EQ(first.ends, 0);
}

// ---- Under the coordinator ----

class SyncCoordinatorWatchTest : public ::testing::Test {
protected:
    // The timers and the clock come from the same manual object, so debounce time passes only
    // through advanceBy(), while the folder events are real and have to be waited for.
    void SetUp() override {
        coordinator = std::make_unique<SyncCoordinator>(
            runs.callbacks(), nullptr,
            SyncCoordinatorEnvironment{timers->clock(), timers,
                                       std::make_shared<FolderWatcherLinux>()});
    }

    // Gives nullopt when the coordinator lists no runtime for the pairing, which is how the tests
    // recognise a schedule that is not armed.
    std::optional<ScheduleRuntime> runtimeOf(const std::string& id) const {
        const auto all = coordinator->scheduleRuntime();
        const auto it = all.find(id);
        return it == all.end() ? std::nullopt : std::optional(it->second);
    }

    // The coordinator restarts its 5-second timer on every change it hears of.
    bool waitForDebounceRestart() {
        // Counts from the moment of the call, so call it directly after making the change: a
        // restart that came earlier would not be seen. The list of started delays grows with each
        // start, so a restart shows even though it replaces a running timer.
        const std::size_t started = timers->startedDelaysMs.size();
        return waitUntil([&] { return timers->startedDelaysMs.size() > started; }, 5000);
    }

    // The coordinator is declared last and so destroyed first, while the timers and the callbacks'
    // target it was given still exist.
    std::shared_ptr<testkit::ManualTimers> timers = std::make_shared<testkit::ManualTimers>();
    testkit::ScriptedRuns runs;
    std::unique_ptr<SyncCoordinator> coordinator;
};

TEST_F(SyncCoordinatorWatchTest,
       TenChangesWithinThreeSecondsGiveOneRequestFiveSecondsAfterTheLast) {
    TempDir dir;
    runs.answerAtOnce = true;
    coordinator->apply({testkit::watchedPairing("w", dir.str())});
    EXPECT_EQ(runtimeOf("w"), (ScheduleRuntime{std::nullopt, true}));
    testkit::settle();
    ASSERT_EQ(runs.calledIds(), std::vector<std::string>{"w"}) << "the request of the start";
    // Arming the watch makes a request of its own; it is cleared so that the calls checked below
    // come from the file changes.
    runs.calls.clear();
    // Ten changes 300 ms apart: the first at 0 ms, the last at 2700 ms, and the clock stands at
    // 3000 ms after the loop. Waiting for the restart each time makes sure that the timer counts
    // from that change before the clock moves on.
    for (int i = 0; i < 10; ++i) {
        writeFile(dir / ("file-" + std::to_string(i)), "x");
        ASSERT_TRUE(waitForDebounceRestart()) << "change " << i;
        timers->advanceBy(300);
    }
    EXPECT_EQ(timers->startedDelaysMs.back(), SyncCoordinator::kDebounceMs);
    // 300 ms have already passed since the last change, so 5000 - 300 - 1 = 4699 ms more brings
    // the clock to 4999 ms after it. That is 7699 ms after the first change, so a timer that was
    // not restarted would have fired long before.
    timers->advanceBy(SyncCoordinator::kDebounceMs - 300 - 1);
    testkit::settle();
    EXPECT_TRUE(runs.calls.empty());
    timers->advanceBy(1);
    testkit::settle();
    EXPECT_EQ(runs.calledIds(), std::vector<std::string>{"w"});
    // A further minute brings no second request: the timer fires once and does not repeat.
    timers->advanceBy(60000);
    testkit::settle();
    EXPECT_EQ(runs.calls.size(), 1u);
    EXPECT_TRUE(runs.errors.empty());
}

TEST_F(SyncCoordinatorWatchTest, RemovingTheWatchedFolderMakesItUnreachable) {
    TempDir parent;
    const fs::path dir = parent / "watched";
    fs::create_directory(dir);
    coordinator->apply({testkit::watchedPairing("w", dir.string())});
    ASSERT_TRUE(runtimeOf("w"));
    fs::remove_all(dir);
    ASSERT_TRUE(waitUntil([&] { return !runs.errors.empty(); }, 5000));
    EXPECT_EQ(runs.errors[0].first, "w");
    EXPECT_EQ(runs.errors[0].second, "Folder unreachable");
    EXPECT_EQ(runtimeOf("w"), std::nullopt);

    // It stays dead until the schedule is armed anew.
    fs::create_directory(dir);
    // The pairing is the same as before, so applying it is no new arming. The folder exists again,
    // yet there is neither a new watch nor a second error.
    coordinator->apply({testkit::watchedPairing("w", dir.string())});
    EXPECT_EQ(runtimeOf("w"), std::nullopt);
    EXPECT_EQ(runs.errors.size(), 1u);
}

TEST_F(SyncCoordinatorWatchTest, AFolderMissingAtArmingIsUnreachableUntilALaterPathExists) {
    TempDir dir;
    coordinator->apply({testkit::watchedPairing("w", (dir / "missing").string())});
    // No wait is needed: the missing folder is reported from within apply().
    ASSERT_EQ(runs.errors.size(), 1u);
    EXPECT_EQ(runs.errors[0].second, "Folder unreachable");
    EXPECT_EQ(runtimeOf("w"), std::nullopt);
    // No runtime was listed before the failed arming and none is listed after it, so the revision
    // does not move.
    EXPECT_EQ(coordinator->scheduleRuntimeRevision(), 0u);

    // The changed path is what arms the schedule again. The error count stays at one, so the
    // earlier failure is not reported a second time.
    coordinator->apply({testkit::watchedPairing("w", dir.str())});
    EXPECT_EQ(runtimeOf("w"), (ScheduleRuntime{std::nullopt, true}));
    EXPECT_EQ(runs.errors.size(), 1u);

    coordinator->apply({testkit::paused(testkit::watchedPairing("w", dir.str()))});
    EXPECT_EQ(runtimeOf("w"), std::nullopt);
    writeFile(dir / "after-pause.txt", "x");
    testkit::settle();
    // Had the change been heard, the debounce timer would now be pending.
    EXPECT_EQ(timers->pendingCount(), 0u) << "a dropped watch hears nothing";
}

TEST_F(SyncCoordinatorWatchTest, AWatchedPairingIsRequestedOnceWheneverItsWatchIsArmed) {
    // What changed while the program was closed or the pairing paused is
    // only seen by a run: one follows each arming of the watch.
    TempDir dir;
    TempDir other;
    runs.answerAtOnce = true;
    // Applies a list and returns the ids requested because of it; clearing the calls first keeps
    // those of earlier steps out.
    const auto armings = [&](const std::vector<Pairing>& list) {
        runs.calls.clear();
        coordinator->apply(list);
        testkit::settle();
        return runs.calledIds();
    };
    using Ids = std::vector<std::string>;
    // Of the three pairings only "w" is requested: the folder of "x" is missing, which yields the
    // one error checked below, and "m" has no watch to arm.
    EXPECT_EQ(armings({testkit::watchedPairing("w", dir.str()),
                       testkit::watchedPairing("x", (dir / "missing").string()),
                       testkit::manualPairing("m")}),
              Ids{"w"})
        << "at start; an unwatchable folder is reported instead";
    EXPECT_EQ(runs.errors.size(), 1u);
    EXPECT_EQ(armings({testkit::watchedPairing("w", dir.str())}), Ids{})
        << "the same schedule again is no new arming";
    // Pausing requests nothing by itself; the run comes with the resume that follows.
    EXPECT_EQ(armings({testkit::paused(testkit::watchedPairing("w", dir.str()))}), Ids{});
    EXPECT_EQ(armings({testkit::watchedPairing("w", dir.str())}), Ids{"w"}) << "after a resume";
    EXPECT_EQ(armings({testkit::watchedPairing("w", other.str())}), Ids{"w"})
        << "after its folder changed";
    // Differs from the pairing applied just before in its name alone, so the running watch has to
    // be kept.
    Pairing renamed = testkit::watchedPairing("w", other.str());
    renamed.name = "Renamed";
    EXPECT_EQ(armings({renamed}), Ids{}) << "another edit keeps the schedule";
    EXPECT_EQ(runtimeOf("w"), (ScheduleRuntime{std::nullopt, true}));
}

}  // namespace
}  // namespace wendlemark
