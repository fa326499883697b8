// Pieces shared by the tests of whole runs: a recorder of a run's events,
// and snapshots of a local tree and of the fake remote side for before/after
// comparisons.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "model/sync_event.h"
#include "testkit/fake_provider.h"

namespace wendlemark::testkit {

// Records every event, and whether any arrived on another thread than the
// one that made the recorder.
class EventLog {
public:
    SyncEventConsumer consumer();

    const std::vector<SyncEvent>& events() const noexcept { return events_; }
    bool allOnCreatingThread() const noexcept { return !wrongThread_; }
    // The kinds' names, in order.
    std::vector<std::string> kinds() const;
    // "OpStarted upload a.txt" etc. for the operation events of one kind
    // (or all operation events when kind is empty).
    std::vector<std::string> opEvents(std::string_view kind = {}) const;
    int count(SyncEventKind kind) const;
    // The report of the CycleCompleted event; fails the test when there is none.
    const SyncReport& report() const;
    bool hasReport() const;

private:
    std::thread::id thread_ = std::this_thread::get_id();
    bool wrongThread_ = false;
    std::vector<SyncEvent> events_;
};

// relPath -> content of every regular file under root, "-> target" for a
// symbolic link, "<dir>" for a folder; the metadata folder included.
std::map<std::string, std::string> snapshotTree(const std::filesystem::path& root);

// The same and the modification times, for "nothing changed" checks.
struct TreeState {
    std::map<std::string, std::string> contents;
    std::map<std::string, std::filesystem::file_time_type> times;
    bool operator==(const TreeState&) const = default;
};
TreeState treeState(const std::filesystem::path& root);

// Every remote file: path -> content and token.
std::map<std::string, std::string> snapshotRemote(const FakeProvider& provider);

// Paths of files under root whose names end with ".wendlemark-tmp".
std::vector<std::string> temporaryFiles(const std::filesystem::path& root);

}  // namespace wendlemark::testkit
